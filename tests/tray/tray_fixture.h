// The program on the headless backend with the player window open on a book,
// for the tray tests.
#pragma once

#include <functional>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/win32/win32.h"
#include "tests/support/program_fixture.h"

class TrayTest : public ProgramTest {
 protected:
  // Handles repeat from one test's run time to the next.
  TrayTest() { win32::ForgetWindows(); }
  ~TrayTest() override { win32::ForgetWindows(); }

  // Opens a book in the player window (the main window must be loaded), runs
  // `body` inside it once its first load has ended, then destroys it.
  void OpenBook(const std::function<void(ui::Window&)>& body) { OpenPlayer("Book/p0025", " 蜀山 ", body); }

  // Lets virtual time run to `ms`: whatever falls due before it has happened.
  void RunTo(long long ms) {
    while (backend_.Now() < ms) rt().ProcessPendingEvents();
  }

  static ui::Timer& Animation(ui::Window& player) { return player.Get<ui::Timer>("时钟2"); }
};
