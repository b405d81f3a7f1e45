/*
 * Moves the catalogue list between pages: each command sets the shared page number, rebuilds the
 * list address from it and the category letter, then reloads the list; the first and previous
 * commands also write the new number into the page box.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/site_access.h"
#include "platform/text/text.h"

namespace {

void LoadPage(int page) {
  gListPage = page;
  gListUrl = ListPageAddress(gListPage, gCategoryLetter);
  LoadListPage();
}

int PageBoxNumber() { return text::ToInt(MainWnd()["编辑框1"].Text()); }

}  // namespace

void FirstListPage() {
  LoadPage(1);
  MainWnd()["编辑框1"].SetText(text::FromInt(gListPage));
}

void PreviousListPage() {
  LoadPage(gListPage - 1);
  MainWnd()["编辑框1"].SetText(text::FromInt(gListPage));
}

void NextListPage() { LoadPage(gListPage + 1); }

void LastListPage() { LoadPage(gListPageCount); }

void GoToListPage() {
  const int n = PageBoxNumber();
  // Pages are numbered from 1: a number below that names no page and loads nothing.
  if (n >= 1 && n <= gListPageCount) LoadPage(n);
  if (PageBoxNumber() > gListPageCount)
    ui::Rt().MessageBox("兄弟你看清楚了，有这么多页吗", "提示", ui::kMbOk);
}
