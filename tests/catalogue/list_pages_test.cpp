// Category list pages and categories, against the stand-in site on loopback.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "platform/net/net.h"
#include "platform/text/text.h"
#include "tests/support/program_fixture.h"

namespace {

// The first and fifth frames of the status animation. The literals are GBK, two bytes per
// character, which is why each frame is 34 bytes.
const char* kFrame1 = "正在读取服务器信息请稍等■□□□□";
const char* kFrame5 = "正在读取服务器信息请稍等□□□□■";

// Linear search of the site's catalogue. It throws when no book matches, so a wrong letter, page
// or row fails the test instead of comparing against nothing.
const site::BookInfo& BookAt(char letter, int page, int row) {
  for (const auto& b : site::Books())
    if (b.letter == letter && b.listPage == page && b.row == row) return b;
  throw std::runtime_error("no such book in the stand-in catalogue");
}

class ListPagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    LoadMain();
    // The baseline makes Waited count only pauses after setup, such as the 5000 ms before a second
    // read.
    waitedAtStart_ = backend_.WaitedMs();  // the fade-in waits too
  }
  long long Waited() const { return backend_.WaitedMs() - waitedAtStart_; }
  long long waitedAtStart_ = 0;
  ui::ComboBox& Combo() { return Main().Get<ui::ComboBox>("组合框1"); }
  // Counts exact matches of the request path; a first read that was refused shows up as 2.
  int RequestsFor(const std::string& target) {
    int n = 0;
    for (const auto& r : Requests()) n += r == target;
    return n;
  }
};

// Pick 5 maps to letter j and page 1 to address index 0. Row 0 of the grid is the header, and
// cells are GBK, hence Gbk() on the expected text. Since there are at least 3 pages, only Previous
// is disabled. With no retry, Waited stays 0.
TEST_F(ListPagesTest, PickingACategoryLoadsItsFirstPageIntoTheGrid) {
  ASSERT_TRUE(Combo().UserPick(5));  // 二人转
  EXPECT_EQ(gCategoryLetter, "j");
  EXPECT_EQ(Requests(), std::vector<std::string>{"/0-j.html"});
  EXPECT_EQ(Record("类别"), "5");
  EXPECT_EQ(Main()["编辑框1"].Text(), "1");

  ASSERT_EQ(Grid().RowCount(), site::kBooksPerListPage + 1);
  for (int row = 1; row <= site::kBooksPerListPage; ++row) {
    const site::BookInfo& book = BookAt('j', 1, row);
    EXPECT_EQ(Grid().Cell(row, 0), Gbk(book.titleUtf8));
    EXPECT_EQ(Grid().Cell(row, 1), Gbk(book.categoryUtf8));
    EXPECT_EQ(Grid().Cell(row, 2), "");
    EXPECT_FALSE(Grid().Cell(row, 3).empty());
    EXPECT_EQ(Grid().Cell(row, 4), book.id);
  }
  const int pages = site::CategoryPages('j');
  ASSERT_GE(pages, 3);
  EXPECT_EQ(gListPageCount, pages);
  EXPECT_EQ(Main()["标签3"].Text(), "共" + text::FromInt(pages) + "页  当前第1页");
  EXPECT_TRUE(Main()["按钮_上一页"].Disabled());
  EXPECT_FALSE(Main()["按钮_下一页"].Disabled());
  EXPECT_FALSE(Main()["标签2"].Visible());
  EXPECT_EQ(Main().Get<ui::Timer>("时钟1").Interval(), 0);
  EXPECT_FALSE(Main()["按钮1"].Disabled());
  EXPECT_EQ(Waited(), 0);
}

TEST_F(ListPagesTest, LoadButtonLoadsTheShownCategoryAndRecordsNothing) {
  // Index 8 is set without a user pick, so the Load button reads the combo as it stands and
  // nothing is recorded.
  Combo().SetCurrentIndex(8);  // 历史评书
  ASSERT_TRUE(Main()["按钮1"].UserClick());
  EXPECT_EQ(Requests(), std::vector<std::string>{"/0-a.html"});
  EXPECT_EQ(Record("类别"), "<missing>");
  // A combo text that names no category keeps the letter matched last.
  Combo().SetCurrentIndex(-1);
  ASSERT_TRUE(Main()["按钮1"].UserClick());
  EXPECT_EQ(Requests().back(), "/0-a.html");
}

