// The user32 and kernel32 stand-ins over the run time's windows, without a
// modelled shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ui/headless/headless.h"
#include "platform/win32/shell_model.h"
#include "platform/win32/win32.h"

namespace {

using namespace win32;

// A procedure whose fixed answer of 42 shows that a message reached it rather than the default
// procedure.
LRESULT Answer42(HWND, UINT, WPARAM, LPARAM) { return 42; }
// Counts calls to Counting; the broadcast test resets it to 0 just before broadcasting.
int gSeen = 0;
LRESULT Counting(HWND, UINT, WPARAM, LPARAM) {
  ++gSeen;
  return 0;
}

// Each test starts and ends with ForgetWindows so that window handles from one test never reach
// the next.
class StandInTest : public ::testing::Test {
 protected:
  StandInTest() {
    ForgetWindows();
    form_.name = "测试窗口";
    form_.caption = "Stand-in caption";
  }
  ~StandInTest() override { ForgetWindows(); }

  ui::headless::FatalAsException fatal_;
  ui::headless::Backend backend_;
  ui::HandlerTable table_;
  // Declared after backend_ and table_ because members are built in declaration order and the
  // scope takes both.
  ui::RuntimeScope scope_{backend_, table_};
  ui::FormDesc form_;
};

TEST_F(StandInTest, RunTimeWindowsAreFoundByClassAndCaptionAndKeepAProcedureEach) {
  ui::Window& a = scope_.Get().Load(form_);
  // Both windows come from the same form, so they share class and caption; the search that starts
  // after a therefore finds b.
  ui::Window& b = scope_.Get().Load(form_);
  EXPECT_EQ(FindWindowA(kFormClassName, "Stand-in caption"), a.Handle());
  EXPECT_EQ(FindWindowExA(0, a.Handle(), kFormClassName, nullptr), b.Handle());
  EXPECT_EQ(FindWindowA(kFormClassName, "another"), 0);
  EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr), 0);

  EXPECT_EQ(SendMessageA(a.Handle(), 0x10, 0, 0), 0);  // the default procedure
  // SetWindowProcA returns the procedure it replaces, and it changes only a: b still answers 0
  // below.
  EXPECT_EQ(SetWindowProcA(a.Handle(), &Answer42), &DefWindowProcA);
  EXPECT_EQ(SendMessageA(a.Handle(), 0x10, 0, 0), 42);
  EXPECT_EQ(SendMessageA(b.Handle(), 0x10, 0, 0), 0);
  // The LONG form of the same call.
  const LONG old = SetWindowLongA(b.Handle(), GWL_WNDPROC, WindowProcToLong(&Answer42));
  EXPECT_EQ(WindowProcFromLong(old), &DefWindowProcA);
  EXPECT_EQ(SendMessageA(b.Handle(), 0x10, 0, 0), 42);

  // A destroyed window keeps nothing: its handle answers no more.
  const HWND gone = a.Handle();
  // After Destroy, the old handle answers 0, SetWindowProcA on it returns nullptr, and a class
  // search finds only b.
  a.Destroy();
  EXPECT_EQ(SendMessageA(gone, 0x10, 0, 0), 0);
  EXPECT_EQ(SetWindowProcA(gone, &Answer42), nullptr);
  EXPECT_EQ(FindWindowA(kFormClassName, nullptr), b.Handle());
}

TEST_F(StandInTest, OpacityNeedsTheLayeredStyle) {
  ui::Window& w = scope_.Get().Load(form_);
  EXPECT_FALSE(SetLayeredWindowAttributes(w.Handle(), 0, 100, LWA_ALPHA));
  EXPECT_EQ(w.Opacity(), 255);
  // SetWindowLongA returns the previous extended style, so the expected 0 means the window started
  // with no extended bits.
  EXPECT_EQ(SetWindowLongA(w.Handle(), GWL_EXSTYLE, GetWindowLongA(w.Handle(), GWL_EXSTYLE) | WS_EX_LAYERED), 0);
  EXPECT_TRUE(SetLayeredWindowAttributes(w.Handle(), 0, 100, LWA_ALPHA));
  EXPECT_EQ(w.Opacity(), 100);
}

TEST_F(StandInTest, RegisteredMessagesAndTheBroadcast) {
  // Registered ids are at least 0xC000, and one name gives one id whatever its letter case.
  const UINT id = RegisterWindowMessageA("TaskbarCreated");
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("TaskbarCreated"), id);
  EXPECT_EQ(RegisterWindowMessageA("taskbarcreated"), id);
  EXPECT_NE(RegisterWindowMessageA("SomethingElse"), id);

  ui::Window& a = scope_.Get().Load(form_);
  ui::Window& b = scope_.Get().Load(form_);
  ui::Window& c = scope_.Get().Load(form_);
  SetWindowProcA(a.Handle(), &Counting);
  SetWindowProcA(b.Handle(), &Counting);
  SetWindowProcA(c.Handle(), &Counting);
  // c is destroyed before the broadcast, so only a and b reach Counting and gSeen ends at 2.
  c.Destroy();
  gSeen = 0;
  BroadcastMessage(id, 0, 0);
  EXPECT_EQ(gSeen, 2);
}

TEST_F(StandInTest, NoProcessButTheModelledShellsCanBeOpened) {
  const DWORD own = static_cast<DWORD>(getpid());
  // Neither the test's own process nor process 1 opens, with or without a shell model; only the
  // model's id gives a handle.
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, false, own), 0);
  ShellModel shell;
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, false, own), 0);
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, false, 1), 0);
  const HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, false, shell.ProcessId());
  ASSERT_NE(h, 0);
  const LPVOID block = VirtualAllocEx(h, 0, 8, MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(block, 0u);
  const char out[] = "abcdefg";
  char in[8] = {};
  // sizeof out is 8 and includes the terminator, so the 8 bytes read back form a complete string.
  EXPECT_TRUE(WriteProcessMemory(h, block, out, sizeof out, nullptr));
  EXPECT_TRUE(ReadProcessMemory(h, block, in, sizeof in, nullptr));
  EXPECT_STREQ(in, "abcdefg");
  EXPECT_TRUE(VirtualFreeEx(h, block, 0, MEM_RELEASE));
  EXPECT_FALSE(ReadProcessMemory(h, block, in, sizeof in, nullptr));  // released
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(shell.Misuses(), 2);
}

}  // namespace
