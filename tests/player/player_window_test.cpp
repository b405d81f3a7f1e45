// Opening a book, the player window, its chapter pages and chapter paging.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/net/net.h"
#include "platform/text/text.h"
#include "player/player.h"
#include "tests/support/program_fixture.h"

namespace {

using PlayerWindowTest = ProgramTest;

TEST_F(PlayerWindowTest, DoubleClickWithoutACurrentRowOnlyAsks) {
  LoadMain();
  backend_.AnswerBox(ui::kIdOk, "请选择要听的小说");
  OpenSelectedBook();
  EXPECT_EQ(backend_.Boxes().size(), 1u);
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_EQ(Record("小说名"), "<missing>");
}

TEST_F(PlayerWindowTest, OpeningABookRecordsItsPlaceAndListsItsFirstChapterPage) {
  LoadMain();
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(7));  // 武侠小说
  ASSERT_TRUE(Main()["按钮_下一页"].UserClick());
  const site::BookInfo* book = site::FindBookById("Book/p0025");  // 蜀山, 95 chapters, row 5 of page 2
  ASSERT_NE(book, nullptr);
  bool checked = false;
  WhenIdle([&] {
    ui::Window* player = PlayerWnd();
    ASSERT_NE(player, nullptr);
    // The record was complete before the window opened.
    EXPECT_EQ(Record("类别"), "7");
    EXPECT_EQ(Record("小说名"), "Book/p0025");
    EXPECT_EQ(Record("小说位置"), "5");
    EXPECT_EQ(Record("小说页数"), "0");
    EXPECT_EQ(Record("当前页面"), "2");
    EXPECT_EQ(Record("小说章节"), "0");
    EXPECT_EQ(player->Caption(), "【" + Grid().Cell(5, 0) + "】");
    auto& list = player->Get<ui::ListView>("超级列表框1");
    ASSERT_EQ(list.ItemCount(), 40);
    EXPECT_EQ(list.ItemText(0, 0), Gbk(book->titleUtf8) + "_第001集");
    EXPECT_EQ(list.ItemText(0, 1), "?id=p0025&n=1");
    EXPECT_EQ(list.ItemText(39, 1), "?id=p0025&n=40");
    EXPECT_EQ((*player)["标签2"].Text(), "共3页 第1页");
    EXPECT_TRUE((*player)["按钮__上一页"].Disabled());
    EXPECT_FALSE((*player)["按钮__下一页"].Disabled());
    EXPECT_FALSE((*player)["标签1"].Visible());
    EXPECT_FALSE(Main().Visible());  // hidden at the end of the first load
    EXPECT_EQ(gChapterLoadDone, 1);
    EXPECT_EQ(Requests().back(), "/Book/p0025.Html");
    // No keeps everything; Yes brings the main window back.
    backend_.AnswerBox(ui::kIdNo, "是否退出本窗口返回主页面？");
    EXPECT_FALSE(player->UserClose());
    EXPECT_EQ(list.ItemCount(), 40);
    backend_.AnswerBox(ui::kIdYes, "是否退出本窗口返回主页面？");
    EXPECT_TRUE(player->UserClose());
    checked = true;
  });
  ASSERT_TRUE(Grid().UserDoubleClick(5));
  EXPECT_TRUE(checked);
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_TRUE(Main().Visible());
  EXPECT_EQ(gBookTitle, Grid().Cell(5, 0));
  EXPECT_EQ(backend_.Boxes()[0].style, 0x44);
}

TEST_F(PlayerWindowTest, ClosedPlayerWindowsAreReleased) {
  LoadMain();
  const size_t base = rt().WindowObjects();
  size_t most = 0;
  for (int cycle = 0; cycle < 200; ++cycle) {
    OpenPlayer("Book/p0025", "蜀山", [&](ui::Window& w) {
      w.Get<ui::CheckBox>("选择框1").SetChecked(false);
      ASSERT_TRUE(w.Get<ui::ListView>("超级列表框1").UserDoubleClick(cycle % 40));
      most = std::max(most, rt().WindowObjects());
      backend_.AnswerBox(ui::kIdYes);
      ASSERT_TRUE(w.UserClose());
    });
    ASSERT_EQ(PlayerWnd(), nullptr);
  }
  // Only the open one: the one closed before it went when this one opened.
  EXPECT_LE(most, base + 1);
  EXPECT_LE(rt().WindowObjects(), base + 1);
}

