// A stand-in for libFuzzer's main where libFuzzer cannot be used: the targets
// whose code holds the program's GBK texts build only with GCC. It runs every
// file of the given corpus directories through LLVMFuzzerTestOneInput, then
// mutates them deterministically (a fixed seed gives the same inputs) until a
// run count or a time is reached. Options as libFuzzer spells them:
//   -runs=N  -max_total_time=SECONDS  -seed=N  -max_len=BYTES  -jobs=N
// With -jobs=N, N processes mutate from seeds seed..seed+N-1 and the counts
// are added. A failing input is written to ./crash-<run> before the abort.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The target under test: main passes every replayed and every mutated input to it, one call per
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A weak declaration: when no target defines it, its address is null and main skips the call.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

std::string gCurrent;  // the input being run, saved when it crashes

// Installed by main for the fatal signals. The file is named after the process id, so each -jobs
// child writes its own file. Restoring the default action and re-raising lets the process still
// die by the original signal, so a parent's waitpid sees the job as failed.
void SaveCurrent(int sig) {
  const std::string name = "crash-" + std::to_string(::getpid());
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(gCurrent.data(), 1, gCurrent.size(), f);
    std::fclose(f);
  }
  std::fprintf(stderr, "fuzz driver: signal %d, input saved to %s\n", sig, name.c_str());
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The target reads from gCurrent itself, so the bytes SaveCurrent writes are exactly the bytes in
// flight.
void Run(const std::string& input) {
  gCurrent = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(gCurrent.data()), gCurrent.size());
}

// A path that cannot be stat'ed is skipped. Directory entries are sorted, so replay order is the
// same on every run. Names starting with '.' are skipped, which drops "." and ".." along with
// hidden files. Any other path is read whole, in binary.
void AddPath(const std::string& path, std::vector<std::string>& corpus) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
      while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) AddPath(path + "/" + n, corpus);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every choice comes from one generator seeded once, so the same seed, corpus and maximum length
// give the same sequence of inputs.
class Mutator {
 public:
  Mutator(uint64_t seed, size_t maxLen) : random_(seed), maxLen_(maxLen) {}

  // The base input is empty when the corpus is empty. Steps may grow the string past maxLen_; only
  // the final result is cut.
  std::string Next(const std::vector<std::string>& corpus) {
    std::string s = corpus.empty() ? std::string() : corpus[Below(corpus.size())];
    const int steps = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < steps; ++i) Step(s, corpus);
    if (s.size() > maxLen_) s.resize(maxLen_);
    return s;
  }

 private:
  // Gives a value in [0, n), and 0 for n == 0, so an empty string still gets a valid insertion
  // position of 0.
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }

  void Step(std::string& s, const std::vector<std::string>& corpus) {
    static const unsigned char kInteresting[] = {0x00, 0x0A, 0x0D, 0x20, 0x22, 0x27, 0x3C, 0x3E, 0x3D, 0x5B,
                                                 0x5D, 0x7F, 0x80, 0x81, 0xA1, 0xB5, 0xFE, 0xFF, 0x30, 0x39};
    // Values 0 to 6 pick the numbered cases and 7 falls to the default truncate, so each of the
    // eight mutations is equally likely.
    switch (Below(8)) {
      case 0:  // flip a bit
        if (!s.empty()) s[Below(s.size())] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // an interesting byte
        if (!s.empty()) s[Below(s.size())] = static_cast<char>(kInteresting[Below(sizeof kInteresting)]);
        break;
      case 2:  // insert random bytes
        // Inserts 1 to 8 copies of one random byte value.
        s.insert(Below(s.size() + 1), std::string(1 + Below(8), static_cast<char>(random_())));
        break;
      case 3:  // erase a range
        if (!s.empty()) {
          const size_t at = Below(s.size());
          // The length stays within the tail. For example, size 10 and at 7 give 1 + Below(3),
          // which erases 1 to 3 bytes and never runs past the end.
          s.erase(at, 1 + Below(std::min<size_t>(s.size() - at, 64)));
        }
        break;
      case 4:  // repeat a range, as long runs of one character
        if (!s.empty()) {
          const size_t at = Below(s.size());
          // substr clamps at the end, so the piece may be shorter than asked. It is repeated 1 to
          // 200 times and inserted ahead of its own position.
          const std::string piece = s.substr(at, 1 + Below(8));
          std::string run;
          for (size_t k = 0, n = 1 + Below(200); k < n; ++k) run += piece;
          s.insert(at, run);
        }
        break;
      case 5:  // splice a piece of another input in
        if (!corpus.empty()) {
          const std::string& other = corpus[Below(corpus.size())];
          if (!other.empty()) {
            const size_t from = Below(other.size());
            s.insert(Below(s.size() + 1), other.substr(from, 1 + Below(256)));
          }
        }
        break;
      case 6:  // overwrite a range with a piece of itself
        if (s.size() > 1) {
          const size_t from = Below(s.size()), to = Below(s.size());
          // n is the longest length that fits from both positions. For example, size 10, from 3
          // and to 7 give n = 3, so bytes 3..5 are copied over 7..9. substr makes its copy before
          // replace runs, so overlapping ranges still copy the old bytes.
          const size_t n = std::min(s.size() - from, s.size() - to);
          s.replace(to, n, s.substr(from, n));
        }
        break;
      default:  // truncate
        // The new length is always below the old one, and may be zero.
        if (!s.empty()) s.resize(Below(s.size()));
        break;
    }
  }

  std::mt19937_64 random_;
  size_t maxLen_;
};

