// GBK bytes are written as hex escapes here; the UTF-8 side is plain source text.
#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;

// One conversion case. The label only shows up in failure messages, and the gb18030 side is the
// expected output or the input depending on which direction the test converts.
struct Conversion {
  const char* what;
  std::string utf8;
  std::string gb18030;
};

// UTF-8 bytes that do not form a valid character are dropped rather than replaced. Embedded zero
// bytes pass through, so the cases use the s suffix to keep the full length.
TEST(TextTest, Utf8ToGb18030) {
  const Conversion cases[] = {
      {"empty", "", ""},
      {"ascii", "abc 123", "abc 123"},
      {"two-byte GBK", "中文", "\xD6\xD0\xCE\xC4"},
      {"four-byte BMP", "•", "\x81\x36\xA6\x31"},
      {"four-byte supplementary", "😀", "\x94\x39\xFC\x36"},
      {"zero byte kept", "a\0中"s, "a\0\xD6\xD0"s},
      {"invalid bytes dropped", "a\xFF" "b\x80" "c", "abc"},
      {"overlong dropped", "x\xC0\xAFy", "xy"},
      {"truncated tail dropped", "中\xE6\x96", "\xD6\xD0"},
      {"lone lead byte at the end", "ab\xE4", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::Utf8ToGb18030(c.utf8), c.gb18030) << c.what;
}

TEST(TextTest, Utf8ToGb18030GrowsItsOutput) {
  // U+0080 is two bytes in UTF-8 and four in GB18030.
  std::string utf8;
  // Each round adds a two-byte U+0080 and a three-byte 中, five UTF-8 bytes in all. On the GB18030
  // side that becomes four bytes plus two.
  for (int i = 0; i < 10000; ++i) utf8 += "\xC2\x80" "中";
  const std::string gbk = text::Utf8ToGb18030(utf8);
  // 10000 rounds of 4 + 2 bytes give 60000. A converter that sized its output from the input
  // length (50000 bytes) would come up short here.
  ASSERT_EQ(gbk.size(), 60000u);
  EXPECT_EQ(gbk.substr(0, 6), "\x81\x30\x81\x30\xD6\xD0");
  EXPECT_EQ(gbk.substr(gbk.size() - 6), "\x81\x30\x81\x30\xD6\xD0");
  // The round trip must return the exact input, so the four-byte form of U+0080 has to decode back
  // to its two UTF-8 bytes.
  EXPECT_EQ(text::Gb18030ToUtf8(gbk), utf8);
}

TEST(TextTest, Utf8ToGb18030SkipsInvalidBytesThroughoutALongText) {
  // glibc's //IGNORE reports EILSEQ after partial runs on long inputs.
  std::string utf8;
  std::string expected;
  // 20000 valid characters, each followed by an invalid byte. The expected output is 40000 bytes,
  // with every invalid byte skipped and none of the valid text lost.
  for (int i = 0; i < 20000; ++i) {
    utf8 += "中\xFF";
    expected += "\xD6\xD0";
  }
  EXPECT_EQ(text::Utf8ToGb18030(utf8), expected);
}

// In this direction an invalid or truncated sequence becomes U+FFFD instead of disappearing. A
// broken lead byte takes only itself, so an ASCII byte after it survives.
TEST(TextTest, Gb18030ToUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  const Conversion cases[] = {
      {"two-byte", "中文", "\xD6\xD0\xCE\xC4"},
      {"four-byte", "•😀", "\x81\x36\xA6\x31\x94\x39\xFC\x36"},
      {"zero byte kept", "a\0b"s, "a\0b"s},
      {"invalid byte", "a" + fffd + "b", "a\xFF" "b"},
      {"invalid trail keeps the ASCII after it", fffd + "<", "\xD6<"},
      {"truncated two-byte tail", "中" + fffd, "\xD6\xD0\xD6"},
      {"truncated four-byte tail", "x" + fffd + "0" + fffd, "x\x81\x30\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::Gb18030ToUtf8(c.gb18030), c.utf8) << c.what;
}

TEST(TextTest, Trim) {
  // Only ASCII whitespace counts: space, tab, CR, LF, VT and FF.
  EXPECT_EQ(text::Trim(" \t\r\n\v\fab c\f\v\n\r\t "), "ab c");
  EXPECT_EQ(text::Trim("   "), "");
  EXPECT_EQ(text::Trim(""), "");
  // A full-width space (A1 A1) is not ASCII blank; GBK bytes stay untouched.
  EXPECT_EQ(text::Trim(" \xA1\xA1\xD6\xD0\xA1\xA1 "), "\xA1\xA1\xD6\xD0\xA1\xA1");
  // Zero bytes are not blank, so they stay at both ends.
  EXPECT_EQ(text::Trim("\0a\0"s), "\0a\0"s);
}

// Leading ASCII whitespace is skipped and one sign is allowed only directly before a digit.
// Parsing stops at the first non-digit, an input with no digits gives 0, and values beyond the
// int32 range clamp to its limits.
TEST(TextTest, ToInt) {
  const struct {
    std::string in;
    int32_t out;
  } cases[] = {
      {"12abc", 12},
      {"1.5", 1},
      {"", 0},
      {" 7", 7},
      {"\t\r\n -12x", -12},
      {"abc", 0},
      {"-3", -3},
      {"+5", 5},
      {"- 5", 0},
      {"--5", 0},
      {"0x10", 0},
      {"007", 7},
      {"\xA3\xB1", 0},  // full-width digit one
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(text::ToInt(c.in), c.out) << '"' << c.in << '"';
}

// FromInt takes a 64-bit value, and both extremes, LLONG_MIN included, must print exactly.
TEST(TextTest, FromInt) {
  EXPECT_EQ(text::FromInt(0), "0");
  EXPECT_EQ(text::FromInt(-5), "-5");
  EXPECT_EQ(text::FromInt(1234567890123LL), "1234567890123");
  EXPECT_EQ(text::FromInt(LLONG_MIN), "-9223372036854775808");
  EXPECT_EQ(text::FromInt(LLONG_MAX), "9223372036854775807");
}

// Everything from the first zero byte on is dropped. Text without one, GBK bytes included, comes
// back unchanged.
TEST(TextTest, CutAtZero) {
  EXPECT_EQ(text::CutAtZero("ab\0cd"s), "ab");
  EXPECT_EQ(text::CutAtZero("\0ab"s), "");
  EXPECT_EQ(text::CutAtZero("\xD6\xD0"), "\xD6\xD0");
  EXPECT_EQ(text::CutAtZero(""), "");
}

}  // namespace
