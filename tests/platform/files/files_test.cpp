// Built with -fexec-charset=GB18030: the Chinese literals below are GBK bytes.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "env_scope.h"
#include "platform/files/settings.h"

namespace {

using namespace std::string_literals;

// Each test gets a new empty directory from mkdtemp, which is deleted whole through the shell
// after the test, with the path in single quotes.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvane-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST(SettingsTest, DefaultsAndOverrides) {
  EnvScope env;
  // These are cleared first so the defaults below come from HOME alone, not from the runner's
  // environment; EnvScope restores them all afterwards.
  for (const char* v : {"KORVANE_SITE", "KORVANE_HOME_PAGE", "KORVANE_DATA", "KORVANE_AUDIO", "XDG_DATA_HOME"}) {
    env.Unset(v);
  }
  env.Set("HOME", "/home/reader");
  EXPECT_EQ(settings::SiteRoot(), "http://127.0.0.1:18080/");
  EXPECT_EQ(settings::DefaultSitePort(), 18080);
  EXPECT_EQ(settings::HomePage(), "http://127.0.0.1:18080/");  // the site's front page
  EXPECT_EQ(settings::AudioOutput(), "auto");
  EXPECT_EQ(settings::DataRoot(), "/home/reader/.local/share/korvane");

  env.Set("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
  EXPECT_EQ(settings::DataRoot(), "/home/reader/.local/share/korvane");
  // An absolute XDG_DATA_HOME wins over HOME, and its trailing slash is dropped before korvane is
  // appended. KORVANE_DATA, set below, wins over both.
  env.Set("XDG_DATA_HOME", "/xdg/data/");
  EXPECT_EQ(settings::DataRoot(), "/xdg/data/korvane");
  env.Set("KORVANE_DATA", "/srv/korvane/");
  EXPECT_EQ(settings::DataRoot(), "/srv/korvane");

  // A site root without a trailing slash gets one added, so 9000/books becomes 9000/books/.
  env.Set("KORVANE_SITE", "http://127.0.0.1:9000/books");
  EXPECT_EQ(settings::SiteRoot(), "http://127.0.0.1:9000/books/");
  env.Set("KORVANE_SITE", "http://127.0.0.1:9000/");
  EXPECT_EQ(settings::SiteRoot(), "http://127.0.0.1:9000/");
  env.Set("KORVANE_HOME_PAGE", "http://127.0.0.1:9000/start.html");
  EXPECT_EQ(settings::HomePage(), "http://127.0.0.1:9000/start.html");
  env.Set("KORVANE_AUDIO", "null");
  EXPECT_EQ(settings::AudioOutput(), "null");
}

// A trailing slash is ignored, the root is its own base name, a name with no slash has directory
// ".", and doubled slashes count as one.
TEST(PathTest, DirNameAndBaseName) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
  } cases[] = {
      {"/a/b/c", "/a/b", "c"},
      {"/a/b/", "/a", "b"},
      {"/a", "/", "a"},
      {"/", "/", "/"},
      {"c", ".", "c"},
      {"", ".", ""},
      {"a//b", "a", "b"},
      {"/书/听书.exe", "/书", "听书.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files::DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(files::BaseName(c.path), c.base) << c.path;
  }
}

TEST(PathTest, ProgramPathIsThisExecutable) {
  const std::string self = files::ProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  // This relies on the test binary being named platform_files_test.
  EXPECT_EQ(files::BaseName(self), "platform_files_test");
  EXPECT_TRUE(files::Exists(self));
}

// A drive letter becomes drive_ plus the lower-case letter under KORVANE_DATA, and backslashes
// become slashes. Paths without a drive stay relative, and any ".." component gives an empty
// string, while names that merely hold dots pass.
TEST(PathTest, MapWindowsPath) {
  EnvScope env;
  env.Set("KORVANE_DATA", "/data");
  const struct {
    std::string windows;
    std::string mapped;
  } cases[] = {
      {"C:\\WINDOWS\\system32\\jedata.dll", "/data/drive_c/WINDOWS/system32/jedata.dll"},
      {"d:\\Books\\a b.txt", "/data/drive_d/Books/a b.txt"},
      {"C:/mixed\\seps", "/data/drive_c/mixed/seps"},
      {"C:", "/data/drive_c"},
      {"C:\\", "/data/drive_c/"},
      {"C:name", "/data/drive_c/name"},
      {"C:\\乗\\x", "/data/drive_c/乗/x"},  // 乗 is 81 5C: its trail byte is no separator
      {"C:\\a..b\\...\\c", "/data/drive_c/a..b/.../c"},
      {"relative\\dir\\f", "relative/dir/f"},
      {"\\\\server\\share", "//server/share"},
      {"C:\\a\\..\\..\\etc\\passwd", ""},
      {"C:..", ""},
      {"C:\\..", ""},
      {"..\\x", ""},
  };
  // This confirms that the literal compiled to the two bytes that case relies on, whose second is
  // the backslash byte.
  ASSERT_EQ("乗"s, "\x81\x5C");
  for (const auto& c : cases) EXPECT_EQ(files::MapWindowsPath(c.windows), c.mapped) << c.windows;
}