TEST_F(ListPagesTest, ShortFirstTextIsRefusedAndTheSecondReadFollowsFiveSecondsLater) {
  // 49 bytes is one under the 50 accepted below, so the first read is refused. The second body is
  // already GBK and is taken as is: 7 books plus the header give 8 rows, and the page count is 2.
  const std::string good = site::MakeListPageUtf8(7, 2);
  // The second read converts nothing: a site that answers in GBK then is read.
  site_.Script("/0-w.html", {{200, std::string(49, 'x')}, {200, Gbk(good)}});
  ASSERT_TRUE(Combo().UserPick(0));
  EXPECT_EQ(RequestsFor("/0-w.html"), 2);
  EXPECT_EQ(Waited(), 5000);
  // The second read takes the body as it came: rows and count come from it.
  EXPECT_EQ(Grid().RowCount(), 8);
  EXPECT_EQ(gListPageCount, 2);
  EXPECT_EQ(Main()["标签1"].Text(), "听物分类：");
}

// With no books and a count of 0, only the header row remains. Both paging buttons end up disabled
// at page 1.
TEST_F(ListPagesTest, FiftyBytesWithoutTheMarkerAreAcceptedAtOnce) {
  site_.Script("/0-d.html", {{200, std::string(50, 'x')}});
  ASSERT_TRUE(Combo().UserPick(1));
  EXPECT_EQ(RequestsFor("/0-d.html"), 1);
  EXPECT_EQ(Waited(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(Main()["标签3"].Text(), "共0页  当前第1页");
  EXPECT_TRUE(Main()["按钮_上一页"].Disabled());
  EXPECT_TRUE(Main()["按钮_下一页"].Disabled());
}

// Loading j first gives a count and counter to compare against. The page that reports page 0 is
// refused on both reads, which clears the grid to its header but keeps j's count and counter.
TEST_F(ListPagesTest, APageRefusedTwiceShowsTheErrorAndKeepsTheLastCounter) {
  ASSERT_TRUE(Combo().UserPick(5));
  const std::string counter = Main()["标签3"].Text();
  const int count = gListPageCount;
  const std::string empty = site::ListPageUtf8('h', 1);  // the site's "当前[0]页" page
  site_.Script("/0-h.html", {{200, empty}, {200, Gbk(empty)}});
  ASSERT_TRUE(Combo().UserPick(15));
  EXPECT_EQ(RequestsFor("/0-h.html"), 2);
  EXPECT_EQ(Waited(), 5000);
  EXPECT_EQ(Main()["标签1"].Text(), "读取网页数据错误");
  EXPECT_FALSE(Main()["标签2"].Visible());
  EXPECT_EQ(Main().Get<ui::Timer>("时钟1").Interval(), 0);
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(gListPageCount, count);
  EXPECT_EQ(Main()["标签3"].Text(), counter);
  EXPECT_EQ(gListPage, 1);
  EXPECT_FALSE(Main()["按钮1"].Disabled());
  EXPECT_EQ(Record("类别"), "15");  // written after a failed load too
}

// A body of exactly kMaxBodyBytes is read. One byte more fails both reads, which costs the 5000 ms
// pause and leaves the count of 4 from the first load.
TEST_F(ListPagesTest, APageOverTheSizeLimitIsAFailedRead) {
  const std::string page = site::MakeListPageUtf8(3, 4);
  site_.Script("/0-w.html", {{200, Padded(page, net::kMaxBodyBytes)}});
  ASSERT_TRUE(Combo().UserPick(0));
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(gListPageCount, 4);

  // Both reads fail as a site that does not answer would.
  site_.Script("/0-d.html", {{200, Padded(page, net::kMaxBodyBytes + 1)}});
  ASSERT_TRUE(Combo().UserPick(1));
  EXPECT_EQ(RequestsFor("/0-d.html"), 2);
  EXPECT_EQ(Waited(), 5000);
  EXPECT_EQ(Main()["标签1"].Text(), "读取网页数据错误");
  EXPECT_EQ(Grid().RowCount(), 1);
  EXPECT_EQ(gListPageCount, 4);
}

// Title and category are trimmed, but the date and the address cell keep their spaces. The address
// keeps the text before .Html. The page count of 1 comes from the trailing page link.
TEST_F(ListPagesTest, TitlesAndCategoriesAreTrimmedAndMissingFieldsStayEmpty) {
  const std::string page =
      u8"<ul><li>小说标题:  甲书 </li><li>小说类别: 武侠小说 <span>|</span></li>"
      "<li>发布时间: 2009-1-1 </li>"
      "<div class=\"left_play\"> <a href=\" Book/x1 .Html\">x</a></div></ul>\n"
      u8"<ul><li>小说标题:乙书</li><li>发布时间:2010-2-2</li></ul>\n"
      u8"<ul><li>小说标题:丙书</li></ul> <a>第1页</a>";
  site_.Script("/0-w.html", {{200, page}});
  ASSERT_TRUE(Combo().UserPick(0));
  ASSERT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().Cell(1, 0), "甲书");
  EXPECT_EQ(Grid().Cell(1, 1), "武侠小说");
  EXPECT_EQ(Grid().Cell(1, 3), " 2009-1-1 ");
  EXPECT_EQ(Grid().Cell(1, 4), " Book/x1 ");
  EXPECT_EQ(Grid().Cell(2, 0), "乙书");
  EXPECT_EQ(Grid().Cell(2, 1), "");  // the page gives one category for three titles
  EXPECT_EQ(Grid().Cell(2, 3), "2010-2-2");
  EXPECT_EQ(Grid().Cell(3, 3), "");
  EXPECT_EQ(Grid().Cell(3, 4), "");
  EXPECT_EQ(gListPageCount, 1);
}

TEST_F(ListPagesTest, EmptyFirstTextThenAcceptedSecondRead) {
  // A 500 status with an empty body counts as an empty first text, so the GBK second read is used.
  site_.Script("/0-w.html", {{500, ""}, {200, Gbk(site::MakeListPageUtf8(3, 4))}});
  ASSERT_TRUE(Combo().UserPick(0));
  EXPECT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(gListPageCount, 4);
}

TEST_F(ListPagesTest, StatusTextAnimatesDuringALongFillAndHidesAfterwards) {
  // 400 books make the fill long enough for the callback at 150 ms to see the label visible and
  // already moved past frame 1.
  site_.Script("/0-w.html", {{200, site::MakeListPageUtf8(400, 3)}});
  std::vector<std::string> seen;
  backend_.After(150, [&] {
    seen.push_back(Main()["标签2"].Text());
    EXPECT_TRUE(Main()["标签2"].Visible());
  });
  ASSERT_TRUE(Combo().UserPick(0));
  EXPECT_EQ(Grid().RowCount(), 401);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], kFrame1);
  EXPECT_NE(Main()["标签2"].Text(), kFrame1);
  EXPECT_FALSE(Main()["标签2"].Visible());
}