class ChapterPageTest : public ProgramTest {
 protected:
  void WithBook(const std::string& id, const std::function<void(ui::Window&)>& body) {
    WithPlayer(id, " 测试书 ", body);
  }
  static ui::ListView& List(ui::Window& w) { return w.Get<ui::ListView>("超级列表框1"); }
};

TEST_F(ChapterPageTest, EverySecondPlayLinkIsTakenAndTitlesKeepTheirBlanks) {
  site_.Script("/Book/t1.Html",
               {{200, u8"<a title=\" 第一集 .mp3\">1</a> Play.Aspx?q=1' Play.Aspx?q=2' <a title=\"第二集.mp3\">2</a>"
                      u8"Play.Aspx?q=3' Play.Aspx?q=4' Play.Aspx?q=5' <a title=\"第三集.mp3\">3</a> <i>> 第1页</i>"}});
  WithBook("Book/t1", [](ui::Window& w) {
    ASSERT_EQ(List(w).ItemCount(), 3);
    EXPECT_EQ(List(w).ItemText(0, 0), " 第一集 ");
    EXPECT_EQ(List(w).ItemText(0, 1), "?q=2");
    EXPECT_EQ(List(w).ItemText(1, 1), "?q=4");
    EXPECT_EQ(List(w).ItemText(2, 1), "");  // a title past the last taken link
    EXPECT_EQ(gChapterPageCount, 1);
    EXPECT_TRUE(w["按钮__下一页"].Disabled());
    EXPECT_EQ(w.Caption(), "【 测试书 】");
  });
}

TEST_F(ChapterPageTest, AnEmptyPageGivesNoItemsAndACountOfZero) {
  WithBook("Book/none", [](ui::Window& w) {
    EXPECT_EQ(List(w).ItemCount(), 0);
    EXPECT_EQ(w["标签2"].Text(), "共0页 第1页");
    EXPECT_TRUE(w["按钮__上一页"].Disabled());
    EXPECT_TRUE(w["按钮__下一页"].Disabled());
  });
}

TEST_F(ChapterPageTest, APageOverTheSizeLimitIsAFailedRead) {
  const std::string page = site::ChapterPageUtf8("Book/p0025", 1);
  site_.Script("/Book/t1.Html", {{200, Padded(page, net::kMaxBodyBytes)}});
  site_.Script("/Book/t2.Html", {{200, Padded(page, net::kMaxBodyBytes + 1)}});
  WithBook("Book/t1", [](ui::Window& w) {
    EXPECT_EQ(List(w).ItemCount(), 40);
    EXPECT_EQ(w["标签2"].Text(), "共3页 第1页");
  });
  // As an empty page: nothing listed, nothing to page to.
  WithBook("Book/t2", [](ui::Window& w) {
    EXPECT_EQ(List(w).ItemCount(), 0);
    EXPECT_EQ(w["标签2"].Text(), "共0页 第1页");
    EXPECT_TRUE(w["按钮__下一页"].Disabled());
  });
}