TEST_F(FilesTest, WriteAllCreatesDirectoriesAndReplacesWhole) {
  const std::string path = dir_ + "/drive_c/WINDOWS/system32/书.dll";
  EXPECT_FALSE(files::Exists(path));
  EXPECT_EQ(files::ReadAll(path), "");

  // The s suffix keeps the embedded NUL, so all seven bytes, the high ones included, are written
  // and compared.
  const std::string bytes = "MZ\0\x01\xFF\xD6\xD0"s;
  ASSERT_TRUE(files::WriteAll(path, bytes));
  EXPECT_TRUE(files::Exists(path));
  EXPECT_EQ(files::ReadAll(path), bytes);

  ASSERT_TRUE(files::WriteAll(path, "short"));
  EXPECT_EQ(files::ReadAll(path), "short");
  // An empty write still leaves the file in place, so an empty file and a missing file stay
  // distinct.
  ASSERT_TRUE(files::WriteAll(path, ""));
  EXPECT_TRUE(files::Exists(path));
  EXPECT_EQ(files::ReadAll(path), "");

  // Nothing but the file itself is left in its directory.
  EXPECT_EQ(std::system(("test \"$(ls -A '" + files::DirName(path) + "' | wc -l)\" = 1").c_str()), 0);
}

TEST_F(FilesTest, WriteAllFailsWhereNoDirectoryCanBe) {
  ASSERT_TRUE(files::WriteAll(dir_ + "/plain", "x"));
  // A regular file standing where a directory is needed makes the write fail and leaves that file
  // as it was.
  EXPECT_FALSE(files::WriteAll(dir_ + "/plain/inside.txt", "y"));
  EXPECT_EQ(files::ReadAll(dir_ + "/plain"), "x");
  EXPECT_FALSE(files::WriteAll(dir_, "a directory"));
}

TEST_F(FilesTest, ReplaceKeepsPermissionsAndLinks) {
  const std::string target = dir_ + "/target.ini";
  const std::string link = dir_ + "/link.ini";
  ASSERT_TRUE(files::WriteAll(target, "old"));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

  // Writing through the symlink replaces the target's contents, while the link stays a link and
  // the target keeps mode 0640.
  ASSERT_TRUE(files::WriteAll(link, "new"));
  EXPECT_EQ(files::ReadAll(target), "new");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits, so only the permission bits are compared.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another copy of the program started in the same folder cleans up at start
// while the first one is writing: the file of that write is locked and stays,
// what no one holds goes.
TEST_F(FilesTest, TheCleanUpLeavesATemporaryFileThatAnotherProcessHoldsLocked) {
  const std::string path = dir_ + "/Record.ini";
  const std::string held = path + ".tmp-Held01";
  const std::string left = path + ".tmp-Left01";
  ASSERT_TRUE(files::WriteAll(held, "being written"));
  ASSERT_TRUE(files::WriteAll(left, "left by a kill"));

  // The ready pipe carries the child's lock result to the parent. The release pipe holds the child
  // until the parent closes its write end and the child's read sees end of file.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(held.c_str(), O_RDONLY);
    // The child sends '+' only when both the open and the exclusive flock succeeded.
    char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '+' : '-';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::close(release[1]);
    // The child blocks here, still holding the lock, until the parent closes its write end of
    // release.
    while (::read(release[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, '+');

  files::RemoveStaleTemporaries(path);
  EXPECT_TRUE(files::Exists(held));
  EXPECT_EQ(files::ReadAll(held), "being written");
  EXPECT_FALSE(files::Exists(left));

  // Once its holder has gone, the file is a leftover like any other.
  ::close(release[1]);
  int status = 0;
  // Waiting for the child makes sure its exit has closed the descriptor, and so dropped the lock,
  // before the second clean-up.
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ::close(ready[0]);
  files::RemoveStaleTemporaries(path);
  EXPECT_FALSE(files::Exists(held));
}

}  // namespace
