// The resume of the last book at start, and the search by exact title.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/text/text.h"
#include "player/player.h"
#include "tests/support/program_fixture.h"

namespace {

class ResumeTest : public ProgramTest {
 protected:
  void SaveResume(const char* category, const char* page, const char* row, const char* chapterPage,
                  const char* chapter) {
    SetRecord("续播", "真");
    SetRecord("类别", category);
    SetRecord("当前页面", page);
    SetRecord("小说位置", row);
    SetRecord("小说页数", chapterPage);
    SetRecord("小说章节", chapter);
  }
};

TEST_F(ResumeTest, StartReopensTheSavedBookAndPlaysTheSavedChapter) {
  SaveResume("7", "2", "5", "2", "6");  // 蜀山: row 5 of page 2 of 武侠小说
  // The main window's creation (with its 1.6 s fade-in and the two list
  // loads) ends near 1.7 s; the book opens about 1.55 s after that.
  bool checked = false;
  // The resume timer is started at the end of the window's creation; the
  // book opens 50 ms (the timer) and 1500 ms (the delayed open) later.
  long long armed = -1, opened = -1;
  When([this] {
    ui::Window* main = rt().Find(forms::MainForm().name);
    return main && main->Get<ui::Timer>("时钟2").Interval() == 50;
  }, [&] { armed = backend_.Now(); });
  When([] { return PlayerWnd() != nullptr; }, [&] { opened = backend_.Now(); });
  backend_.At(4500, [&] {
    ui::Window* player = PlayerWnd();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(gBookId, "Book/p0025");
    EXPECT_EQ(Grid().CurrentRow(), 5);
    EXPECT_EQ((*player)["标签2"].Text(), "共3页 第2页");
    EXPECT_EQ(player->Get<ui::ListView>("超级列表框1").CurrentItem(), 6);
    EXPECT_EQ(player->Get<media::MediaPlayer>("播放器1").CurrentPlaylist()->Count(), 34);
    EXPECT_EQ(Record("小说页数"), "2");
    EXPECT_EQ(Record("当前页面"), "2");  // the resume writes no position of its own
    checked = true;
    // The main window is hidden behind the player window: leave that first.
    backend_.AnswerBox(ui::kIdYes);
    EXPECT_TRUE(player->UserClose());
    EXPECT_TRUE(MainWnd().UserClose());
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(checked);
  ASSERT_GE(armed, 0);
  EXPECT_NEAR(opened - armed, 1550, 3);
  const std::vector<std::string> requests = Requests();
  ASSERT_GE(requests.size(), 3u);
  const std::vector<std::string> start(requests.begin(), requests.begin() + 3);
  EXPECT_EQ(start, (std::vector<std::string>{"/0-p.html", "/1-p.html", "/Book/p0025.Html"}));
}

TEST_F(ResumeTest, ASavedPageBeyondTheCategoryWarnsAndOpensNothing) {
  SaveResume("5", "99", "3", "1", "0");
  backend_.AnswerBox(ui::kIdOk, "兄弟你看清楚了，有这么多页吗");
  backend_.At(5000, [] { MainWnd().UserClose(); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Grid().RowCount(), 0);
  for (const auto& r : Requests()) EXPECT_EQ(r.find(".Html"), std::string::npos) << r;
}

TEST_F(ResumeTest, ASavedRowThePageDoesNotHaveOpensNothing) {
  SaveResume("16", "1", "40", "1", "0");  // 相声小品 has one page of fewer rows
  backend_.At(5000, [] { MainWnd().UserClose(); });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(backend_.Boxes().empty());
  EXPECT_GT(Grid().RowCount(), 1);
  EXPECT_EQ(Grid().CurrentRow(), -1);
}

TEST_F(ResumeTest, TheResumeWaitsForAListLoadRunningWhenItsTimerFires) {
  SaveResume("7", "2", "5", "1", "0");
  SetRecord("续播", "假");
  LoadMain();
  SetRecord("续播", "真");
  // The timer's tick falls inside a load that the user started.
  Main().Get<ui::Timer>("时钟2").SetInterval(5);
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(7));
  bool opened = false;
  backend_.After(3000, [&] {
    opened = PlayerWnd() != nullptr;
    if (PlayerWnd()) PlayerWnd()->Destroy();
  });
  const long long end = backend_.Now() + 3100;
  while (backend_.Now() < end) rt().ProcessPendingEvents();
  EXPECT_TRUE(opened);
}

TEST_F(ResumeTest, TheDelayedOpenWaitsForAListLoadRunningWhenItIsDue) {
  SaveResume("7", "2", "5", "1", "0");
  SetRecord("续播", "假");  // the book opens without playing
  LoadMain();
  // The tick finds no load and schedules the open 1500 ms later; just before
  // that the user starts a load whose fill lasts well past it.
  site_.Script("/0-j.html", {{200, site::MakeListPageUtf8(3000, 5)}});
  Main().Get<ui::Timer>("时钟2").SetInterval(5);
  backend_.After(1400, [this] { EXPECT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(5)); });
  bool opened = false, loadBeneath = true;
  int rows = 0;
  When([] { return PlayerWnd() != nullptr; }, [&] {
    opened = true;
    loadBeneath = ListLoadRunning();
    rows = Grid().RowCount();
    PlayerWnd()->Destroy();
  });
  const long long end = backend_.Now() + 10000;
  while (!opened && backend_.Now() < end) rt().ProcessPendingEvents();
  ASSERT_TRUE(opened);
  EXPECT_FALSE(loadBeneath);
  EXPECT_EQ(rows, 3001);
  EXPECT_EQ(gBookTitle, Grid().Cell(5, 0));
}

class SearchTest : public ProgramTest {
 protected:
  void SetUp() override { LoadMain(); }
  void Search(const std::string& key) {
    ASSERT_TRUE(Main()["编辑框2"].UserType(key));
    ASSERT_TRUE(Main()["按钮2"].UserClick());
  }
};

TEST_F(SearchTest, EscapeSearchKey) {
  EXPECT_EQ(EscapeSearchKey("蜀山"), "%u8700%u5c71");
  EXPECT_EQ(EscapeSearchKey("Ab c+1/"), "ab%20c+1/");
  EXPECT_EQ(EscapeSearchKey("a'b\\c"), "a%27b%5cc");
  EXPECT_EQ(EscapeSearchKey("@*_+-./"), "@*_+-./");
  EXPECT_EQ(EscapeSearchKey(""), "");
}

TEST_F(SearchTest, AnExactTitleIsFoundInItsCategoryAndOpened) {
  bool opened = false;
  WhenIdle([&] {
    opened = PlayerWnd() != nullptr;
    EXPECT_EQ(gBookId, "Book/p0025");
    if (PlayerWnd()) PlayerWnd()->Destroy();
  });
  Search("蜀山");
  EXPECT_TRUE(opened);
  EXPECT_EQ(Requests().front(), "/Soclass.aspx?key=%u8700%u5c71");
  EXPECT_EQ(Main().Get<ui::ComboBox>("组合框1").CurrentIndex(), 7);
  EXPECT_EQ(gListPage, 2);
  EXPECT_EQ(Grid().CurrentRow(), 5);
  EXPECT_EQ(Main()["编辑框1"].Text(), "1");
  EXPECT_EQ(Record("当前页面"), "2");
  EXPECT_EQ(Record("小说位置"), "5");
  EXPECT_EQ(Record("类别"), "7");
  EXPECT_EQ(gSearchMatchTitle, "蜀山");
}

TEST_F(SearchTest, AKeyThatDiffersFromTheFirstTitleLeavesAnEmptyGridAndTheRestAlone) {
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(5));
  const std::string counter = Main()["标签3"].Text();
  Search("蜀山 ");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Main()["标签3"].Text(), counter);
  EXPECT_EQ(Main().Get<ui::ComboBox>("组合框1").CurrentIndex(), 5);
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(SearchTest, ASearchWithoutHitsDisablesThePagingButtons) {
  Search("没有这本书");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Main()["标签3"].Text(), "共0页  当前第1页");
  for (const char* name : {"按钮_首页", "按钮_尾页", "按钮_下一页", "按钮_上一页"})
    EXPECT_TRUE(Main()[name].Disabled()) << name;
  // They stay so: later loads switch only previous and next.
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(5));
  EXPECT_FALSE(Main()["按钮_下一页"].Disabled());
  EXPECT_TRUE(Main()["按钮_首页"].Disabled());
  EXPECT_TRUE(Main()["按钮_尾页"].Disabled());
}

