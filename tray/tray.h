// Tray and appearance: the tray-icon locator, minimise to tray, the
// TaskbarCreated hook, skins and the fade-in.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/runtime.h"
#include "platform/win32/types.h"

struct BalloonPoint {
  int32_t x;
  int32_t y;
};

void TrayModule_Init();
// Where a balloon tip should point for the tray icon carrying `tip`.
BalloonPoint LocateTrayBalloonPoint(const std::string& tip);

void HookTaskbarCreated(win32::HWND window, win32::WNDPROC callback);
win32::LRESULT ReAddTrayIcon(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

void InstallSkin(int skinNumber, int unused);
void ShowWindowFading(ui::Window& window, ui::Window* parentWindow, int unused1, int delay, int unused2);

// Binds every tray handler routine by the names the forms use.
void BindTrayHandlers(ui::HandlerTable& table);
