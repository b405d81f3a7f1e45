// The program's windows on a desktop: its handlers on real windows beside the
// stand-in site, with the desktop pieces a user has (a window manager, a
// system tray, a compositing manager) started by desktop.sh on a display of
// this test's own. Input goes through the X server as a user's would; what
// the user sees is read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/program.h"
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/ui/wx/wx_backend.h"
#include "player/player.h"
#include "site/site.h"
#include "tests/display/desktop_x.h"

namespace {

class DesktopEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // desktop.sh names the selections its pieces take once they are ready.
    std::vector<std::string> owners;
    if (const char* names = std::getenv("KORVANE_DESKTOP_OWNERS")) {
      std::istringstream in(names);
      for (std::string name; in >> name;) owners.push_back(name);
    }
    ASSERT_TRUE(desk::WaitForOwners(owners, 60000)) << "the desktop's pieces did not start";
    static int argc = 1;
    static char name[] = "desktop_test";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(ui::StartToolkit(argc, argv));
  }
  // Without it the toolkit's objects are reachable only through its static
  // lists, which the loader may destroy before the leak check runs.
  void TearDown() override { ui::StopToolkit(); }
};
const auto* const gEnvironment = testing::AddGlobalTestEnvironment(new DesktopEnvironment);

bool Desktop(const char* selection) {
  const char* names = std::getenv("KORVANE_DESKTOP_OWNERS");
  return names && std::string(names).find(selection) != std::string::npos;
}

ui::HandlerTable& Bound(ui::HandlerTable& table) {
  BindAllHandlers(table);
  return table;
}

// Generous: the machine may be busy with other builds and tests.
constexpr int kBoundMs = 30000;

class DesktopTest : public testing::Test {
 protected:
  DesktopTest() : scope_(backend_, Bound(table_)) {}

  void SetUp() override {
    media::InstallMediaPlayer(rt(), [] { return media::MakeMpvEngine("null"); });
    const std::string dir = rt().ProgramDir();
    std::filesystem::remove(dir + "/Record.ini");
    const std::string data = dir + "/data";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("KORVANE_DATA", data.c_str(), 1);
    setenv("KORVANE_AUDIO", "null", 1);
    ASSERT_TRUE(site_.Start(0));
    site_.SetAudioSeconds(1);
    setenv("KORVANE_SITE", site_.Root().c_str(), 1);
    assertions_ = ui::ToolkitAssertionCount();
  }
  void TearDown() override { EXPECT_EQ(ui::ToolkitAssertionCount(), assertions_) << "toolkit assertions failed"; }

  ui::Runtime& rt() { return scope_.Get(); }

  // Runs the program's events until `done`, for at most `ms`.
  bool Until(const std::function<bool()>& done, int ms = kBoundMs) {
    const long long end = rt().NowMs() + ms;
    while (!done()) {
      if (rt().NowMs() > end) return false;
      rt().ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Runs `action` from the event loop once no chapter-page load, list load
  // or playlist build runs beneath.
  void WhenIdle(std::function<void()> action) {
    rt().CallLater(20, [this, action] {
      if (QuitSensitiveWork::Running() || ListLoadRunning() || !gChapterLoadDone)
        WhenIdle(action);
      else
        action();
    });
  }

  // Opens the player window for a book as a double-click on the main
  // window's grid does; `body` runs inside once its first load has ended,
  // then the window goes.
  void WithPlayer(const std::string& bookId, const std::string& title, const std::function<void(ui::Window&)>& body) {
    gBookId = bookId;
    gBookTitle = title;
    bool ran = false;
    WhenIdle([&] {
      body(*PlayerWnd());
      ran = true;
      if (PlayerWnd()) PlayerWnd()->Destroy();
    });
    rt().LoadModal(forms::PlayerForm());
    EXPECT_TRUE(ran) << "the player window's test body never ran";
  }

  // Changes of a window's picture seen until `n` were seen.
  bool Animates(unsigned long xid, int n) {
    std::string last = desk::Picture(xid);
    int seen = 0;
    return Until([&] {
      const std::string now = desk::Picture(xid);
      if (!now.empty() && now != last) {
        ++seen;
        last = now;
      }
      return seen >= n;
    });
  }

  // The one icon in the tray, once it is there.
  unsigned long TrayIcon() {
    unsigned long icon = 0;
    Until([&] {
      const auto icons = desk::TrayIcons();
      icon = icons.size() == 1 ? icons.front() : 0;
      return icon != 0;
    });
    return icon;
  }

  GlobalsScope globals_;
  ui::WxBackend backend_;
  ui::HandlerTable table_;
  ui::RuntimeScope scope_;
  site::Server site_;
  int assertions_ = 0;
};

TEST_F(DesktopTest, TheMainWindowFadesInOnScreen) {
  std::unique_ptr<desk::Recorder> recorder;
  const ui::Handler created = table_.Get("MainWindow_Created");
  table_.Bind("MainWindow_Created", [&](int arg) {
    recorder = std::make_unique<desk::Recorder>(desk::XidOf(backend_, MainWnd()));
    return created(arg);
  });
  ui::Window& main = rt().Load(forms::MainForm());
  ASSERT_TRUE(recorder);
  const unsigned long xid = desk::XidOf(backend_, main);
  ASSERT_TRUE(Until([&] { return desk::Viewable(xid); }));
  const auto entries = recorder->Entries();
  size_t map = 0;
  while (map < entries.size() && !entries[map].mapped) ++map;
  ASSERT_LT(map, entries.size()) << "never mapped";
  int before = 0, after = 0, last = -1;
  bool rising = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].mapped) continue;
    (i < map ? before : after) += 1;
    if (i > map) {
      rising &= entries[i].opacity >= last;
      last = entries[i].opacity;
    }
  }
  if (!rt().CanSetOpacity()) {
    // No see-through windows here: the window simply appears.
    EXPECT_FALSE(Desktop("_NET_WM_CM_S0"));
    EXPECT_EQ(before + after, 0) << "an opacity was set where the desktop cannot draw it";
    return;
  }
  // Only the fade's starting point (fully transparent) may come before the
  // window is on screen; every step after it is seen, rising to opaque.
  EXPECT_LE(before, 1);
  if (before == 1) {
    EXPECT_EQ(entries[map - 1].opacity, 0);
  }
  EXPECT_GE(after, 40) << "the fade's 80 steps happen on a window that is not on screen";
  EXPECT_TRUE(rising);
  EXPECT_EQ(last, 255);
}

