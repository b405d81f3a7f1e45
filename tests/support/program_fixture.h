// A test fixture that runs the program's handlers on the headless backend:
// fresh globals, a program directory of its own (Record.ini lands there), a
// data root of its own, and the stand-in site on a free loopback port.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "catalogue/globals.h"
#include "platform/ui/headless/headless.h"
#include "site/site.h"

class EnvScope {
 public:
  void Set(const std::string& name, const std::string& value);
  ~EnvScope();

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest();
  ~ProgramTest() override;

  ui::Runtime& rt() { return scope_.Get(); }
  // Loads the main window as the program does (its created handler runs).
  ui::Window& LoadMain();
  ui::Window& Main();
  ui::Grid& Grid();
  // Runs `action` as input at the first moment, from `delayMs` on, when no
  // list load, chapter-page load or playlist build is running beneath.
  void WhenIdle(std::function<void()> action, long long delayMs = 1);
  // Runs `action` once, at the first millisecond at which `condition` holds,
  // looking again every millisecond that events are processed.
  void When(std::function<bool()> condition, std::function<void()> action);
  // Loads the main window, makes `bookId` the current book and opens the
  // player window for it; `body` runs inside once its first load has ended,
  // then the window is destroyed. `afterMain` runs before the book opens.
  void WithPlayer(const std::string& bookId, const std::string& title,
                  const std::function<void(ui::Window&)>& body, const std::function<void()>& afterMain = {});
  // The same with the main window already loaded.
  void OpenPlayer(const std::string& bookId, const std::string& title, const std::function<void(ui::Window&)>& body);
  // Runs the program's entry until it ends the process; the exit code.
  int RunProgram();

  // The listening record beside the program.
  std::string Record(const std::string& key, const std::string& section = "听小说");
  void SetRecord(const std::string& key, const std::string& value, const std::string& section = "听小说");
  std::string RecordPath() const;

  // Requests the site saw, in order (path and query).
  std::vector<std::string> Requests() const { return site_.RequestLog(); }
  // A site page in GBK, as the program sees it after conversion.
  static std::string Gbk(const std::string& utf8) { return site::Utf8ToGbk(utf8); }
  // `page` with a comment after it that brings it to exactly `size` bytes.
  static std::string Padded(const std::string& page, size_t size) {
    return page + "<!--" + std::string(size - page.size() - 7, '-') + "-->";
  }

  ui::headless::FatalAsException fatal_;
  GlobalsScope globals_;
  ui::headless::Backend backend_;
  ui::HandlerTable table_;
  ui::RuntimeScope scope_;
  EnvScope env_;
  site::Server site_;
};
