#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/assets.h"
#include "catalogue/globals.h"
#include "platform/files/files.h"
#include "platform/skin/skin.h"
#include "platform/win32/win32.h"
#include "tray/tray.h"

const char kSkinEngineWindowsPath[] = "C:\\WINDOWS\\system32\\jedata.dll";

namespace {

std::string EngineBytes() { return std::string(assets::Find("jedata.dll")); }

// A desktop that cannot make windows see-through draws a "transparent" window
// darker instead: such a desktop is treated like a system without layered
// windows, which shows the window at once.
bool LayeredWindows() { return ui::Rt().CanSetOpacity(); }

}  // namespace

void InstallSkin(int skinNumber, int /*unused*/) {
  const std::string library = files::MapWindowsPath(kSkinEngineWindowsPath);
  // A file already there, whatever it holds, is left alone.
  if (!files::Exists(library)) files::WriteAll(library, EngineBytes());
  ApplySkin(skinNumber, 1);
}

std::string SkinFilePath() { return ui::Rt().ProgramDir() + "/Quorly.skn"; }

void ApplySkin(int skinNumber, int /*unused*/) {
  gSkinPath = SkinFilePath();
  const int n = skinNumber == 0 ? 25 : skinNumber;
  if (n < 1 || n > 25) return;
  char name[16];
  std::snprintf(name, sizeof name, "skin%02d.she", n);
  files::WriteAll(gSkinPath, assets::Find(name));
  // Only the program's own engine is ever loaded from that path.
  skin::AttachEx(files::MapWindowsPath(kSkinEngineWindowsPath), gSkinPath, "", EngineBytes());
}

void ShowWindowFading(ui::Window& window, ui::Window* /*parentWindow*/, int /*unused1*/, int delay,
                      int /*unused2*/) {
  ui::Runtime& rt = ui::Rt();
  // The program fades only windows that are loaded already: nothing to load.
  window.SetVisible(false);
  const win32::HWND handle = window.Handle();
  delay = std::clamp(delay, 0, 64);
  const int m = delay == 0 ? 1 : delay;
  if (!LayeredWindows()) {
    window.SetVisible(true);
    return;
  }
  SetWindowAlpha(handle, 2, 0, 0);
  window.SetVisible(true);
  const int steps = static_cast<int>(std::trunc(m * 4.0));
  for (int i = 1; i <= steps; ++i) {
    SetWindowAlpha(handle, 2, static_cast<int>(std::trunc(64.0 / m * i - 1)), 0);
    rt.ProcessPendingEvents();
    if (delay != 0) rt.Wait(delay);
  }
  SetWindowAlpha(handle, 2, 255, 0);
}

void SetWindowAlpha(win32::HWND window, int mode, int alpha, int /*unused*/) {
  if (!LayeredWindows()) return;
  const int a = mode == 1 ? 192 : mode == 2 ? std::clamp(alpha, 0, 255) : 255;
  const win32::LONG style = win32::GetWindowLongA(window, win32::GWL_EXSTYLE) | win32::WS_EX_LAYERED;
  win32::SetWindowLongA(window, win32::GWL_EXSTYLE, style);
  win32::SetLayeredWindowAttributes(window, 0, static_cast<uint8_t>(a), win32::LWA_ALPHA);
}
