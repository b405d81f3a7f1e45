// The five paging buttons of the main window.
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "platform/text/text.h"
#include "tests/support/program_fixture.h"

namespace {

class ListPagingTest : public ProgramTest {
 protected:
  void SetUp() override { LoadMain(); }
  // Asserts inside helpers abort only the helper, so callers continue after a failed pick or
  // typing.
  void Pick(int index) { ASSERT_TRUE(Main().Get<ui::ComboBox>("组合框1").UserPick(index)); }
  bool Click(const char* name) { return Main()[name].UserClick(); }
  std::string Box() { return Main()["编辑框1"].Text(); }
  void Type(const std::string& text) { ASSERT_TRUE(Main()["编辑框1"].UserType(text)); }
  // Returns the first category letter with at least atLeast pages, or 0 when none has, which the
  // callers assert against.
  static char LetterWithPages(int atLeast) {
    for (int i = 0; i < site::kCategoryCount; ++i)
      if (site::CategoryPages(site::CategoryLetter(i)) >= atLeast) return site::CategoryLetter(i);
    return 0;
  }
  static int IndexOf(char letter) { return site::CategoryIndex(letter); }
};

TEST_F(ListPagingTest, NextAndPreviousMoveOnePageAndOnlyPreviousWritesTheBox) {
  // Next leaves the box at "1" even on page 3, while each Previous writes the new page number.
  // Page 2 loads index 1 and page 1 loads index 0.
  Pick(5);
  ASSERT_TRUE(Click("按钮_下一页"));
  EXPECT_EQ(Requests().back(), "/1-j.html");
  EXPECT_EQ(gListPage, 2);
  EXPECT_EQ(Box(), "1");
  EXPECT_FALSE(Main()["按钮_上一页"].Disabled());
  ASSERT_TRUE(Click("按钮_下一页"));
  EXPECT_EQ(Box(), "1");
  ASSERT_TRUE(Click("按钮_上一页"));
  EXPECT_EQ(Requests().back(), "/1-j.html");
  EXPECT_EQ(Box(), "2");
  ASSERT_TRUE(Click("按钮_上一页"));
  EXPECT_EQ(Requests().back(), "/0-j.html");
  EXPECT_EQ(Box(), "1");
  EXPECT_TRUE(Main()["按钮_上一页"].Disabled());
}

TEST_F(ListPagingTest, LastLoadsTheCountAndFirstWritesOne) {
  // The last-page request uses index pages minus 1. The box keeps the typed "2" while First writes
  // "1".
  const char letter = LetterWithPages(5);
  ASSERT_NE(letter, 0);
  const int pages = site::CategoryPages(letter);
  Pick(IndexOf(letter));
  Type("2");
  ASSERT_TRUE(Click("按钮_尾页"));
  EXPECT_EQ(Requests().back(), "/" + text::FromInt(pages - 1) + "-" + letter + ".html");
  EXPECT_EQ(Box(), "2");
  EXPECT_TRUE(Main()["按钮_下一页"].Disabled());
  ASSERT_TRUE(Click("按钮_首页"));
  EXPECT_EQ(Requests().back(), std::string("/0-") + letter + ".html");
  EXPECT_EQ(Box(), "1");
}

TEST_F(ListPagingTest, BeforeAnyLoadTheButtonsUsePageOneCountZeroAndNoLetter) {
  // With count 0 and no letter, Last requests index minus 1 with an empty letter and leaves
  // gListPage at 0.
  ASSERT_TRUE(Click("按钮_尾页"));
  EXPECT_EQ(Requests().back(), "/-1-.html");
  EXPECT_EQ(gListPage, 0);
}

TEST_F(ListPagingTest, GoToLoadsPagesWithinTheCountAndWarnsBeyondIt) {
  const char letter = LetterWithPages(5);
  const int pages = site::CategoryPages(letter);
  Pick(IndexOf(letter));
  const size_t before = Requests().size();

  Type("3");
  ASSERT_TRUE(Click("按钮_转到"));
  EXPECT_EQ(Requests().back(), std::string("/2-") + letter + ".html");
  EXPECT_EQ(Box(), "3");
  EXPECT_TRUE(backend_.Boxes().empty());

  // One past the count shows the queued warning box and loads nothing, and gListPage stays at the
  // 3 loaded before.
  Type(text::FromInt(pages + 1));
  backend_.AnswerBox(ui::kIdOk);
  ASSERT_TRUE(Click("按钮_转到"));
  EXPECT_EQ(Requests().size(), before + 1);  // nothing loaded
  ASSERT_EQ(backend_.Boxes().size(), 1u);
  EXPECT_EQ(backend_.Boxes()[0].text, "兄弟你看清楚了，有这么多页吗");
  EXPECT_EQ(backend_.Boxes()[0].title, "提示");
  EXPECT_EQ(backend_.Boxes()[0].style, 0);
  EXPECT_EQ(gListPage, 3);

  // Numbers that name no page: nothing happens at all.
  for (const char* typed : {"0", "-2", "abc", ""}) {
    Type(typed);
    ASSERT_TRUE(Click("按钮_转到"));
  }
  EXPECT_EQ(Requests().size(), before + 1);
  EXPECT_EQ(backend_.Boxes().size(), 1u);
}

TEST_F(ListPagingTest, GoToWarnsAfterTheLoadWhenThePageReportsFewerPages) {
  const char letter = LetterWithPages(5);
  Pick(IndexOf(letter));
  // The page loaded for 5 reports only 4 pages, so the count drops to 4 and the warning box
  // follows the load.
  site_.Script(std::string("/4-") + letter + ".html", {{200, site::MakeListPageUtf8(5, 4)}});
  Type("5");
  backend_.AnswerBox(ui::kIdOk, "兄弟你看清楚了");
  ASSERT_TRUE(Click("按钮_转到"));
  EXPECT_EQ(Requests().back(), std::string("/4-") + letter + ".html");
  EXPECT_EQ(gListPageCount, 4);
  EXPECT_EQ(backend_.Boxes().size(), 1u);
}

TEST_F(ListPagingTest, GoToBeforeAnyLoadWarnsAndLoadsNothing) {
  // Before any load the count is 0, so even page 1 is beyond it: the box is shown and no request
  // is made.
  Type("1");
  backend_.AnswerBox(ui::kIdOk, "兄弟你看清楚了");
  ASSERT_TRUE(Click("按钮_转到"));
  EXPECT_TRUE(Requests().empty());
}

TEST_F(ListPagingTest, AfterAFailedLoadTheNextClickGoesOnFromTheFailedPage) {
  Pick(5);
  // The 404 fails page 2, but gListPage has already moved to 2, so the next click asks for index
  // 2, which is page 3.
  site_.Script("/1-j.html", {{404, ""}});
  ASSERT_TRUE(Click("按钮_下一页"));
  EXPECT_EQ(Main()["标签1"].Text(), "读取网页数据错误");
  EXPECT_EQ(Main()["标签3"].Text().find("当前第1页") != std::string::npos, true);
  ASSERT_TRUE(Click("按钮_下一页"));  // still enabled from page 1
  EXPECT_EQ(Requests().back(), "/2-j.html");
  EXPECT_EQ(gListPage, 3);
}

}  // namespace
