// Minimise to tray and the icon animation on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "assets/assets.h"
#include "platform/media/media.h"
#include "platform/win32/shell_model.h"
#include "player/player.h"
#include "tests/tray/tray_fixture.h"
#include "tray/tray.h"

namespace {

std::string Icon(int frame) { return std::string(assets::Find("tray" + std::to_string(frame) + ".ico")); }

TEST(TrayIcons, SevenDistinctIconFilesOf32By32At4BitsPerPixel) {
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(k);
    const std::string ico = Icon(k);
    ASSERT_EQ(ico.size(), 766u);
    auto byte = [&ico](size_t i) { return static_cast<unsigned char>(ico[i]); };
    EXPECT_EQ(byte(2) | byte(3) << 8, 1);  // an icon file
    EXPECT_EQ(byte(4) | byte(5) << 8, 1);  // of one image
    EXPECT_EQ(byte(6), 32);
    EXPECT_EQ(byte(7), 32);
    EXPECT_EQ(byte(8), 16);
    EXPECT_EQ(byte(12) | byte(13) << 8, 4);            // bits per pixel in the directory
    EXPECT_EQ(byte(22 + 14) | byte(22 + 15) << 8, 4);  // and in the bitmap header
    for (int j = 1; j < k; ++j) EXPECT_NE(ico, Icon(j)) << "frame " << j;
  }
}

class MinimiseToTrayTest : public TrayTest {};

TEST_F(MinimiseToTrayTest, FramesRunEvery500msUntilALeftDoubleClickRestores) {
  LoadMain();
  OpenBook([this](ui::Window& w) {
    ASSERT_TRUE(w.UserMinimise());
    const long long t0 = backend_.Now();
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(Animation(w).Interval(), 500);
    RunTo(t0 + 500);
    EXPECT_FALSE(rt().Tray(w).shown) << "no icon before the first tick";

    for (int tick = 1; tick <= 8; ++tick) {
      SCOPED_TRACE(tick);
      const int frame = (tick - 1) % 7 + 1;  // 1..7, then 1
      RunTo(t0 + 500 * tick + 1);
      const ui::TrayIcon icon = rt().Tray(w);
      EXPECT_TRUE(icon.shown);
      EXPECT_EQ(icon.tip, "Korvane听书");
      EXPECT_EQ(icon.icon, Icon(frame));
      EXPECT_EQ(gTrayIconFrame, frame);
      EXPECT_FALSE(w.Visible());
    }

    // Every other mouse action leaves the window hidden and the animation on.
    for (int kind : {ui::kTrayLeftDown, ui::kTrayLeftUp, ui::kTrayRightDown, ui::kTrayRightUp,
                     ui::kTrayRightDoubleClick}) {
      ASSERT_TRUE(w.UserTrayAction(kind));
      EXPECT_FALSE(w.Visible());
      EXPECT_EQ(Animation(w).Interval(), 500);
      EXPECT_TRUE(rt().Tray(w).shown);
    }

    ASSERT_TRUE(w.UserTrayAction(ui::kTrayLeftDoubleClick));
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.State(), ui::WindowState::Normal);
    EXPECT_EQ(Animation(w).Interval(), 0);
    EXPECT_FALSE(rt().Tray(w).shown);
    RunTo(backend_.Now() + 2000);
    EXPECT_FALSE(rt().Tray(w).shown);
    EXPECT_EQ(gTrayIconFrame, 1);

    // Minimised again, the frames go on from where they stopped.
    ASSERT_TRUE(w.UserMinimise());
    const long long t1 = backend_.Now();
    RunTo(t1 + 501);
    EXPECT_EQ(gTrayIconFrame, 2);
    EXPECT_EQ(rt().Tray(w).icon, Icon(2));
  });
}

TEST_F(MinimiseToTrayTest, WithoutATrayTheMinimisedWindowKeepsItsTaskbarButton) {
  backend_.SetTrayAvailable(false);
  LoadMain();
  OpenBook([](ui::Window& w) {
    ASSERT_TRUE(w.UserMinimise());
    EXPECT_TRUE(w.Visible());  // hidden, nothing could ever bring it back
    EXPECT_EQ(w.State(), ui::WindowState::Minimised);
  });
}

TEST_F(MinimiseToTrayTest, RestoredByOtherMeansTheAnimationStopsAndTheIconKeepsItsFrame) {
  LoadMain();
  gTrayIconFrame = 6;  // left by an earlier player window of this run
  OpenBook([this](ui::Window& w) {
    ASSERT_TRUE(w.UserMinimise());
    const long long t0 = backend_.Now();
    RunTo(t0 + 1001);
    EXPECT_EQ(gTrayIconFrame, 1);

    w.SetVisible(true);  // shown again by another part, still minimised
    RunTo(t0 + 1501);
    EXPECT_EQ(gTrayIconFrame, 2);
    ASSERT_TRUE(w.UserRestore());
    EXPECT_EQ(Animation(w).Interval(), 0);
    RunTo(t0 + 3001);
    EXPECT_EQ(gTrayIconFrame, 2);
    EXPECT_TRUE(rt().Tray(w).shown);
    EXPECT_EQ(rt().Tray(w).icon, Icon(2));

    // Not minimised: a new taskbar changes nothing here.
    win32::BroadcastMessage(win32::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(rt().Tray(w).shown);
  });
}

TEST_F(MinimiseToTrayTest, BalloonOfAChapterEndPointsAtTheIconOnceTheFirstTickPutIt) {
  win32::ShellModel shell;
  shell.SetToolbarRect({1000, 990, 1200, 1020});
  shell.SetButtons({{"音量", 1, win32::TBSTATE_ENABLED}, {"网络", 2, win32::TBSTATE_HIDDEN},
                    {"电源", 3, win32::TBSTATE_ENABLED}});
  LoadMain();
  OpenBook([&](ui::Window& w) {
    const auto& balloons = w.Get<ui::BalloonTip>("汽球提示框1").History();
    ASSERT_TRUE(w.UserMinimise());
    const long long t0 = backend_.Now();

    // No icon yet: the fallback point near the screen's corner.
    Player_PlayStateChanged(media::kMediaEnded);
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].x, 1280 - 30);
    EXPECT_EQ(balloons[0].y, 1024 - 15);
    EXPECT_EQ(shell.ChevronClicks(), 0);

    // The shell shows the program's icon after its own two visible ones.
    RunTo(t0 + 501);
    Player_PlayStateChanged(media::kMediaEnded);
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].x, 1000 + 3 * 16 - 5);
    EXPECT_EQ(balloons[1].y, 995);
    EXPECT_EQ(balloons[1].text, "鼠标左键双击显示窗口\r\n正在播放:蜀山\r\n第3章");
    EXPECT_EQ(shell.ChevronClicks(), 1);
    EXPECT_EQ(shell.LiveHandles(), 0);
    EXPECT_EQ(shell.LiveAllocations(), 0);
    EXPECT_EQ(shell.Misuses(), 0);
  });
}

}  // namespace
