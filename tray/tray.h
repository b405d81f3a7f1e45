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

// The tip of the player window's tray icon; the balloon lookup finds the icon by it.
extern const char kTrayTip[];

// Tray-icon locator
void TrayModule_Init();
// Where a balloon tip should point for the tray icon carrying `tip`.
BalloonPoint LocateTrayBalloonPoint(const std::string& tip);
win32::HWND FindTrayToolbar();
win32::HWND FindTrayChevronButton();
// Replaces the contents of gTrayButtons with the buttons of `toolbar` that have a text.
void ReadTrayButtons(win32::HWND toolbar);

// Minimise to tray and the icon animation
void PlayerWindow_SizeChanged();
void AnimateTrayIcon();
void PlayerWindow_TrayEvent(int kind);

// The TaskbarCreated hook
void HookTaskbarCreated(win32::HWND window, win32::WNDPROC callback);
win32::LRESULT TaskbarHookProc(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::LRESULT ReAddTrayIcon(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
void PlayerWindow_Destroying();
void UnhookTaskbarCreated(win32::HWND window);

// Skins and the fade-in
extern const char kSkinEngineWindowsPath[];  // where the engine library goes
void InstallSkin(int skinNumber, int unused);
void ApplySkin(int skinNumber, int unused);
// The skin file beside the program that ApplySkin writes.
std::string SkinFilePath();
// Shows `window` with its opacity rising from 0 to full in 4 x delay steps.
void ShowWindowFading(ui::Window& window, ui::Window* parentWindow, int unused1, int delay, int unused2);
// Mode 1: opacity 192; mode 2: `alpha` (0..255); any other mode: opaque.
void SetWindowAlpha(win32::HWND window, int mode, int alpha, int unused);

// Binds every tray handler routine by the names the forms use.
void BindTrayHandlers(ui::HandlerTable& table);
