// The TaskbarCreated hook: the player window's procedure while it exists, the
// icon back after the shell re-creates its taskbar, and the unhook.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tray/tray_fixture.h"
#include "tray/tray.h"

namespace {

using namespace win32;

struct Call {
  const char* who;
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because the procedures are plain function pointers and cannot capture a list.
std::vector<Call> gCalls;

LRESULT OwnProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  gCalls.push_back({"own", w, m, wp, lp});
  // Returning 1000 plus the message lets a test tell this procedure's answer apart from any other.
  return 1000 + static_cast<LRESULT>(m);
}

LRESULT Callback(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  gCalls.push_back({"callback", w, m, wp, lp});
  // −77 never shows up as a result, which proves the callback's answer is dropped.
  return -77;
}

class TaskbarHookTest : public TrayTest {
 protected:
  // gCalls outlives each test, so it is emptied before every one.
  TaskbarHookTest() { gCalls.clear(); }
  // Registering the same name again gives back the same message number.
  UINT TaskbarCreated() { return RegisterWindowMessageA("TaskbarCreated"); }
};

TEST_F(TaskbarHookTest, HookCallsBackOnTaskbarCreatedAndPassesEveryMessageOnUnchanged) {
  const HWND h = LoadMain().Handle();  // any window of the run time will do
  // The own procedure has to be in place first, so that the hook records it as the old procedure.
  SetWindowProcA(h, &OwnProcedure);
  HookTaskbarCreated(h, &Callback);
  EXPECT_EQ(static_cast<UINT>(gTaskbarCreatedMsg), TaskbarCreated());
  EXPECT_EQ(gOldPlayerWndProc, &OwnProcedure);
  EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), WindowProcToLong(&TaskbarHookProc));

  // A message other than TaskbarCreated goes only to the own procedure, with its arguments and
  // answer unchanged.
  EXPECT_EQ(SendMessageA(h, 0x0010, 7, -9), 1000 + 0x0010);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_STREQ(gCalls[0].who, "own");
  EXPECT_EQ(gCalls[0].window, h);
  EXPECT_EQ(gCalls[0].message, 0x0010u);
  EXPECT_EQ(gCalls[0].wParam, 7u);
  EXPECT_EQ(gCalls[0].lParam, -9);

  // The callback first, then the window's own procedure, whose answer counts.
  gCalls.clear();
  BroadcastMessage(TaskbarCreated(), 3, 4);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_STREQ(gCalls[0].who, "callback");
  EXPECT_STREQ(gCalls[1].who, "own");
  for (const Call& c : gCalls) {
    EXPECT_EQ(c.window, h);
    EXPECT_EQ(c.message, TaskbarCreated());
    EXPECT_EQ(c.wParam, 3u);
    EXPECT_EQ(c.lParam, 4);
  }
  // For TaskbarCreated the result is still the own procedure's 1000 plus the message.
  EXPECT_EQ(SendMessageA(h, TaskbarCreated(), 0, 0), 1000 + static_cast<LRESULT>(TaskbarCreated()));

  // After unhooking, a broadcast reaches the own procedure alone.
  UnhookTaskbarCreated(h);
  gCalls.clear();
  BroadcastMessage(TaskbarCreated(), 0, 0);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_STREQ(gCalls[0].who, "own");
}

TEST_F(TaskbarHookTest, IconComesBackWithTheNextFrameOnlyWhenMinimised) {
  LoadMain();
  OpenBook([this](ui::Window& w) {
    EXPECT_EQ(GetWindowLongA(w.Handle(), GWL_WNDPROC), WindowProcToLong(&TaskbarHookProc));
    EXPECT_EQ(gTaskbarCreatedCallback, &ReAddTrayIcon);

    // Shown: nothing to do.
    BroadcastMessage(TaskbarCreated(), 0, 0);
    EXPECT_TRUE(w.Visible());
    EXPECT_FALSE(rt().Tray(w).shown);
    // Interval 0 means there is no animation timer while the window is shown.
    EXPECT_EQ(Animation(w).Interval(), 0);

    ASSERT_TRUE(w.UserMinimise());
    const long long t0 = backend_.Now();
    // 1501 ms after minimising, the tray icon has reached frame 3.
    RunTo(t0 + 1501);
    ASSERT_EQ(gTrayIconFrame, 3);

    // The new taskbar starts empty; the next tick adds the icon anew.
    RunTo(t0 + 1800);
    // The icon is not added back at the broadcast itself; it comes back only at t0+2001, with
    // frame 4.
    BroadcastMessage(TaskbarCreated(), 0, 0);
    EXPECT_FALSE(rt().Tray(w).shown);
    EXPECT_FALSE(w.Visible());
    RunTo(t0 + 2000);
    EXPECT_FALSE(rt().Tray(w).shown);
    RunTo(t0 + 2001);
    const ui::TrayIcon icon = rt().Tray(w);
    EXPECT_TRUE(icon.shown);
    EXPECT_EQ(icon.tip, "Korvane听书");
    EXPECT_EQ(gTrayIconFrame, 4);
  });
}

TEST_F(TaskbarHookTest, DestroyingThePlayerWindowUnhooksAndTheNextOneIsHookedAfresh) {
  LoadMain();
  HWND first = 0;
  OpenBook([&](ui::Window& w) {
    first = w.Handle();
    // The player form's own procedure is DefWindowProcA, so that is what the hook saved.
    EXPECT_EQ(gOldPlayerWndProc, &DefWindowProcA);
    // The window's about-to-be-destroyed event, through the form's binding.
    w.Fire(ui::Event::Destroying);
    // The Destroying event restores the saved procedure.
    EXPECT_EQ(GetWindowLongA(w.Handle(), GWL_WNDPROC), WindowProcToLong(&DefWindowProcA));
  });
  OpenBook([&](ui::Window& w) {
    EXPECT_NE(w.Handle(), first);
    EXPECT_EQ(GetWindowLongA(w.Handle(), GWL_WNDPROC), WindowProcToLong(&TaskbarHookProc));
    // The saved procedure is read again from the new window when it is hooked.
    EXPECT_EQ(gOldPlayerWndProc, &DefWindowProcA);
  });
}

}  // namespace