TEST_F(SearchTest, ATitleBelowTheSeventhRowIsNotFound) {
  // Put the only hit on row 9 of a two-page category page 1.
  site_.Script("/Soclass.aspx?key=%u7532", {{200, Gbk(u8"<li>小说标题:甲</li><li>小说类别:二人转<span>"
                                                      u8"<li>发布时间:x</li><div class=\"left_play\"> <a href=\"B/1.Html\">"
                                                      u8">当前1页 >当前2页")}});
  std::string page = site::MakeListPageUtf8(10, 2);
  size_t at = 0;
  for (int i = 0; i < 9; ++i) at = page.find(u8"小说标题:", at) + 1;
  at += std::string(u8"小说标题:").size() - 1;
  page.replace(at, page.find("</li>", at) - at, u8"甲");
  site_.Script("/0-j.html", {{200, page}});
  Search("甲");
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_EQ(Main()["标签3"].Text(), "共2页  当前第1页");
  EXPECT_FALSE(Main()["按钮_下一页"].Disabled());
  EXPECT_TRUE(Main()["按钮_上一页"].Disabled());
  EXPECT_EQ(Requests().back(), "/1-j.html");
}

// A first hit with the key's title but without a category, a publish time or
// a link ends the search before it adds a row or changes the category.
TEST_F(SearchTest, AHitLackingACategoryTimeOrLinkEndsTheSearch) {
  const std::string title = u8"<li>小说标题:甲</li>";
  const std::string category = u8"<li>小说类别:二人转<span>";
  const std::string time = u8"<li>发布时间:x</li>";
  const std::string link = "<div class=\"left_play\"> <a href=\"B/1.Html\">";
  const std::string pages = u8">当前1页 >当前2页";
  const std::string cases[] = {title + time + link + pages, title + category + link + pages,
                               title + category + time + pages};
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(3));
  const std::string counter = Main()["标签3"].Text();
  for (const std::string& page : cases) {
    SCOPED_TRACE(page);
    site_.ClearLog();
    site_.Script("/Soclass.aspx?key=%u7532", {{200, Gbk(page)}});
    Search(Gbk(u8"甲"));
    EXPECT_EQ(Grid().RowCount(), 1);
    EXPECT_EQ(Main().Get<ui::ComboBox>("组合框1").CurrentIndex(), 3);
    EXPECT_EQ(Main()["标签3"].Text(), counter);
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(gSearchMatchTitle, "");
  }
}