// runs -1 means no run limit. With seconds 0 as well, Fuzz mutates nothing and only the corpus is
// replayed.
struct Options {
  long long runs = -1;
  long long seconds = 0;
  uint64_t seed = 1;
  size_t maxLen = 1 << 20;
  int jobs = 1;
  std::vector<std::string> paths;
};

// When a run count is given (0 or more), it alone limits the loop and the time is ignored.
// Otherwise the loop runs until the deadline. Returns the number of mutated inputs run.
long long Fuzz(const Options& o, const std::vector<std::string>& corpus, uint64_t seed) {
  Mutator mutator(seed, o.maxLen);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
  long long runs = 0;
  while (o.runs >= 0 ? runs < o.runs : (o.seconds > 0 && std::chrono::steady_clock::now() < end)) {
    Run(mutator.Next(corpus));
    ++runs;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  // Called before parsing, so the target may rewrite argc and argv first.
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Returns the text after the flag prefix, or null when the argument does not start with that
    // prefix.
    auto value = [&](const char* flag) -> const char* {
      const size_t n = std::strlen(flag);
      return a.compare(0, n, flag) == 0 ? a.c_str() + n : nullptr;
    };
    // Unparseable numbers read as 0. The job count is raised to at least 1. An empty argument has
    // a[0] == '\0', so it is added as a path that stat then skips.
    if (const char* v = value("-runs=")) o.runs = std::atoll(v);
    else if (const char* v = value("-max_total_time=")) o.seconds = std::atoll(v);
    else if (const char* v = value("-seed=")) o.seed = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-max_len=")) o.maxLen = std::strtoull(v, nullptr, 10);
    else if (const char* v = value("-jobs=")) o.jobs = std::max(1, std::atoi(v));
    else if (a[0] == '-') std::fprintf(stderr, "fuzz driver: ignoring %s\n", a.c_str());
    else o.paths.push_back(a);
  }
  // Installed before the replay, so a corpus input that crashes is saved too.
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, SaveCurrent);

  std::vector<std::string> corpus;
  for (const auto& p : o.paths) AddPath(p, corpus);
  for (const auto& input : corpus) Run(input);
  std::printf("replayed %zu corpus inputs\n", corpus.size());
  // Flushed before any fork, so children do not inherit and print this buffered text again.
  std::fflush(stdout);

  long long total = 0;
  if (o.jobs == 1) {
    total = Fuzz(o, corpus, o.seed);
  } else {
    std::vector<std::pair<pid_t, int>> children;
    for (int j = 0; j < o.jobs; ++j) {
      int fds[2];
      if (::pipe(fds) != 0) return 1;
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        // Job j uses seed + j. For example, -seed=5 -jobs=3 gives seeds 5, 6 and 7.
        const long long runs = Fuzz(o, corpus, o.seed + static_cast<uint64_t>(j));
        // The count goes over the pipe as a raw long long. A short write exits with 3, which the
        // parent counts as a failure. _exit skips exit handlers and the stdio buffers copied from
        // the parent.
        if (::write(fds[1], &runs, sizeof runs) != sizeof runs) ::_exit(3);
        ::_exit(0);
      }
      ::close(fds[1]);
      children.emplace_back(pid, fds[0]);
    }
    bool failed = false;
    for (const auto& [pid, fd] : children) {
      long long runs = 0;
      // A crashed child wrote nothing, so its runs are not added.
      if (::read(fd, &runs, sizeof runs) == sizeof runs) total += runs;
      ::close(fd);
      int status = 0;
      ::waitpid(pid, &status, 0);
      // Any non-zero exit, or death by a signal, marks the whole run as failed.
      failed |= !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (failed) {
      std::fprintf(stderr, "fuzz driver: a job failed\n");
      return 1;
    }
  }
  // The "0 crashes" holds because a crash either killed this process or made main return 1 above.
  std::printf("Done %lld runs (%zu replayed, %lld mutated), 0 crashes\n", static_cast<long long>(corpus.size()) + total,
              corpus.size(), total);
  return 0;
}
