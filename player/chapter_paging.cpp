/*
 * Moves the player's chapter list between pages. Each entry point checks its page against
 * gChapterPage and gChapterPageCount, then LoadPage sets the page, builds the list address and
 * reloads with LoadChapterPage(0).
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "catalogue/site_access.h"
#include "platform/text/text.h"
#include "player/player.h"

namespace {

// save writes the page to the record first; the last-page and page-box jumps pass false.
void LoadPage(int page, bool save) {
  gChapterPage = page;
  if (save) WriteRecord("小说页数", text::FromInt(gChapterPage));
  gChapterListUrl = ChapterListAddress(gBookId, gChapterPage);
  LoadChapterPage(0);
}

// Answers 0 once the player window is gone, so every test in GoToChapterPage then fails.
int PageBoxNumber() {
  ui::Window* player = PlayerWnd();
  return player ? text::ToInt((*player)["编辑框1"].Text()) : 0;
}

}  // namespace

void FirstChapterPage() { LoadPage(1, true); }

void PreviousChapterPage() {
  if (gChapterPage > 1) LoadPage(gChapterPage - 1, true);
}

void NextChapterPage() {
  if (gChapterPage < gChapterPageCount) LoadPage(gChapterPage + 1, true);
}

void LastChapterPage() { LoadPage(gChapterPageCount, false); }

void GoToChapterPage() {
  const int n = PageBoxNumber();
  if (n > 1) LoadPage(n, false);
  // The box is read again for each test; a number above gChapterPageCount is loaded before the
  // message shows.
  if (PageBoxNumber() == 1) FirstChapterPage();
  if (PageBoxNumber() > gChapterPageCount && PlayerWnd())
    ui::Rt().MessageBox("老兄你过了吧，看看有这么多页吗", "提示", ui::kMbOk);
}
