// Built with -fexec-charset=GB18030: the Chinese literals below are GBK bytes.
#include "platform/ini/ini.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/files/files.h"

namespace {

// A fresh directory per test, removed afterwards.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvane-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/Record.ini";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::set<std::string> DirEntries() const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(d);
    }
    return names;
  }

  std::string dir_;
  std::string path_;
};

const std::string kSample =
    "; written by hand\r\n"
    "[Record]\r\n"
    "  BookName = 三体 \r\n"
    "Chapter=12\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"x'\r\n"
    ";Hidden=1\r\n"
    "Empty=\r\n"
    "\r\n"
    "[中]\r\n"
    "\x81\x41=one\r\n"
    "[record]\r\n"
    "Chapter=99\r\n"
    "Extra=e\r\n"
    "[Other]\r\n"
    "no equals sign\r\n"
    "Key=other";

TEST_F(IniTest, Read) {
  ASSERT_TRUE(files::WriteAll(path_, kSample));
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"Record", "BookName", "三体"},
      {"RECORD", "bookname", "三体"},        // ASCII case does not count
      {"Record", "Chapter", "12"},           // "\n" line end; the first occurrence wins
      {"Record", "Quoted", "  padded  "},    // quotes keep the blanks
      {"Record", "Single", "x"},
      {"Record", "Mismatch", "\"x'"},
      {"Record", "Hidden", "DEF"},           // a comment
      {"Record", "Empty", ""},
      {"中", "\x81\x41", "one"},
      {"中", "\x81\x61", "DEF"},             // a trail byte is not an ASCII letter
      {"Record", "Extra", "e"},              // a second [record] section
      {"Other", "Key", "other"},             // last line without a line end
      {"Other", "no equals sign", "DEF"},
      {"Missing", "Key", "DEF"},
      {"Record", "Missing", "DEF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini::Read(path_, c.section, c.key, "DEF"), c.value) << c.section << "/" << c.key;
  }
  EXPECT_EQ(ini::Read(dir_ + "/none.ini", "Record", "BookName", "DEF"), "DEF");
}

TEST_F(IniTest, WriteChangesOnlyTheOneValue) {
  ASSERT_TRUE(files::WriteAll(path_, kSample));

  ASSERT_TRUE(ini::Write(path_, "record", "CHAPTER", "13"));
  std::string expected = kSample;
  expected.replace(expected.find("Chapter=12\n"), 11, "Chapter=13\n");
  EXPECT_EQ(files::ReadAll(path_), expected);

  // A new key goes after the last non-blank line of the first such section.
  ASSERT_TRUE(ini::Write(path_, "Record", "Position", "42"));
  expected.insert(expected.find("Empty=\r\n") + 8, "Position=42\r\n");
  EXPECT_EQ(files::ReadAll(path_), expected);

  // A new section goes at the end; the unterminated last line gets its "\r\n".
  ASSERT_TRUE(ini::Write(path_, "新", "Name", "值"));
  expected += "\r\n[新]\r\nName=值\r\n";
  EXPECT_EQ(files::ReadAll(path_), expected);

  // A key in a later section of the same name is changed where it is.
  ASSERT_TRUE(ini::Write(path_, "Record", "Extra", "f"));
  expected.replace(expected.find("Extra=e"), 7, "Extra=f");
  EXPECT_EQ(files::ReadAll(path_), expected);
}

TEST_F(IniTest, WriteCreatesTheFile) {
  ASSERT_TRUE(ini::Write(path_, "Record", "BookName", "活着"));
  EXPECT_EQ(files::ReadAll(path_), "[Record]\r\nBookName=活着\r\n");
  ASSERT_TRUE(ini::Write(path_, "Record", "Chapter", "3"));
  EXPECT_EQ(files::ReadAll(path_), "[Record]\r\nBookName=活着\r\nChapter=3\r\n");
}

TEST_F(IniTest, ValuesReadBackUnchanged) {
  for (const std::string value : {"", "  padded ", "\"q\"", "'s'", "'", "x\"", "a=b", "中文;x", "\xA1\xA1全角\xA1\xA1",
                                  "\t", "[not a section]"}) {
    ASSERT_TRUE(ini::Write(path_, "S", "k", value)) << value;
    EXPECT_EQ(ini::Read(path_, "S", "k", "DEF"), value);
  }
  // Rewriting never leaves a second copy of the key behind.
  EXPECT_EQ(files::ReadAll(path_).find("k="), files::ReadAll(path_).rfind("k="));
}

