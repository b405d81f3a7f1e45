// Start-up and the two ways to the end, on the headless backend.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/files/files.h"
#include "platform/ini/ini.h"
#include "platform/registry/registry.h"
#include "tests/support/program_fixture.h"

namespace {

using StartupTest = ProgramTest;

TEST_F(StartupTest, FirstStartWritesTheNoteAndThePathThenClosesWithCodeZero) {
  backend_.After(100, [] { MainWnd().UserClose(); });
  EXPECT_FALSE(files::Exists(RecordPath()));
  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(Record("注意", "说明"), "请不要改变本文件内容，否则会造成错误播放文件");
  // First start resumes nothing: no position keys were written.
  EXPECT_EQ(Record("续播"), "<missing>");
  EXPECT_EQ(registry::ReadString(registry::Root::CurrentUser, "Software\\Fenwaro", "Path"),
            backend_.ProgramDirectory() + "/korvane");
  // The exit routine ran once and released the texts and the tray list.
  EXPECT_EQ(rt().ExitRoutineRuns(), 1);
  EXPECT_EQ(gTrayButtons, nullptr);
  EXPECT_TRUE(gListUrl.empty());
}

TEST_F(StartupTest, MainWindowIsCreatedWithTheBookGridHeaderAndPageOne) {
  ui::Window& main = LoadMain();
  EXPECT_EQ(gListPage, 1);
  EXPECT_TRUE(main.Visible());
  ui::Grid& g = Grid();
  ASSERT_EQ(g.RowCount(), 1);
  ASSERT_EQ(g.ColumnCount(), 5);
  const char* titles[] = {"小说标题", "小说类型", "小说人气", "发布时间", ""};
  const int widths[] = {200, 100, 90, 166, 0};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(g.Cell(0, c), titles[c]);
    EXPECT_EQ(g.ColumnWidth(c), widths[c]);
    EXPECT_EQ(g.ColumnKind(c), 1);
  }
  EXPECT_EQ(g.RowColour(2), 0xE7EFE7u);
  EXPECT_FALSE(main["标签2"].Visible());
  EXPECT_FALSE(main.Get<ui::CheckBox>("选择框1").Checked());
}

TEST_F(StartupTest, ResumeCheckboxWritesTrueAndFalse) {
  ui::Window& main = LoadMain();
  auto& box = main.Get<ui::CheckBox>("选择框1");
  ASSERT_TRUE(box.UserClick());
  EXPECT_EQ(Record("续播"), "真");
  ASSERT_TRUE(box.UserClick());
  EXPECT_EQ(Record("续播"), "假");
  EXPECT_EQ(Record("注意", "说明"), "请不要改变本文件内容，否则会造成错误播放文件");  // kept beside it
}

TEST_F(StartupTest, OnlyExactlyTrueTicksTheCheckbox) {
  struct Case {
    const char* value;
    bool ticked;
  };
  for (const Case& c : {Case{"真", true}, Case{"1", false}, Case{"true", false}, Case{"真 ", false}}) {
    GlobalsScope fresh;
    ui::headless::Backend backend;
    ui::RuntimeScope scope(backend, table_);
    ini::Write(backend.ProgramDirectory() + "/Record.ini", "听小说", "续播", c.value);
    ui::Window& main = scope.Get().Load(forms::MainForm());
    EXPECT_EQ(main.Get<ui::CheckBox>("选择框1").Checked(), c.ticked) << c.value;
  }
}

TEST_F(StartupTest, CloseWithTheModalPlayerWindowOpenEndsAtOnce) {
  // The player window's first load has ended: nothing to wait for.
  backend_.After(50, [this] {
    gChapterLoadDone = 1;
    rt().LoadModal(forms::PlayerForm());
  });
  backend_.After(200, [] { MainWnd().UserClose(); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(rt().ExitRoutineRuns(), 1);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_EQ(backend_.Now(), 200);
}

TEST_F(StartupTest, CloseInsideARunningLoadEndsAtOnceInsteadOfWaitingOnIt) {
  bool loadResumed = false;
  backend_.After(50, [&] {
    rt().CallLater(0, [&] {
      // A chapter-page load, suspended in its pending-events step.
      QuitSensitiveWork load;
      gChapterLoadDone = 0;
      for (int i = 0; i < 100; ++i) rt().ProcessPendingEvents();
      loadResumed = true;
    });
    rt().LoadModal(forms::PlayerForm());
  });
  backend_.After(60, [] { MainWnd().UserClose(); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_FALSE(loadResumed);
  EXPECT_EQ(rt().ExitRoutineRuns(), 1);
}

TEST_F(StartupTest, CloseWaitsForALoadThatStartsDuringTheWait) {
  bool loadRan = false;
  backend_.After(50, [&] { rt().LoadModal(forms::PlayerForm()); });  // gChapterLoadDone still 0
  backend_.After(100, [&] {
    // Queued input the wait delivers: a load that meets the quit request.
    backend_.After(30, [&] {
      QuitSensitiveWork load;
      EXPECT_EQ(gQuitRequested, 1);
      PlayerWnd()->Destroy();
      gChapterLoadDone = 1;
      loadRan = true;
    });
    MainWnd().UserClose();
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(loadRan);
  EXPECT_EQ(backend_.Now(), 130);
}

TEST_F(StartupTest, EveryHandlerTheFormsNameIsBound) {
  for (const std::string& name : forms::HandlerNames()) EXPECT_TRUE(table_.Has(name)) << name;
}

}  // namespace
