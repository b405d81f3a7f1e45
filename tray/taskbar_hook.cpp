// The TaskbarCreated hook: a shell that creates its taskbar anew starts with
// an empty notification area and tells the top-level windows so. The player
// window's procedure is subclassed while the window exists, so that its
// animated icon comes back.
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "platform/win32/win32.h"
#include "tray/tray.h"

using namespace win32;

void HookTaskbarCreated(HWND window, WNDPROC callback) {
  gTaskbarCreatedMsg = static_cast<int32_t>(RegisterWindowMessageA("TaskbarCreated"));
  gTaskbarCreatedCallback = callback;
  gOldPlayerWndProc = SetWindowProcA(window, &TaskbarHookProc);
}

LRESULT TaskbarHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == static_cast<UINT>(gTaskbarCreatedMsg))
    CallWindowProcA(gTaskbarCreatedCallback, window, message, wParam, lParam);
  // The window's own handling always runs, and its answer is the answer.
  return CallWindowProcA(gOldPlayerWndProc, window, message, wParam, lParam);
}

LRESULT ReAddTrayIcon(HWND, UINT, WPARAM, LPARAM) {
  ui::Window* player = PlayerWnd();
  // The animation runs while the window is minimised: its next tick adds the
  // icon anew to the new taskbar.
  if (player && player->State() == ui::WindowState::Minimised) ui::Rt().TrayRemove(*player);
  return 0;
}

void PlayerWindow_Destroying() {
  if (ui::Window* player = PlayerWnd()) UnhookTaskbarCreated(player->Handle());
}

void UnhookTaskbarCreated(HWND window) { SetWindowProcA(window, gOldPlayerWndProc); }
