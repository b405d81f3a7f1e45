/*
 * Registers the catalogue window's handler routines in the table under the names the forms use.
 */
#include "catalogue/catalogue.h"

void BindCatalogueHandlers(ui::HandlerTable& table) {
  table.Bind("MainWindow_Created", ui::Call<MainWindow_Created>);
  // MainWindow_CloseQuery never returns, so this lambda needs no return statement despite its int
  // result.
  table.Bind("MainWindow_CloseQuery", [](int) -> int { MainWindow_CloseQuery(); });
  table.Bind("ResumeCheckbox_Clicked", ui::Call<ResumeCheckbox_Clicked>);
  table.Bind("Banner_MouseDown", ui::Call<Banner_MouseDown>);
  table.Bind("CategoryCombo_Changed", ui::Call<CategoryCombo_Changed>);
  // LoadCategory is bound on its own and also runs inside CategoryCombo_Changed, which
  // additionally records the chosen category.
  table.Bind("LoadCategory", ui::Call<LoadCategory>);
  table.Bind("AnimateStatusText", ui::Call<AnimateStatusText>);
  table.Bind("FirstListPage", ui::Call<FirstListPage>);
  table.Bind("PreviousListPage", ui::Call<PreviousListPage>);
  table.Bind("NextListPage", ui::Call<NextListPage>);
  table.Bind("LastListPage", ui::Call<LastListPage>);
  table.Bind("GoToListPage", ui::Call<GoToListPage>);
  table.Bind("OpenSelectedBook", ui::Call<OpenSelectedBook>);
  table.Bind("ResumeTimer_Tick", ui::Call<ResumeTimer_Tick>);
  table.Bind("SearchBooks", ui::Call<SearchBooks>);
}
