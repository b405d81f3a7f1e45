#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "forms/forms.h"
#include "platform/text/text.h"

namespace {
int SavedRow() { return text::ToInt(ReadRecord("小说位置", "0")); }

// A list load or playlist build suspended beneath the caller: it can only
// finish after the caller returns, so the caller looks again later instead of
// waiting on it forever.
bool WorkSuspendedBeneath() { return ListLoadRunning() || QuitSensitiveWork::Running(); }
}  // namespace

void RestoreLastBook() {
  ui::Window& main = MainWnd();
  auto& grid = main.Get<ui::Grid>("高级表格1");
  main.Get<ui::ComboBox>("组合框1").SetCurrentIndex(text::ToInt(ReadRecord("类别", "0")));
  LoadCategory();
  main["编辑框1"].SetText(ReadRecord("当前页面", "1"));
  grid.Clear();
  GoToListPage();
  grid.SelectCell(SavedRow(), 0);
  main.Get<ui::Timer>("时钟2").SetInterval(50);
}

void ResumeTimer_Tick() {
  ui::Runtime& rt = ui::Rt();
  ui::Window& main = MainWnd();
  auto& timer = main.Get<ui::Timer>("时钟2");
  timer.SetInterval(0);
  while (main["标签2"].Visible()) {
    if (WorkSuspendedBeneath()) {
      timer.SetInterval(50);
      return;
    }
    rt.ProcessPendingEvents();
  }
  rt.CallLater(1500, &OpenSavedBookCallback);
}

void OpenSavedBookCallback() { OpenSavedBook(); }

void OpenSavedBook() {
  // The player window must not open over a half-filled grid.
  if (WorkSuspendedBeneath()) {
    ui::Rt().CallLater(50, &OpenSavedBookCallback);
    return;
  }
  ui::Window& main = MainWnd();
  auto& grid = main.Get<ui::Grid>("高级表格1");
  grid.SelectCell(SavedRow(), 0);
  const int row = grid.CurrentRow();
  if (row < 0) return;
  // A book opened meanwhile has its player window open: the saved one stays closed.
  if (PlayerWnd()) return;
  gBookTitle = grid.Cell(row, 0);
  gBookId = grid.Cell(row, 4);
  ui::Rt().LoadModal(forms::PlayerForm());
}
