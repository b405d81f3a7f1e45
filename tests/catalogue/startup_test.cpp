// Start-up and the two ways to the end, on the headless backend.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/files/files.h"
#include "platform/files/settings.h"
#include "platform/ini/ini.h"
#include "platform/registry/registry.h"
#include "tests/support/program_fixture.h"

namespace {

using StartupTest = ProgramTest;

// Counts the files written in some directories, by name: a file replaced
// through a temporary one counts when it is renamed into place (the close
// that follows the rename is the same write), one written in place when it is
// closed.
class WriteWatch {
 public:
  explicit WriteWatch(const std::vector<std::string>& dirs) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& dir : dirs)
      EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0) << dir;
  }
  ~WriteWatch() { close(fd_); }
  std::map<std::string, int> Writes() {
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = event->len ? event->name : "";
        const bool closeOfRenamed = (event->mask & IN_CLOSE_WRITE) && renamed_.erase(name) > 0;
        if (event->mask & IN_MOVED_TO) renamed_.insert(name);
        if (name.find(".tmp-") == std::string::npos && !closeOfRenamed) ++writes_[name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return writes_;
  }

 private:
  int fd_;
  std::map<std::string, int> writes_;
  std::set<std::string> renamed_;  // renamed into place, their close still to come
};

TEST_F(StartupTest, EachFileIsWrittenAtMostOnceAndOnlyWhenItsBytesChange) {
  const std::string engineDir = files::DirName(files::MapWindowsPath("C:\\WINDOWS\\system32\\jedata.dll"));
  ASSERT_TRUE(files::CreateDirectories(engineDir));  // to be watched; the start creates the rest
  ASSERT_TRUE(files::CreateDirectories(settings::DataRoot()));
  const std::vector<std::string> dirs = {backend_.ProgramDirectory(), settings::DataRoot(), engineDir};
  {
    WriteWatch watch(dirs);
    LoadMain();
    const std::map<std::string, int> first = {
        {"Record.ini", 1}, {"Quorly.skn", 1}, {"registry.ini", 1}, {"jedata.dll", 1}};
    EXPECT_EQ(watch.Writes(), first);
  }
  // The same second of the clock picks the same skin: every byte is as it was.
  Main().Destroy();
  {
    WriteWatch watch(dirs);
    LoadMain();
    EXPECT_EQ(watch.Writes(), (std::map<std::string, int>{}));
  }
  // Another skin and a moved program: those two files change, once each.
  Main().Destroy();
  backend_.SetWallClock(rt().WallClock() + 1);
  backend_.SetProgramPath(backend_.ProgramDirectory() + "/moved");
  {
    WriteWatch watch(dirs);
    LoadMain();
    EXPECT_EQ(watch.Writes(), (std::map<std::string, int>{{"Quorly.skn", 1}, {"registry.ini", 1}}));
  }
  EXPECT_EQ(registry::ReadString(registry::Root::CurrentUser, "Software\\Fenwaro", "Path"),
            backend_.ProgramDirectory() + "/moved");
}

TEST_F(StartupTest, FirstStartWritesTheNoteAndThePathThenClosesWithCodeZero) {
  std::vector<std::string*> texts = {&gListUrl,  &gCategoryLetter, &gSkinPath, &gBookId,
                                     &gBookTitle, &gChapterListUrl, &gMediaUrl, &gSearchMatchTitle};
  backend_.After(3000, [&] {  // after the fade-in
    for (std::string* t : texts) *t = "x";
    MainWnd().UserClose();
  });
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
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(texts[i]->empty()) << "text global " << i;
}

// What interrupted writes left behind goes at the next start, and only that.
TEST_F(StartupTest, StartRemovesTemporaryFilesOfInterruptedWritesOnly) {
  const std::string dir = backend_.ProgramDirectory();
  SetRecord("续播", "真");
  const std::vector<std::string> stale = {"Record.ini.tmp-AbC123", "Record.ini.tmp-000000", "Quorly.skn.tmp-zZ9yY8"};
  const std::vector<std::string> kept = {"Record.ini.tmp-12345", "Record.ini.tmp-1234567", "Record.ini.tmp-ab.def",
                                         "Other.ini.tmp-ABCDEF", "xRecord.ini.tmp-ABCDEF", "Record.ini.bak"};
  for (const auto& name : stale) ASSERT_TRUE(files::WriteAll(dir + "/" + name, "[听小说]\r\n续播=假"));
  for (const auto& name : kept) ASSERT_TRUE(files::WriteAll(dir + "/" + name, "x"));
  ASSERT_TRUE(files::WriteAll(dir + "/Record.ini.tmp-DIRDIR/inside", "x"));  // a directory is not ours

  backend_.After(3000, [] { MainWnd().UserClose(); });
  EXPECT_EQ(RunProgram(), 0);
  for (const auto& name : stale) EXPECT_FALSE(files::Exists(dir + "/" + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(files::Exists(dir + "/" + name)) << name;
  EXPECT_TRUE(files::Exists(dir + "/Record.ini.tmp-DIRDIR/inside"));
  EXPECT_EQ(Record("续播"), "真");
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

// While the player window is open the main window is hidden, except while a
// chapter page loads or a playlist is built; its close handler runs then.
TEST_F(StartupTest, CloseWithThePlayerWindowOpenAndNoLoadRunningEndsAtOnce) {
  LoadMain();
  gBookId = "Book/p0025";
  long long closedAt = -1;
  const int code = ui::headless::RunProgram([&] {
    WhenIdle([&] {
      ASSERT_EQ(gChapterLoadDone, 1);
      closedAt = backend_.Now();
      MainWindow_CloseQuery();
    });
    rt().LoadModal(forms::PlayerForm());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(backend_.Now(), closedAt);
  EXPECT_EQ(gQuitRequested, 1);
}

TEST_F(StartupTest, CloseDuringAChapterPageLoadEndsAtOnceInsteadOfWaitingOnIt) {
  LoadMain();
  gBookId = "Book/p0025";
  bool mainVisible = false;
  backend_.After(3, [&] {
    mainVisible = MainWnd().Visible();  // shown as the waiting screen
    MainWnd().UserClose();
  });
  const int code = ui::headless::RunProgram([&] { rt().LoadModal(forms::PlayerForm()); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(mainVisible);
  EXPECT_EQ(gChapterLoadDone, 0);  // the load never got back to its end
  EXPECT_LT(PlayerWnd()->Get<ui::ListView>("超级列表框1").ItemCount(), 40);
}

TEST_F(StartupTest, CloseWaitsForALoadThatStartsDuringTheWait) {
  LoadMain();
  gBookId = "Book/p0025";
  const int code = ui::headless::RunProgram([&] {
    WhenIdle([&] {
      gChapterLoadDone = 0;
      // A click the wait delivers starts a load that meets the quit request.
      backend_.After(30, [] { PlayerWnd()->operator[]("按钮__下一页").UserClick(); });
      MainWindow_CloseQuery();
    });
    rt().LoadModal(forms::PlayerForm());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_EQ(gChapterLoadDone, 1);
  EXPECT_EQ(Requests().back(), "/Book/p0025.Html");  // quit before fetching page 2
}

TEST_F(StartupTest, EveryHandlerTheFormsNameIsBound) {
  for (const std::string& name : forms::HandlerNames()) EXPECT_TRUE(table_.Has(name)) << name;
}

}  // namespace
