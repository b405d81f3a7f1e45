/*
 * Advances the chapter list when a track ends in continuous play (选择框1 checked).
 * Player_PlayStateChanged moves the selection one row down, or at the last row turns to the next
 * chapter page when 自动翻页选择框 allows and plays its first row. It then records the position and shows
 * a tray balloon if the player is minimised.
 */
#include <cmath>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "platform/media/media.h"
#include "platform/text/text.h"
#include "player/player.h"
#include "tray/tray.h"

// The chapter number is (chapterPage - 1) * 40 + chapterIndex + 1, so page 2, index 3 gives 44.
std::string BalloonText(const std::string& title, int chapterPage, int chapterIndex) {
  // A chapter page is taken to hold 40 chapters, whatever it really holds.
  const double number = (static_cast<double>(chapterPage) - 1) * 40 + chapterIndex + 1;
  return "鼠标左键双击显示窗口\r\n正在播放:" + text::Trim(title) + "\r\n第" +
         text::FromInt(static_cast<long long>(number)) + "章";
}

void Player_PlayStateChanged(int state) {
  ui::Window* found = PlayerWnd();
  if (!found) return;
  ui::Window& player = *found;
  auto& list = player.Get<ui::ListView>("超级列表框1");
  const int n = list.ItemCount();
  // n is read before NextChapterPage can refill the list, so the end test below uses the size of
  // the page that just finished.
  if (state != media::kMediaEnded || !player.Get<ui::CheckBox>("选择框1").Checked()) return;

  // The test holds at or past the last row: with n = 40 and index 39, 40 >= 40 - 1e-7. An empty
  // list (n = 0) also lands here.
  if (static_cast<double>(gChapterIndex) + 1 >= static_cast<double>(n) - 1e-7) {
    if (gChapterPage < gChapterPageCount && player.Get<ui::CheckBox>("自动翻页选择框").Checked()) {
      NextChapterPage();
      // A page load runs pending events, so the user may have closed the window; each check keeps
      // its controls from being used.
      if (!player.Exists()) return;
      list.SetCurrentItem(0);
      PlaySelectedChapter();
      if (!player.Exists()) return;
    }
  } else {
    ++gChapterIndex;
    list.SetCurrentItem(gChapterIndex);
    WriteRecord("小说章节", text::FromInt(gChapterIndex));
    WriteRecord("小说页数", text::FromInt(gChapterPage));
  }

  // The balloon also shows when the last chapter of the last page has ended and nothing moved.
  if (player.State() == ui::WindowState::Minimised) {
    const BalloonPoint point = LocateTrayBalloonPoint(kTrayTip);
    player.Get<ui::BalloonTip>("汽球提示框1")
        .Show(point.x, point.y, BalloonText(gBookTitle, gChapterPage, gChapterIndex), -1, true);
  }
}
