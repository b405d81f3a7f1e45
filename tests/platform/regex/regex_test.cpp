// Built with -fexec-charset=GB18030: the Chinese literals below are GBK bytes.
#include "platform/regex/rx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::vector<size_t> Begins(const std::vector<rx::Match>& matches) {
  std::vector<size_t> out;
  for (const auto& m : matches) out.push_back(m.begin);
  return out;
}

std::vector<std::string> Groups(const std::vector<rx::Match>& matches) {
  std::vector<std::string> out;
  for (const auto& m : matches) out.push_back(m.group1);
  return out;
}

TEST(RegexTest, GbkTrailBytesInThePatternAreNotMetacharacters) {
  ASSERT_EQ(std::string("區"), "\x85\x5E");  // trail byte '^'
  ASSERT_EQ(std::string("億"), "\x83\x7C");  // trail byte '|'

  const auto area = rx::FindAll(rx::Compile("區"), "地區");
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0].begin, 2u);
  EXPECT_EQ(area[0].end, 4u);

  const auto yi = rx::FindAll(rx::Compile("億元"), "a|b元十億元");
  ASSERT_EQ(yi.size(), 1u);
  EXPECT_EQ(yi[0].begin, 7u);
  EXPECT_EQ(yi[0].end, 11u);

  EXPECT_TRUE(rx::FindAll(rx::Compile("億"), "|").empty());
}

TEST(RegexTest, NoMatchStartsOrEndsInsideADoubleByteCharacter) {
  ASSERT_EQ(std::string("题"), "\xCC\xE2");
  ASSERT_EQ(std::string("仗夂"), "\xD5\xCC\xE2\xBA");
  EXPECT_TRUE(rx::FindAll(rx::Compile("题"), "仗夂").empty());
  EXPECT_EQ(Begins(rx::FindAll(rx::Compile("题"), "仗夂题")), (std::vector<size_t>{4}));

  // An empty match moves on by one character, not one byte.
  EXPECT_EQ(Begins(rx::FindAll(rx::Compile("x*"), "中a")), (std::vector<size_t>{0, 2, 3}));
  // '.' takes a whole character: ASCII, two-byte, four-byte (BMP and beyond).
  ASSERT_EQ(std::string("•"), "\x81\x36\xA6\x31");
  EXPECT_EQ(Begins(rx::FindAll(rx::Compile("."), "a中•😀b")), (std::vector<size_t>{0, 1, 3, 7, 11}));
  // The digits inside a four-byte sequence are not digits of the text.
  EXPECT_TRUE(rx::FindAll(rx::Compile("\\d"), "•😀").empty());
}

TEST(RegexTest, OffsetsStayExactOverLongRunsOfWideCharacters) {
  // Four source bytes per three UTF-8 bytes, and one source byte per three.
  for (const std::string& unit : {"•"s, "\xFF"s, "中"s}) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += unit;
    const auto m = rx::FindAll(rx::Compile("(x)"), text + "x" + text + "x");
    ASSERT_EQ(m.size(), 2u) << unit;
    EXPECT_EQ(m[0].begin, 5000 * unit.size());
    EXPECT_EQ(m[1].begin, 10000 * unit.size() + 1);
    EXPECT_EQ(m[1].end, 10000 * unit.size() + 2);
    EXPECT_EQ(m[1].group1, "x");
  }
}

// Characters GBK lacks come from the page fetch as four-byte GB18030 sequences
// that decode to two UTF-8 bytes: twice as many source bytes as UTF-8 bytes.
TEST(RegexTest, OffsetsStayExactOverRunsOfFourByteCharactersThatDecodeShort) {
  ASSERT_EQ(std::string("א").size(), 4u);
  std::string hebrew;
  for (int i = 0; i < 119; ++i) hebrew += "א";
  const std::string page = "<li>小说标题:" + hebrew + "</li>";
  const auto titles = rx::FindAll(rx::Compile("<li>小说标题:(.*?)</li>"), page);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].group1.size(), 476u);
  EXPECT_TRUE(titles[0].group1 == hebrew);
  EXPECT_EQ(titles[0].end, page.size());

  // One match per character, each exactly four bytes, in every position.
  for (const std::string& lead : {""s, "a"s, "中"s, "abc"s}) {
    const auto each = rx::FindAll(rx::Compile("."), lead + hebrew + hebrew);
    ASSERT_EQ(each.size(), 238u + (lead == "abc" ? 3 : lead.empty() ? 0 : 1)) << lead;
    size_t at = 0;
    for (const auto& m : each) {
      ASSERT_EQ(m.begin, at) << lead;
      ASSERT_GT(m.end, m.begin) << lead;
      at = m.end;
    }
    EXPECT_EQ(at, lead.size() + 2 * hebrew.size()) << lead;
  }
}

