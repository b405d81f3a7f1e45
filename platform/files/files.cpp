#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/files/settings.h"

namespace files {
namespace {

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Closes a descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteFully(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool MakeDirectories(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = DirName(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

// Whether the regular file at `path` holds exactly `bytes`; a file of another
// size is not read.
bool Holds(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) != bytes.size()) {
    return false;
  }
  char buf[65536];
  size_t seen = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return seen == bytes.size();
    const std::string_view got(buf, static_cast<size_t>(n));
    if (seen + got.size() > bytes.size() || bytes.substr(seen, got.size()) != got) return false;
    seen += got.size();
  }
}

// A symbolic link is replaced at its target, not turned into a plain file.
std::string ResolveLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

constexpr std::string_view kTempSuffix = ".tmp-";
constexpr size_t kTempRandomLength = 6;  // the "XXXXXX" that mkostemp fills with letters and digits

bool IsTempName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempSuffix.size() + kTempRandomLength) return false;
  if (name.substr(0, base.size()) != base || name.substr(base.size(), kTempSuffix.size()) != kTempSuffix) return false;
  for (const char c : name.substr(base.size() + kTempSuffix.size())) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Whether `path` still names the regular file open as `fd`: a temporary file
// may be renamed into place or removed between a look at its name and a lock.
bool StillNames(const std::string& path, int fd) {
  struct stat byName {}, byFd {};
  return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && S_ISREG(byName.st_mode) &&
         byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

// Creates the temporary file for a write to `target` and locks it until the
// descriptor is closed, so that the start-up clean-up of another copy of the
// program knows the file is in use. A clean-up can still take the file in the
// moment between its creation and the lock; then a new one is made.
int CreateLockedTemp(const std::string& target, std::string& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = target + std::string(kTempSuffix) + std::string(kTempRandomLength, 'X');
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return -1;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      if (StillNames(temp, fd.get())) return fd.release();
    } else if (errno != EWOULDBLOCK) {
      return fd.release();  // a file system without locks still gets its write, only unguarded
    }
  }
  return -1;
}

}  // namespace

std::string ProgramPath() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string DirName(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const size_t slash = path.substr(0, end).rfind('/');
  if (slash == std::string_view::npos) return ".";
  size_t dirEnd = slash;
  while (dirEnd > 0 && path[dirEnd - 1] == '/') --dirEnd;
  return dirEnd == 0 ? "/" : std::string(path.substr(0, dirEnd));
}

std::string BaseName(std::string_view path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  if (end == 1 && path[0] == '/') return "/";
  const size_t slash = path.substr(0, end).rfind('/');
  const size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(begin, end - begin));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  const std::string target = ResolveLink(path);
  // Rewriting the same bytes would only cost two flushes to disk.
  if (Holds(target, bytes)) return true;
  std::string temp;
  // The descriptor holds the lock, so it stays open until after the rename.
  Fd fd(CreateLockedTemp(target, temp));
  if (fd.get() < 0) return false;
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const bool ok = ::fchmod(fd.get(), mode) == 0 && WriteFully(fd.get(), bytes) && ::fsync(fd.get()) == 0 &&
                  ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  Fd dir(::open(DirName(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return true;
}

void RemoveStaleTemporaries(const std::string& path) {
  if (path.empty()) return;
  const std::string target = ResolveLink(path);
  const std::string dir = DirName(target);
  const std::string base = BaseName(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    if (!IsTempName(e->d_name, base)) continue;
    const std::string full = dir + "/" + e->d_name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(full);
  }
  ::closedir(d);
  for (const std::string& file : stale) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A running write holds its file locked until its rename: leave it.
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (StillNames(file, fd.get())) ::unlink(file.c_str());
  }
}

bool CreateDirectories(const std::string& dir) { return !dir.empty() && MakeDirectories(dir); }

bool WriteAll(const std::string& path, std::string_view bytes) {
  if (path.empty() || !MakeDirectories(DirName(path))) return false;
  return ReplaceFile(path, bytes);
}

std::string MapWindowsPath(std::string_view winPath) {
  // Turn separators character by character: a GBK trail byte may be 0x5C.
  std::string path;
  path.reserve(winPath.size());
  for (size_t i = 0; i < winPath.size(); ++i) {
    const auto b = static_cast<unsigned char>(winPath[i]);
    if (IsLeadByte(b) && i + 1 < winPath.size()) {
      path += winPath[i];
      path += winPath[++i];
      continue;
    }
    path += b == '\\' ? '/' : winPath[i];
  }
  const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  std::string rest = hasDrive ? path.substr(2) : path;
  if (hasDrive && !rest.empty() && rest.front() != '/') rest.insert(rest.begin(), '/');  // "C:foo" is relative to C:
  // Refuse any ".." component so that the result stays under the data root.
  for (size_t begin = 0; begin <= rest.size();) {
    size_t end = rest.find('/', begin);
    if (end == std::string::npos) end = rest.size();
    if (rest.compare(begin, end - begin, "..") == 0) return {};
    begin = end + 1;
  }
  if (!hasDrive) return rest;
  const char drive = static_cast<char>(path[0] | 0x20);
  return settings::DataRoot() + "/drive_" + drive + rest;
}

}  // namespace files
