/*
 * Opens the player window for the book in the main grid's current row, taking its title and id
 * from columns 0 and 4 and recording the category, row and list page, with page and chapter reset
 * to zero.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "forms/forms.h"
#include "platform/text/text.h"

void OpenSelectedBook() {
  ui::Runtime& rt = ui::Rt();
  ui::Window& main = MainWnd();
  auto& grid = main.Get<ui::Grid>("高级表格1");
  const int row = grid.CurrentRow();
  if (row < 0) {
    rt.MessageBox("请选择要听的小说", "提示", ui::kMbOk);
    return;
  }
  // Two player windows never exist at once.
  if (PlayerWnd()) return;
  gBookTitle = grid.Cell(row, 0);
  gBookId = grid.Cell(row, 4);
  WriteRecord("类别", text::FromInt(main.Get<ui::ComboBox>("组合框1").CurrentIndex()));
  WriteRecord("小说名", gBookId);
  WriteRecord("小说位置", text::FromInt(row));
  WriteRecord("小说页数", "0");
  WriteRecord("当前页面", text::FromInt(gListPage));
  WriteRecord("小说章节", "0");
  rt.LoadModal(forms::PlayerForm());
}
