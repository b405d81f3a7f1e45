#include "platform/skin/skin.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>

#include "platform/text/text.h"
#include "platform/ui/runtime.h"
#include "skin-engine/skin_engine.h"

namespace skin {
namespace {

struct Engine {
  std::string bytes;  // what was verified and loaded
  SkinH_SetHost_fn setHost = nullptr;
  SkinH_AttachEx_fn attach = nullptr;
};

std::map<std::string, Engine>& Engines() {
  static auto* engines = new std::map<std::string, Engine>;  // never unloaded
  return *engines;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Release() { fd_ = -1; }

 private:
  int fd_;
};

// Whether the regular file at `path` holds exactly `expected`. A file of
// another size is not read at all.
bool FileEquals(const std::string& path, const std::string& expected) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != expected.size()) return false;
  std::string buffer(64 * 1024, '\0');
  size_t compared = 0;
  for (;;) {
    const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    if (compared + size_t(got) > expected.size() || expected.compare(compared, size_t(got), buffer, 0, size_t(got)) != 0)
      return false;
    compared += size_t(got);
  }
  return compared == expected.size();
}

// Loads `bytes` from a private in-memory copy, so that what runs is what was
// compared, even if the file changes between the comparison and the load.
// The copy's descriptor stays open: dlopen knows a library by its path, and a
// reused descriptor number would give a second library the first one's name
// and hand back the first one.
void* LoadPrivateCopy(const std::string& bytes) {
  Fd fd(memfd_create("korvane-skin-engine", MFD_CLOEXEC));
  if (fd.get() < 0) return nullptr;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n <= 0) return nullptr;
    written += size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd.get());
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) fd.Release();
  return handle;
}

const Engine* LoadEngine(const std::string& libraryPath, const std::string& expected) {
  auto& engines = Engines();
  auto it = engines.find(libraryPath);
  if (it != engines.end() && it->second.bytes == expected) return &it->second;
  if (expected.empty() || !FileEquals(libraryPath, expected)) return nullptr;
  void* handle = LoadPrivateCopy(expected);
  if (!handle) return nullptr;
  Engine engine;
  engine.bytes = expected;
  engine.setHost = reinterpret_cast<SkinH_SetHost_fn>(dlsym(handle, "SkinH_SetHost"));
  engine.attach = reinterpret_cast<SkinH_AttachEx_fn>(dlsym(handle, "SkinH_AttachEx"));
  if (!engine.setHost || !engine.attach) return nullptr;  // stays loaded: harmless
  return &(engines[libraryPath] = std::move(engine));
}

// Called by the engine from inside SkinH_AttachEx: nothing may escape into
// its C frames.
void SetColours(void* /*context*/, const char* name, const uint32_t* colours, int count) noexcept {
  if (!name || !colours || count < 8 || !ui::HasRuntime()) return;
  try {
    ui::Theme theme;
    theme.name = text::Utf8ToGb18030(name);
    theme.window = colours[0];
    theme.text = colours[1];
    theme.button = colours[2];
    theme.buttonText = colours[3];
    theme.edit = colours[4];
    theme.editText = colours[5];
    theme.header = colours[6];
    theme.selection = colours[7];
    ui::Rt().SetTheme(theme);
  } catch (...) {
  }
}

}  // namespace

bool AttachEx(const std::string& libraryPath, const std::string& skinPath, const std::string& password,
              const std::string& expectedLibraryBytes) {
  try {
    const Engine* engine = LoadEngine(libraryPath, expectedLibraryBytes);
    if (!engine) return false;
    KorvaneSkinHost host{KORVANE_SKIN_HOST_VERSION, nullptr, &SetColours};
    if (!engine->setHost(&host)) return false;
    return engine->attach(skinPath.c_str(), password.c_str()) != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace skin