// 搜书 clicked while a category page fills, the search ending without a
// list load of its own: the fill beneath stops instead of writing rows, a
// counter and buttons into the grid the search has reset.
TEST_F(SearchTest, ASearchThatEndsEarlyDuringAFillLeavesNoBlankRows) {
  struct Case {
    const char* key;
    const char* counter;  // 标签3 afterwards
    bool nextDisabled;
  };
  // The first title differs from the key: nothing else changes; no title at
  // all: the search's closing steps.
  const Case cases[] = {{"蜀山 ", "共  页   当前第  页", false}, {"没有这本书", "共0页  当前第1页", true}};
  site_.Script("/0-j.html", {{200, site::MakeListPageUtf8(40, 9)}});
  Main().Get<ui::ComboBox>("组合框1").SetCurrentIndex(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    bool searched = false;
    When([this] { return Grid().RowCount() >= 5; }, [&] {
      ASSERT_TRUE(Main()["编辑框2"].UserType(c.key));
      searched = Main()["按钮2"].UserClick();
    });
    ASSERT_TRUE(Main()["按钮1"].UserClick());
    ASSERT_TRUE(searched);
    EXPECT_EQ(Grid().RowCount(), 1);
    EXPECT_EQ(Main()["标签3"].Text(), c.counter);
    EXPECT_EQ(Main()["按钮_下一页"].Disabled(), c.nextDisabled);
    EXPECT_FALSE(Main()["标签2"].Visible());
    EXPECT_EQ(Main().Get<ui::Timer>("时钟1").Interval(), 0);
    EXPECT_FALSE(Main()["按钮1"].Disabled());
  }
}

