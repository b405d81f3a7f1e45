#include <ctime>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "platform/registry/registry.h"
#include "tray/tray.h"

namespace {
int gQuitSensitiveDepth = 0;
}  // namespace

QuitSensitiveWork::QuitSensitiveWork() { ++gQuitSensitiveDepth; }
QuitSensitiveWork::~QuitSensitiveWork() { --gQuitSensitiveDepth; }
bool QuitSensitiveWork::Running() { return gQuitSensitiveDepth > 0; }

void MainWindow_Created() {
  ui::Runtime& rt = ui::Rt();
  ui::Window& main = MainWnd();
  SetupBookGridHeader();
  gListPage = 1;
  WriteRecordNote();
  std::time_t now = rt.WallClock();
  std::tm local{};
  localtime_r(&now, &local);
  rt.Seed(static_cast<unsigned>(local.tm_sec));
  InstallSkin(rt.Random(1, 25), 1);
  ShowWindowFading(main, nullptr, 0, 20, 1);
  if (ReadRecord("续播", kFalse) == kTrue) {
    main.Get<ui::CheckBox>("选择框1").SetChecked(true);
    RestoreLastBook();
  }
  registry::WriteString(registry::Root::CurrentUser, "Software\\Fenwaro", "Path",
                        rt.ProgramDir() + "/" + rt.ProgramName());
}

void MainWindow_CloseQuery() {
  ui::Runtime& rt = ui::Rt();
  ui::Window& main = MainWnd();
  main.Get<ui::Timer>("时钟1").SetInterval(0);
  main.Get<ui::Timer>("时钟2").SetInterval(0);
  gQuitRequested = 1;
  // A chapter-page load or playlist build suspended beneath this handler can
  // only reach its quit test after we return, so waiting on it would never
  // end: end at once then. Otherwise let a load started meanwhile finish.
  while (PlayerWnd() && !gChapterLoadDone && !QuitSensitiveWork::Running()) rt.ProcessPendingEvents();
  rt.EndProcess(0);
}

void ResumeCheckbox_Clicked() {
  bool checked = MainWnd().Get<ui::CheckBox>("选择框1").Checked();
  WriteRecord("续播", checked ? kTrue : kFalse);
}

void Banner_MouseDown() {}