TEST_F(DesktopTest, AChapterRowTheUserDeselectsLeavesNoCurrentItem) {
  rt().Load(forms::MainForm());
  WithPlayer("Book/p0003", "蜀山剑侠传", [&](ui::Window& player) {
    auto& list = player.Get<ui::ListView>("超级列表框1");
    ASSERT_EQ(list.ItemCount(), 13);
    ASSERT_TRUE(Until([&] { return desk::Viewable(desk::XidOf(backend_, player)); }));
    int x = 0, y = 0;
    ASSERT_TRUE(desk::ItemCentreOf(backend_, list, 2, x, y));
    desk::ClickAt(x, y, 1);
    ASSERT_TRUE(Until([&] { return list.CurrentItem() == 2; })) << "a click did not select the row";
    // The control key with the space bar takes the selection away.
    desk::Key("space", true);
    EXPECT_TRUE(Until([&] { return desk::SelectedItemOf(backend_, list) == -1; })) << "the list keeps its selection";
    EXPECT_TRUE(Until([&] { return list.CurrentItem() == -1; })) << "the model keeps " << list.CurrentItem();
  });
}

TEST_F(DesktopTest, TheMainWindowTakesNoInputWhileTheFirstChapterPageLoads) {
  ui::Window& main = rt().Load(forms::MainForm());
  main.Get<ui::ComboBox>("组合框1").SetCurrentIndex(0);
  LoadCategory();
  auto& grid = main.Get<ui::Grid>("高级表格1");
  ASSERT_GT(grid.RowCount(), 2);
  ASSERT_FALSE(main["按钮_下一页"].Disabled());
  ASSERT_TRUE(Until([&] { return desk::Viewable(desk::XidOf(backend_, main)); }));
  // Where a user would click: the next list page, and another book's row.
  int nextX = 0, nextY = 0, rowX = 0, rowY = 0;
  ASSERT_TRUE(desk::CentreOf(backend_, main["按钮_下一页"], nextX, nextY));
  ASSERT_TRUE(desk::ItemCentreOf(backend_, grid, 2, rowX, rowY));

  const std::string firstPage = "/" + grid.Cell(1, 4) + ".Html";
  site_.Hold(firstPage);
  site_.ClearLog();
  bool clicked = false;
  std::thread user([&] {
    if (!site_.WaitHeld(firstPage, kBoundMs)) return;
    desk::ClickAt(nextX, nextY, 1);
    desk::ClickAt(rowX, rowY, 1, 2);
    clicked = true;
    site_.Release(firstPage);
  });
  bool checked = false;
  WhenIdle([&] {
    ui::Window& player = *PlayerWnd();
    // A click in the player window, sent after the user's clicks above: once
    // it has arrived, so have they.
    auto& list = player.Get<ui::ListView>("超级列表框1");
    int x = 0, y = 0;
    ASSERT_TRUE(Until([&] { return desk::Viewable(desk::XidOf(backend_, player)); }));
    ASSERT_TRUE(desk::ItemCentreOf(backend_, list, 1, x, y));
    desk::ClickAt(x, y, 1);
    EXPECT_TRUE(Until([&] { return list.CurrentItem() == 1; }));
    checked = true;
    player.Destroy();
  });
  grid.UserDoubleClick(1);  // returns when the player window has closed
  site_.Release(firstPage);
  user.join();
  ASSERT_TRUE(clicked) << "the first chapter page was never asked for";
  EXPECT_TRUE(checked);
  EXPECT_EQ(site_.RequestLog(), std::vector<std::string>{firstPage});
  EXPECT_EQ(gListPage, 1);
}

