#include "tray/tray.h"

void TrayModule_Init() {}

BalloonPoint LocateTrayBalloonPoint(const std::string& /*tip*/) {
  // No notification-area toolbar to read yet: the fixed point near the
  // bottom-right corner of the screen.
  const ui::Size screen = ui::Rt().ScreenSize();
  return {screen.width - 30, screen.height - 15};
}

void HookTaskbarCreated(win32::HWND /*window*/, win32::WNDPROC /*callback*/) {}

win32::LRESULT ReAddTrayIcon(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM) { return 0; }

void InstallSkin(int /*skinNumber*/, int /*unused*/) {}

void ShowWindowFading(ui::Window& window, ui::Window* /*parentWindow*/, int /*unused1*/, int /*delay*/,
                      int /*unused2*/) {
  window.SetVisible(false);
  window.SetVisible(true);
}

void BindTrayHandlers(ui::HandlerTable& table) {
  for (const char* name : {"PlayerWindow_Destroying", "PlayerWindow_SizeChanged", "PlayerWindow_TrayEvent",
                           "AnimateTrayIcon"})
    table.Bind(name, [](int) { return 0; });
}
