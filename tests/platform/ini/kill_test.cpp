// A writer of the record killed with SIGKILL at random moments: the record
// read afterwards is always one whole generation, never older than the last
// one seen, and the clean-up of the next start leaves no temporary file.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/ini/ini.h"
#include "tests/platform/ini/kill_record.h"

namespace {

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(d);
  }
  return names;
}

// The writer: started, and telling of every write it has finished.
struct Writer {
  pid_t pid = -1;
  int progress = -1;  // reads one byte per finished write
};

Writer StartWriter(const std::string& path, unsigned long generation) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const std::string from = std::to_string(generation);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::execl(KORVANE_KILL_WRITER, KORVANE_KILL_WRITER, path.c_str(), from.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  char started = 0;
  if (::read(fds[0], &started, 1) != 1) {
    ::close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

TEST(IniKillTest, EveryRecordIsWholeAndNoTemporaryFileOutlivesTheNextStart) {
  constexpr int kKills = 1000;
  char tmpl[] = "korvane-kill-XXXXXX";  // on the build's disk, not a tmpfs
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string path = dir + "/Record.ini";
  ASSERT_TRUE(files::WriteAll(path, killtest::File(0)));

  std::mt19937 random(12345);
  unsigned long seen = 0;
  long long writeUs = 1000;  // how long one write takes here, measured as the test goes
  int truncated = 0, older = 0, killedMidWrite = 0, leftOver = 0, changed = 0;
  for (int i = 0; i < kKills; ++i) {
    const Writer writer = StartWriter(path, seen);
    ASSERT_GT(writer.pid, 0);
    // After none, one or two finished writes, at a random moment within about
    // the next two writes.
    const auto start = std::chrono::steady_clock::now();
    const int finished = static_cast<int>(random() % 3);
    char done = 0;
    for (int w = 0; w < finished; ++w) ASSERT_EQ(::read(writer.progress, &done, 1), 1);
    if (finished > 0) {
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      writeUs = (writeUs * 7 + took.count() / finished) / 8;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * writeUs + 1)));
    ASSERT_EQ(::kill(writer.pid, SIGKILL), 0);
    ::close(writer.progress);
    const pid_t pid = writer.pid;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

    const std::string value = ini::Read(path, killtest::kSection, killtest::kKey, "");
    const unsigned long n = std::strtoul(value.c_str(), nullptr, 10);
    if (files::ReadAll(path) != killtest::File(n)) ++truncated;
    if (n < seen) ++older;
    if (n != seen) ++changed;
    seen = n;

    if (Entries(dir).size() > 1) ++killedMidWrite;
    files::RemoveStaleTemporaries(path);  // what the next start does first
    if (Entries(dir) != std::set<std::string>{"Record.ini"}) ++leftOver;
  }
  std::printf("kills %d, records changed %d, truncated %d, older %d, killed mid-write %d, left over %d\n", kKills,
              changed, truncated, older, killedMidWrite, leftOver);
  EXPECT_EQ(truncated, 0);
  EXPECT_EQ(older, 0);
  EXPECT_EQ(leftOver, 0);
  // The kills did land inside writes, and writes did complete in between.
  EXPECT_GT(killedMidWrite, kKills / 10);
  EXPECT_GT(changed, kKills / 2);
  std::system(("rm -rf '" + dir + "'").c_str());
}

// A second copy of the program starts in the same folder while the first one
// keeps writing its record: that start's clean-up, run over and over, never
// takes the file of a write in progress, so no write of the first one fails.
TEST(IniKillTest, CleanUpsBesideARunningWriterCostItNoWrite) {
  constexpr int kWrites = 300;
  char tmpl[] = "korvane-clean-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string path = dir + "/Record.ini";
  ASSERT_TRUE(files::WriteAll(path, killtest::File(0)));

  const Writer writer = StartWriter(path, 0);
  ASSERT_GT(writer.pid, 0);
  int finished = 0, cleanUps = 0;
  bool writerEnded = false;
  while (finished < kWrites && !writerEnded) {
    files::RemoveStaleTemporaries(path);
    ++cleanUps;
    pollfd progress{writer.progress, POLLIN, 0};
    if (::poll(&progress, 1, 0) <= 0) continue;
    char done[64];
    const ssize_t n = ::read(writer.progress, done, sizeof done);
    if (n <= 0) writerEnded = true;  // a write failed and the writer gave up
    if (n > 0) finished += static_cast<int>(n);
  }
  if (!writerEnded) {
    ASSERT_EQ(::kill(writer.pid, SIGKILL), 0);
  }
  ::close(writer.progress);
  int status = 0;
  ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
  std::printf("writes %d, clean-ups %d\n", finished, cleanUps);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped after " << finished << " writes with status "
                                   << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_GE(finished, kWrites);
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