// Minimised with a tray on the desktop, the player window lives on as an
// animated icon; only a left double-click brings it back.
TEST_F(DesktopTest, AMinimisedPlayerWindowComesBackFromTheTray) {
  if (!Desktop("_NET_SYSTEM_TRAY_S0")) GTEST_SKIP() << "no tray on this desktop";
  rt().Load(forms::MainForm());
  WithPlayer("Book/p0003", "蜀山剑侠传", [&](ui::Window& player) {
    const unsigned long xid = desk::XidOf(backend_, player);
    for (const int gapMs : {40, 120}) {
      SCOPED_TRACE(gapMs);
      ASSERT_TRUE(Until([&] { return desk::Viewable(xid); }));
      desk::Iconify(xid);
      ASSERT_TRUE(Until([&] { return player.State() == ui::WindowState::Minimised && !desk::Viewable(xid); }));
      EXPECT_FALSE(player.Visible());
      const unsigned long icon = TrayIcon();
      ASSERT_NE(icon, 0u) << "no icon in the tray";
      EXPECT_TRUE(Animates(icon, 2)) << "the icon does not change its picture";
      int width = 0, height = 0;
      desk::SizeOf(icon, width, height);
      desk::Click(icon, width / 2, height / 2, 1);
      desk::Click(icon, width / 2, height / 2, 3);
      // Two more frames: the clicks have long been handled by then.
      EXPECT_TRUE(Animates(icon, 2));
      EXPECT_EQ(player.State(), ui::WindowState::Minimised);
      EXPECT_FALSE(desk::Viewable(xid));
      desk::Click(icon, width / 2, height / 2, 1, 2, gapMs);
      EXPECT_TRUE(Until([&] {
        return player.State() == ui::WindowState::Normal && player.Visible() && desk::Viewable(xid) &&
               desk::TrayIcons().empty();
      })) << "the double-click did not bring the window back: state " << static_cast<int>(player.State())
          << " visible " << player.Visible() << " viewable " << desk::Viewable(xid) << " WM_STATE " << desk::WmState(xid)
          << " icons " << desk::TrayIcons().size();
    }
  });
}

// The end of a chapter page turns the page and plays on while the window
// stays in the tray.
TEST_F(DesktopTest, APageTurnInTheTrayLeavesTheWindowThere) {
  if (!Desktop("_NET_SYSTEM_TRAY_S0")) GTEST_SKIP() << "no tray on this desktop";
  rt().Load(forms::MainForm());
  WithPlayer("Book/w0003", "凤鸣天下记", [&](ui::Window& player) {
    auto& list = player.Get<ui::ListView>("超级列表框1");
    ASSERT_EQ(list.ItemCount(), 40);
    ASSERT_TRUE(player.Get<ui::CheckBox>("选择框1").Checked());
    ASSERT_TRUE(player.Get<ui::CheckBox>("自动翻页选择框").Checked());
    const unsigned long xid = desk::XidOf(backend_, player);
    ASSERT_TRUE(Until([&] { return desk::Viewable(xid); }));
    desk::Iconify(xid);
    ASSERT_TRUE(Until([&] { return !player.Visible() && !desk::Viewable(xid); }));
    const unsigned long icon = TrayIcon();
    ASSERT_NE(icon, 0u);
    // The page's last chapter, played as a double-click on it would.
    list.SetCurrentItem(39);
    PlaySelectedChapter();
    auto& balloon = player.Get<ui::BalloonTip>("汽球提示框1");
    auto showsChapter41 = [&] {
      return !balloon.History().empty() && balloon.History().back().text.find("第41章") != std::string::npos;
    };
    ASSERT_TRUE(Until([&] { return gChapterPage == 2 && showsChapter41(); })) << "the page did not turn";
    const auto log = site_.RequestLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "/audio/w0003-41.wav"), log.end()) << "the next page does not play";
    EXPECT_EQ(player.State(), ui::WindowState::Minimised);
    EXPECT_FALSE(desk::Viewable(xid)) << "the window came back on screen";
    const auto icons = desk::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(Animates(icons.front(), 2)) << "the icon stopped";
  });
}

}  // namespace