TEST_F(ListPagesTest, StatusFramesCycleAndOtherCaptionsStay) {
  // The filled square moves one place right and wraps from frame 5 to frame 1; text of any other
  // form is returned unchanged.
  EXPECT_EQ(NextStatusFrame(kFrame1), "正在读取服务器信息请稍等□■□□□");
  EXPECT_EQ(NextStatusFrame(kFrame5), kFrame1);
  EXPECT_EQ(NextStatusFrame("正在读取列表，请稍候"), "正在读取列表，请稍候");
  EXPECT_EQ(std::string(kFrame1).size(), 34u);
  Main()["标签2"].SetText(kFrame5);
  AnimateStatusText();
  EXPECT_EQ(Main()["标签2"].Text(), kFrame1);
}

TEST_F(ListPagesTest, PagingButtonRule) {
  // nextBefore sets Next's disabled state before the rule runs. The cases show that a page beyond
  // a count above 1 leaves Next as it was: 7 of 5 keeps both true and false. Counts 0 and 1
  // disable Next at any page. Previous is disabled only on page 1.
  struct Case {
    int count, page;
    bool nextBefore;  // disabled before
    bool nextDisabled, previousDisabled;
  };
  const Case cases[] = {
      {1, 1, false, true, true},  {0, 1, false, true, true},   {1, 2, false, true, false},
      {0, 2, false, true, false}, {5, 1, true, false, true},   {5, 3, true, false, false},
      {5, 5, false, true, false}, {5, 7, true, true, false},   {5, 7, false, false, false},
  };
  ui::Control& prev = Main()["按钮_上一页"];
  ui::Control& next = Main()["按钮_下一页"];
  for (const Case& c : cases) {
    next.SetDisabled(c.nextBefore);
    ApplyPagingButtonRule(c.page, c.count, prev, next);
    EXPECT_EQ(next.Disabled(), c.nextDisabled) << c.count << "/" << c.page;
    EXPECT_EQ(prev.Disabled(), c.previousDisabled) << c.count << "/" << c.page;
  }
  EXPECT_EQ(MainPageCounterText(12, 3), "共12页  当前第3页");
}

