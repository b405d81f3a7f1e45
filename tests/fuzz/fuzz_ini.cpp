// The INI round trip: a write that reports success reads back the value it
// wrote and changes no other key; a refused write leaves the file as it was.
// Input: five length bytes (section, key, value, a second section and key),
// those texts, then the file's starting content.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/files.h"
#include "platform/ini/ini.h"
#include "platform/text/text.h"

namespace {

std::string Path() {
  static const std::string path = [] {
    // Every write is flushed to disk: a memory file system keeps runs fast.
    const char* base = std::getenv("TMPDIR");
    const std::string parent = base && *base ? base : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = parent + "/korvane-fuzz-ini-XXXXXX";
    if (!::mkdtemp(dir.data())) std::abort();
    static std::string made;
    made = dir;
    std::atexit([] {
      ::unlink((made + "/Record.ini").c_str());
      ::rmdir(made.c_str());
    });
    return dir + "/Record.ini";
  }();
  return path;
}

// Names that differ here differ for the INI functions too (these fold more).
std::string Folded(const std::string& s) {
  std::string t = text::Trim(s);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 4096) return 0;
  std::string parts[5];
  size_t at = 5;
  for (int i = 0; i < 5; ++i) {
    const size_t n = std::min<size_t>(data[i] % 64, size - at);
    parts[i].assign(reinterpret_cast<const char*>(data) + at, n);
    at += n;
  }
  const std::string& section = parts[0];
  const std::string& key = parts[1];
  const std::string& value = parts[2];
  const std::string file(reinterpret_cast<const char*>(data) + at, size - at);
  const std::string path = Path();
  const char* const kNone = "\x01(none)";
  Check(files::WriteAll(path, file));

  const std::string otherBefore = ini::Read(path, parts[3], parts[4], kNone);
  const bool written = ini::Write(path, section, key, value);
  if (!written) {
    Check(files::ReadAll(path) == file);
    return 0;
  }
  Check(ini::Read(path, section, key, kNone) == value);
  if (Folded(parts[3]) != Folded(section) || Folded(parts[4]) != Folded(key))
    Check(ini::Read(path, parts[3], parts[4], kNone) == otherBefore);
  // A second write of the same key changes it in place.
  Check(ini::Write(path, section, key, "2"));
  Check(ini::Read(path, section, key, kNone) == "2");
  return 0;
}