TEST_F(IniTest, RefusedNamesAndValuesLeaveTheFileAlone) {
  ASSERT_TRUE(ini::Write(path_, "S", "k", "v"));
  const std::string before = files::ReadAll(path_);
  EXPECT_FALSE(ini::Write(path_, "S", "k", "two\nlines"));
  EXPECT_FALSE(ini::Write(path_, "S", "k=x", "v"));
  EXPECT_FALSE(ini::Write(path_, "S", "", "v"));
  EXPECT_FALSE(ini::Write(path_, "a]b", "k", "v"));
  // A lone lead byte at the end of a section name would take the ']' as its
  // trail byte on reading: the name could never be found again.
  EXPECT_FALSE(ini::Write(path_, "abc\xB5", "k", "v"));
  EXPECT_FALSE(ini::Write(path_, "S\xB5 ", "k", "v"));
  EXPECT_EQ(files::ReadAll(path_), before);
  // The same byte before an ASCII character is a character of its own there.
  for (const char* section : {"\xB5x", "\xB5]x", "中"}) {
    ASSERT_TRUE(ini::Write(path_, section, "k\xB5", "v\xB5")) << section;
    EXPECT_EQ(ini::Read(path_, section, "k\xB5", "DEF"), "v\xB5") << section;
  }
}

// Files touched by a text editor: a UTF-8 byte-order mark at the top, and
// lines ended by CR alone, by LF alone or by both.
TEST_F(IniTest, ByteOrderMarkAndEveryKindOfLineEnd) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string eol : {"\r\n", "\r", "\n"}) {
    for (const std::string& lead : {bom, std::string()}) {
      const std::string file = lead + "[听小说]" + eol + "续播=真" + eol + "[Other]" + eol + "k=v" + eol;
      ASSERT_TRUE(files::WriteAll(path_, file));
      EXPECT_EQ(ini::Read(path_, "听小说", "续播", "DEF"), "真");
      EXPECT_EQ(ini::Read(path_, "Other", "k", "DEF"), "v");

      // Writes change the value in place and add keys to the one section.
      ASSERT_TRUE(ini::Write(path_, "听小说", "续播", "假"));
      ASSERT_TRUE(ini::Write(path_, "听小说", "小说位置", "7"));
      ASSERT_TRUE(ini::Write(path_, "Other", "k", "w"));
      const std::string after = files::ReadAll(path_);
      EXPECT_EQ(after.find("[听小说]"), after.rfind("[听小说]"));
      EXPECT_EQ(after.substr(0, lead.size()), lead);
      EXPECT_EQ(ini::Read(path_, "听小说", "续播", "DEF"), "假");
      EXPECT_EQ(ini::Read(path_, "听小说", "小说位置", "DEF"), "7");
      EXPECT_EQ(ini::Read(path_, "Other", "k", "DEF"), "w");
    }
  }
  // A file holding only the mark takes a new section as an empty file does.
  ASSERT_TRUE(files::WriteAll(path_, bom));
  ASSERT_TRUE(ini::Write(path_, "S", "k", "v"));
  EXPECT_EQ(files::ReadAll(path_), bom + "[S]\r\nk=v\r\n");
}

TEST_F(IniTest, FailedWritesKeepTheOldFile) {
  EXPECT_FALSE(ini::Write(dir_ + "/no/such/dir/Record.ini", "S", "k", "v"));
  EXPECT_FALSE(files::Exists(dir_ + "/no"));

  ASSERT_TRUE(ini::Write(path_, "S", "k", "old"));
  const std::string before = files::ReadAll(path_);

  // A disk that fills up in the middle of the write: the file size limit
  // stops it after 4 KiB (as root, too).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = ini::Write(path_, "S", "k", std::string(65536, 'x'));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_FALSE(written);
  EXPECT_EQ(files::ReadAll(path_), before);
  EXPECT_EQ(DirEntries(), std::set<std::string>{"Record.ini"});  // no temporary file left behind
}

TEST_F(IniTest, ReadOnlyDirectoryKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  ASSERT_TRUE(ini::Write(path_, "S", "k", "old"));
  const std::string before = files::ReadAll(path_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_FALSE(ini::Write(path_, "S", "k", "new"));
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(files::ReadAll(path_), before);
}

}  // namespace