TEST_F(ListPagesTest, APageRequestedDuringAFillReplacesItWithoutMixingRows) {
  ASSERT_TRUE(Combo().UserPick(5));
  // While page 1 fills again, the user asks for the next page.
  bool clicked = false;
  // After 5 ms the refill of page 1 is still running. Next is still enabled, and the page-2 load
  // replaces the fill, so every row must come from page 2.
  backend_.After(5, [&] { clicked = Main()["按钮_下一页"].UserClick(); });
  ASSERT_TRUE(Main()["按钮_首页"].UserClick());
  ASSERT_TRUE(clicked);
  EXPECT_EQ(Requests().back(), "/1-j.html");
  ASSERT_EQ(Grid().RowCount(), site::kBooksPerListPage + 1);
  for (int row = 1; row <= site::kBooksPerListPage; ++row)
    EXPECT_EQ(Grid().Cell(row, 4), BookAt('j', 2, row).id) << row;
  EXPECT_EQ(gListPage, 2);
  EXPECT_EQ(Main()["标签3"].Text(), "共" + text::FromInt(gListPageCount) + "页  当前第2页");
  EXPECT_FALSE(Main()["标签2"].Visible());
}

TEST_F(ListPagesTest, CategoryTableMatchesTheComboBox) {
  // The table order must equal the combo order and the site's letter mapping. Any text that is not
  // an exact name, including padded ones, falls back to index 0.
  const auto& table = CategoryTable();
  ASSERT_EQ(table.size(), 18u);
  EXPECT_EQ(Combo().Items().size(), 18u);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(Combo().Items()[i], table[i].name);
    EXPECT_EQ(site::CategoryLetter(static_cast<int>(i)), table[i].letter[0]);
  }
  EXPECT_EQ(CategoryIndexOf("玄幻小说"), 0);
  EXPECT_EQ(CategoryIndexOf("二人转"), 5);
  EXPECT_EQ(CategoryIndexOf("人文社科"), 17);
  for (const char* other : {"", " 二人转", "二人转 ", "相声"}) EXPECT_EQ(CategoryIndexOf(other), 0) << other;
}

TEST_F(ListPagesTest, ComboIndexIsRecordedAsPicked) {
  // The picked index is written on every pick, including 0.
  ASSERT_TRUE(Combo().UserPick(17));
  EXPECT_EQ(Record("类别"), "17");
  ASSERT_TRUE(Combo().UserPick(0));
  EXPECT_EQ(Record("类别"), "0");
}

}  // namespace