TEST_F(ChapterPageTest, PagingButtonsMoveAndSaveTheChapterPage) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-1.Html");
    EXPECT_EQ(Record("小说页数"), "2");
    EXPECT_EQ(w["标签2"].Text(), "共3页 第2页");
    EXPECT_FALSE(w["按钮__上一页"].Disabled());

    ASSERT_TRUE(w["按钮__尾页"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-2.Html");
    EXPECT_EQ(Record("小说页数"), "2");  // the last-page button saves nothing
    EXPECT_EQ(List(w).ItemCount(), 15);
    EXPECT_TRUE(w["按钮__下一页"].Disabled());

    const size_t before = Requests().size();
    NextChapterPage();  // on the last page: nothing at all
    EXPECT_EQ(Requests().size(), before);

    ASSERT_TRUE(w["按钮__上一页"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-1.Html");
    EXPECT_EQ(Record("小说页数"), "2");
    ASSERT_TRUE(w["按钮__首页"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025.Html");
    EXPECT_EQ(Record("小说页数"), "1");
    PreviousChapterPage();  // on page 1: nothing at all
    EXPECT_EQ(Requests().back(), "/Book/p0025.Html");
    EXPECT_EQ(gChapterPage, 1);
  });
}

TEST_F(ChapterPageTest, GoToLoadsTypedPagesAndWarnsPastTheEnd) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    SetRecord("小说页数", "1");
    ASSERT_TRUE(w["编辑框1"].UserType("3"));
    ASSERT_TRUE(w["按钮__跳转"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-2.Html");
    EXPECT_EQ(Record("小说页数"), "1");  // going to a page saves nothing
    EXPECT_TRUE(backend_.Boxes().empty());

    backend_.AnswerBox(ui::kIdOk, "老兄你过了吧，看看有这么多页吗");
    ASSERT_TRUE(w["编辑框1"].UserType("5"));
    ASSERT_TRUE(w["按钮__跳转"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-4.Html");  // loaded first, then the message
    EXPECT_EQ(backend_.Boxes().size(), 1u);
    EXPECT_EQ(gChapterPageCount, 0);

    const size_t before = Requests().size();
    for (const char* typed : {"0", "-1", "x"}) {
      ASSERT_TRUE(w["编辑框1"].UserType(typed));
      ASSERT_TRUE(w["按钮__跳转"].UserClick());
    }
    EXPECT_EQ(Requests().size(), before);

    ASSERT_TRUE(w["编辑框1"].UserType("1"));
    ASSERT_TRUE(w["按钮__跳转"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025.Html");
    EXPECT_EQ(Record("小说页数"), "1");
  });
}

TEST_F(ChapterPageTest, ALoadThatMeetsTheQuitRequestDestroysTheWindowWithoutFetching) {
  LoadMain();
  gBookId = "Book/p0025";
  gQuitRequested = 1;
  rt().LoadModal(forms::PlayerForm());
  EXPECT_EQ(PlayerWnd(), nullptr);
  EXPECT_EQ(gChapterLoadDone, 1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(Main().Visible());
}

TEST_F(ChapterPageTest, ClosingThePlayerWindowDuringALoadStopsTheLoad) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    backend_.After(3, [&] {
      backend_.AnswerBox(ui::kIdYes);
      EXPECT_TRUE(w.UserClose());
    });
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    EXPECT_FALSE(w.Exists());
    EXPECT_TRUE(Main().Visible());  // shown by the close, not hidden again
    EXPECT_EQ(gChapterLoadDone, 1);
  });
}

// A fill is interrupted in its play-link pass or once items of the page are
// listed: each test below runs for both.
class ChapterFillTest : public ChapterPageTest, public testing::WithParamInterface<bool> {
 protected:
  // Whether the load of `page` is at the point of the fill this run is about.
  static bool InFill(ui::Window& w, int page = 2) {
    return gChapterPage == page && gChapterLoadDone == 0 &&
           (GetParam() ? List(w).ItemCount() >= 10 : List(w).ItemCount() == 0);
  }
  // 首页 clicked while the player window's first load fills page 1.
  void FirstPageDuringTheFirstFill() {
    When([] { return PlayerWnd() && InFill(*PlayerWnd(), 1); }, [] {
      ASSERT_TRUE((*PlayerWnd())["按钮__首页"].UserClick());
    });
  }
  static media::MediaPlayer& Control(ui::Window& w) { return w.Get<media::MediaPlayer>("播放器1"); }
  std::vector<std::string> Lookups() const {
    std::vector<std::string> found;
    for (const auto& r : Requests()) {
      if (r.rfind("/ylurl.aspx", 0) == 0) found.push_back(r);
    }
    return found;
  }
};

// 下一页 clicked again while the next page fills: only the last page asked
// for stays in the list, with its counter.
TEST_P(ChapterFillTest, APageRequestedDuringAFillReplacesItWithoutMixingItems) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    bool clicked = false;
    When([&] { return InFill(w); }, [&] { clicked = w["按钮__下一页"].UserClick(); });
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Requests().back(), "/Book/p0025-2.Html");
    ASSERT_EQ(List(w).ItemCount(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(List(w).ItemText(i, 1), "?id=p0025&n=" + text::FromInt(81 + i)) << i;
    EXPECT_EQ(w["标签2"].Text(), "共3页 第3页");
    EXPECT_TRUE(w["按钮__下一页"].Disabled());
    EXPECT_FALSE(w["按钮__上一页"].Disabled());
    EXPECT_FALSE(w["标签1"].Visible());
    EXPECT_EQ(w.Get<ui::Timer>("时钟1").Interval(), 0);
    EXPECT_FALSE(Main().Visible());
    EXPECT_EQ(gChapterLoadDone, 1);
    EXPECT_EQ(Record("小说页数"), "3");
  });
}

// The quit request is met after each play link and each item, not only
// before the fetch.
TEST_P(ChapterFillTest, AQuitRequestMetDuringAFillDestroysTheWindow) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    When([&] { return InFill(w); }, [] { gQuitRequested = 1; });
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    EXPECT_FALSE(w.Exists());
    EXPECT_EQ(gChapterLoadDone, 1);
    EXPECT_LT(List(w).ItemCount(), 40);
    EXPECT_TRUE(Main().Visible());  // a quit exit does not hide it again
  });
}

