#include "catalogue/catalogue.h"

namespace {

template <void (*Routine)()>
int Run(int) {
  Routine();
  return 0;
}

}  // namespace


void BindCatalogueHandlers(ui::HandlerTable& table) {
  table.Bind("MainWindow_Created", Run<MainWindow_Created>);
  table.Bind("MainWindow_CloseQuery", [](int) -> int { MainWindow_CloseQuery(); });
  table.Bind("ResumeCheckbox_Clicked", Run<ResumeCheckbox_Clicked>);
  table.Bind("Banner_MouseDown", Run<Banner_MouseDown>);
  table.Bind("CategoryCombo_Changed", Run<CategoryCombo_Changed>);
  table.Bind("LoadCategory", Run<LoadCategory>);
  table.Bind("AnimateStatusText", Run<AnimateStatusText>);
  table.Bind("FirstListPage", Run<FirstListPage>);
  table.Bind("PreviousListPage", Run<PreviousListPage>);
  table.Bind("NextListPage", Run<NextListPage>);
  table.Bind("LastListPage", Run<LastListPage>);
  table.Bind("GoToListPage", Run<GoToListPage>);
  table.Bind("OpenSelectedBook", Run<OpenSelectedBook>);
  table.Bind("ResumeTimer_Tick", Run<ResumeTimer_Tick>);
  table.Bind("SearchBooks", Run<SearchBooks>);
}