TEST(RegexTest, LazyGroupsOverOnePreparedPage) {
  const std::string page =
      "<ul><li><a href=\"/book/1.html\">三体</a></li>\n"
      "<li><a href=\"/book/區2.html\">活着</a></li></ul>";
  const rx::Subject subject(page);

  const auto links = rx::FindAll(rx::Compile("<a href=\"(.*?)\">"), subject);
  EXPECT_EQ(Groups(links), (std::vector<std::string>{"/book/1.html", "/book/區2.html"}));
  const auto titles = rx::FindAll(rx::Compile("\">(.*?)</a>"), subject);
  EXPECT_EQ(Groups(titles), (std::vector<std::string>{"三体", "活着"}));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(page.substr(titles[1].begin, titles[1].end - titles[1].begin), "\">活着</a>");

  // '.' stops at a newline, so a lazy span cannot reach across lines.
  EXPECT_TRUE(rx::FindAll(rx::Compile("</a>(.*?)區"), subject).empty());
}

TEST(RegexTest, LazySpanOverALongText) {
  std::string inner;
  for (int i = 0; i < 50000; ++i) inner += "中";
  const auto m = rx::FindAll(rx::Compile("<b>(.*?)</b>"), "<b>" + inner + "</b><b>x</b>");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].group1, inner);
  EXPECT_EQ(m[1].group1, "x");
}

TEST(RegexTest, CaseSensitivityIsTheOneOption) {
  EXPECT_EQ(rx::FindAll(rx::Compile("abc"), "ABC abc").size(), 1u);
  EXPECT_EQ(rx::FindAll(rx::Compile("abc", true), "ABC abc").size(), 1u);
  EXPECT_EQ(rx::FindAll(rx::Compile("abc", false), "ABC abc").size(), 2u);
  EXPECT_EQ(rx::FindAll(rx::Compile("<TD>(.*?)</td>", false), "<td>中</TD>")[0].group1, "中");
}

TEST(RegexTest, GroupOneTakesPartOrNot) {
  const auto optional = rx::FindAll(rx::Compile("(a)?b"), "b ab");
  ASSERT_EQ(optional.size(), 2u);
  EXPECT_FALSE(optional[0].hasGroup1);
  EXPECT_EQ(optional[0].group1, "");
  EXPECT_TRUE(optional[1].hasGroup1);
  EXPECT_EQ(optional[1].group1, "a");

  const auto empty = rx::FindAll(rx::Compile("(a*)b"), "b");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].hasGroup1);

  const auto none = rx::FindAll(rx::Compile("b"), "b");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].hasGroup1);
}

TEST(RegexTest, TextThatIsNotValidGbkComesBackByteForByte) {
  // A UTF-8 page read as if it were GBK.
  const std::string utf8Title = "\xE4\xB8\xAD\xE6\x96\x87";
  auto m = rx::FindAll(rx::Compile("<t>(.*?)</t>"), "<t>" + utf8Title + "</t>");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].group1, utf8Title);

  // Bytes that are no GBK at all, a lead byte before ASCII, a zero byte.
  const std::string junk = "\x80\xFF\x81<\0\xD6!"s;
  m = rx::FindAll(rx::Compile("\\[(.*?)\\]"), "[" + junk + "][\xD6");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].group1, junk);
  EXPECT_EQ(m[0].end, junk.size() + 2);

  // A lead byte at the very end is one character of its own.
  m = rx::FindAll(rx::Compile("b(.)$"), "ab\xD6");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].group1, "\xD6");
}

TEST(RegexTest, InvalidPatternMatchesNothing) {
  for (const char* bad : {"(abc", "[", "a{2,1}", "*"}) {
    const rx::Pattern p = rx::Compile(bad);
    EXPECT_FALSE(p.IsValid()) << bad;
    EXPECT_TRUE(rx::FindAll(p, "abc ( [ *").empty()) << bad;
  }
  rx::Pattern valid = rx::Compile("a");
  ASSERT_TRUE(valid.IsValid());
  rx::Pattern moved = std::move(valid);
  EXPECT_TRUE(moved.IsValid());
  EXPECT_EQ(rx::FindAll(moved, "aa").size(), 2u);
}

}  // namespace
