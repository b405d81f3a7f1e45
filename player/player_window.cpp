/*
 * Handlers of the player window itself. Creation hooks the taskbar-recreated message to re-add the
 * tray icon, sets the caption and loads chapter page 1. Closing asks the user first and shows the
 * main window again, and a timer step animates the status label.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/site_access.h"
#include "forms/forms.h"
#include "player/player.h"
#include "tray/tray.h"

void PlayerModule_Init() {}
void SpareModule_Init() {}

void PlayerWindow_Created() {
  ui::Window& player = *PlayerWnd();
  HookTaskbarCreated(player.Handle(), &ReAddTrayIcon);
  player.SetCaption("【" + gBookTitle + "】");
  gChapterPage = 1;
  gChapterListUrl = ChapterListAddress(gBookId, gChapterPage);
  // Flag 1 lets LoadChapterPage replay the recorded page and chapter when 续播 is set.
  LoadChapterPage(1);
}

bool PlayerWindow_CloseQuery() {
  ui::Runtime& rt = ui::Rt();
  // Any answer but yes keeps the window open, and the main window stays hidden.
  if (rt.MessageBox("是否退出本窗口返回主页面？", "提示", ui::kMbYesNo | ui::kMbIconInformation) != ui::kIdYes)
    return false;
  if (ui::Window* main = rt.Find(forms::MainForm().name)) main->SetVisible(true);
  return true;
}

void AnimatePlayerStatus() {
  ui::Window* player = PlayerWnd();
  if (!player) return;
  ui::Control& status = (*player)["标签1"];
  status.SetText(NextStatusFrame(status.Text()));
}

void BalloonTip_Event(int /*unused*/) {}
void LoginPage_Event() {}
