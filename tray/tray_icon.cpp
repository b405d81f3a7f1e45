// Minimise to tray: a minimised player window hides and lives on as an
// animated icon in the notification area until a left double-click on the
// icon brings it back.
#include <string>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "tray/tray.h"

const char kTrayTip[] = "Korvane听书";

namespace {

constexpr int kFrameMs = 500;
constexpr int kFrames = 7;

ui::Timer& AnimationTimer(ui::Window& player) { return player.Get<ui::Timer>("时钟2"); }

// The bytes of icon file `frame` (1 to 7).
std::string TrayIconFile(int frame) {
  const std::string name = "tray" + std::to_string(frame) + ".ico";
  const std::string_view bytes = assets::Find(name);
  if (bytes.empty()) ui::Fatal("the embedded tray icon " + name + " is missing");
  return std::string(bytes);
}

}  // namespace

void PlayerWindow_SizeChanged() {
  ui::Window* player = PlayerWnd();
  if (!player) return;
  if (player->State() == ui::WindowState::Minimised) {
    // The first tick puts the icon in the notification area. Where the
    // desktop has no tray the window keeps its taskbar button instead of
    // hiding: no icon could ever bring it back.
    AnimationTimer(*player).SetInterval(kFrameMs);
    if (ui::Rt().TrayAvailable()) player->SetVisible(false);
    return;
  }
  AnimationTimer(*player).SetInterval(0);
}

void AnimateTrayIcon() {
  ui::Window* player = PlayerWnd();
  if (!player) return;
  ui::Timer& timer = AnimationTimer(*player);
  timer.SetInterval(0);
  if (gTrayIconFrame >= kFrames) gTrayIconFrame = 0;
  gTrayIconFrame = gTrayIconFrame == 0 ? 1 : gTrayIconFrame + 1;
  ui::Rt().TrayPut(*player, TrayIconFile(gTrayIconFrame), kTrayTip);
  timer.SetInterval(kFrameMs);
}

void PlayerWindow_TrayEvent(int kind) {
  if (kind != ui::kTrayLeftDoubleClick) return;
  ui::Window* player = PlayerWnd();
  if (!player) return;
  AnimationTimer(*player).SetInterval(0);
  ui::Rt().TrayRemove(*player);
  player->SetVisible(true);
  player->SetState(ui::WindowState::Normal);
}