// A book opened from the grid with 继续上次播放 ticked plays its first chapter
// at once, even when a click on 首页 replaced the list of its first load.
TEST_P(ChapterFillTest, ABookOpenedToPlayStillPlaysWhenItsFirstFillIsReplaced) {
  LoadMain();
  ASSERT_TRUE(Main().Get<ui::CheckBox>("选择框1").UserClick());
  ASSERT_EQ(Record("续播"), "真");
  ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(7));  // 武侠小说
  ASSERT_TRUE(Main()["按钮_下一页"].UserClick());
  FirstPageDuringTheFirstFill();
  bool checked = false;
  WhenIdle([&] {
    ui::Window& w = *PlayerWnd();
    EXPECT_EQ(gBookId, "Book/p0025");
    EXPECT_EQ(Record("小说页数"), "1");  // saved by the click
    EXPECT_EQ(w["标签2"].Text(), "共3页 第1页");
    EXPECT_EQ(List(w).ItemCount(), 40);
    EXPECT_EQ(List(w).CurrentItem(), 0);
    const std::vector<std::string> lookups = Lookups();
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.front(), "/ylurl.aspx?id=p0025&n=1");
    EXPECT_EQ(gChapterIndex, 0);
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 40);
    EXPECT_EQ(Control(w).Url(), site_.Root() + "audio/p0025-1.wav");
    EXPECT_FALSE(Main().Visible());
    EXPECT_EQ(gChapterLoadDone, 1);
    checked = true;
    w.Destroy();
  });
  ASSERT_TRUE(Grid().UserDoubleClick(5));
  EXPECT_TRUE(checked);
}

// The resume at start goes through the same first load: a click on 首页
// during it leaves page 1 saved, and the saved chapter of that page plays.
TEST_P(ChapterFillTest, TheResumeAtStartStillPlaysWhenItsFirstFillIsReplaced) {
  SetRecord("续播", "真");
  SetRecord("类别", "7");
  SetRecord("当前页面", "2");
  SetRecord("小说位置", "5");  // 蜀山
  SetRecord("小说页数", "3");
  SetRecord("小说章节", "5");
  FirstPageDuringTheFirstFill();
  bool checked = false;
  backend_.At(6000, [&] {
    ui::Window* player = PlayerWnd();
    ASSERT_NE(player, nullptr);
    ui::Window& w = *player;
    EXPECT_EQ(Record("小说页数"), "1");
    EXPECT_EQ(w["编辑框1"].Text(), "1");
    EXPECT_EQ(w["标签2"].Text(), "共3页 第1页");
    EXPECT_EQ(List(w).CurrentItem(), 5);
    const std::vector<std::string> lookups = Lookups();
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(lookups.front(), "/ylurl.aspx?id=p0025&n=6");
    EXPECT_EQ(gChapterIndex, 5);
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 35);
    checked = true;
    backend_.AnswerBox(ui::kIdYes);
    EXPECT_TRUE(w.UserClose());
    EXPECT_TRUE(MainWnd().UserClose());
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(PlayLinksOrItems, ChapterFillTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InTheItems" : "InThePlayLinks");
                         });

TEST_F(ChapterPageTest, ChapterPageAddressesAndCounter) {
  EXPECT_EQ(PlayerPageCounterText(12, 3), "共12页 第3页");
  LoadMain();
  gBookId = "Book/p0025";
  gChapterPageCount = 0;
  gChapterPage = 1;
  WhenIdle([this] {
    gChapterPageCount = 0;
    LastChapterPage();
    EXPECT_EQ(Requests().back(), "/Book/p0025--1.Html");
    gChapterPageCount = 1;
    LastChapterPage();
    EXPECT_EQ(Requests().back(), "/Book/p0025.Html");
    PlayerWnd()->Destroy();
  });
  rt().LoadModal(forms::PlayerForm());
}

}  // namespace