// The page scan: which rows it compares, its bound, and its own page numbers.
enum class Meddle { None, PadTheHitsCell, LastPageDuringTheFirstFill };
struct ScanCase {
  const char* name;
  const char* keyUtf8;  // the search key and the hit's title
  int pageLinks[3];     // of category pages 1 to 3, ten books each
  int hitPage, hitRow;  // where the title stands
  Meddle meddle;
  bool opened;
  const char* neverRequested;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class SearchScanTest : public SearchTest, public testing::WithParamInterface<ScanCase> {
 protected:
  // A list page of ten books whose row `row` (0: none) holds `titleUtf8`.
  static std::string PageWith(int pageLinks, int row, const std::string& titleUtf8) {
    std::string page = site::MakeListPageUtf8(10, pageLinks);
    if (row == 0) return page;
    const std::string field = u8"小说标题:";
    size_t at = 0;
    for (int i = 0; i < row; ++i) at = page.find(field, at) + field.size();
    page.replace(at, page.find("</li>", at) - at, titleUtf8);
    return page;
  }
};

TEST_P(SearchScanTest, ThePageScan) {
  const ScanCase& c = GetParam();
  const std::string key = Gbk(c.keyUtf8);
  site_.Script("/Soclass.aspx?key=" + EscapeSearchKey(key),
               {{200, Gbk(std::string(u8"<li>小说标题:") + c.keyUtf8 + u8"</li><li>小说类别:二人转<span>"
                          u8"<li>发布时间:x</li><div class=\"left_play\"> <a href=\"B/1.Html\">"
                          u8">当前1页 >当前2页")}});
  for (int p = 1; p <= 3; ++p)
    site_.Script("/" + text::FromInt(p - 1) + "-j.html",
                 {{200, PageWith(c.pageLinks[p - 1], p == c.hitPage ? c.hitRow : 0, c.keyUtf8)}});
  if (c.meddle == Meddle::PadTheHitsCell) {
    When([&] { return Grid().Cell(c.hitRow, 0) == key; }, [&] { Grid().SetCell(c.hitRow, 0, " " + key + " "); });
  } else if (c.meddle == Meddle::LastPageDuringTheFirstFill) {
    ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(5));  // the count is known before the search
    When([this] { return ListLoadRunning() && Grid().RowCount() >= 3; },
         [this] { EXPECT_TRUE(Main()["按钮_尾页"].UserClick()); });
  }
  bool opened = false;
  WhenIdle([&] {
    opened = PlayerWnd() != nullptr;
    if (PlayerWnd()) PlayerWnd()->Destroy();
  });
  Search(key);
  EXPECT_EQ(opened, c.opened);
  if (c.opened) {
    EXPECT_EQ(Grid().CurrentRow(), c.hitRow);
    EXPECT_EQ(gListPage, c.hitPage);
    EXPECT_EQ(Record("小说位置"), text::FromInt(c.hitRow));
  }
  if (c.neverRequested) {
    const auto requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), c.neverRequested), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchScanTest,
    testing::Values(
        // Page 2 counts more pages than page 1 did: the bound stays page 1's.
        ScanCase{"TheBoundIsReadOnce", u8"甲", {2, 3, 3}, 3, 2, Meddle::None, false, "/2-j.html"},
        // A book titled as the header's first column is found in its row.
        ScanCase{"TheHeaderRowIsNoBook", u8"小说标题", {1, 1, 1}, 1, 3, Meddle::None, true, nullptr},
        ScanCase{"GridCellsAreTrimmed", u8"甲", {1, 1, 1}, 1, 3, Meddle::PadTheHitsCell, true, nullptr},
        // The user's last-page click during the scan's first fill does not
        // move the scan: its next page is still page 2.
        ScanCase{"TheScanTurnsFromItsOwnPage", u8"甲", {3, 3, 3}, 2, 4, Meddle::LastPageDuringTheFirstFill, true,
                 "/3-j.html"}),
    [](const testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

}  // namespace
