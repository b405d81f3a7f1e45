#include "platform/registry/registry.h"

#include "platform/files/files.h"
#include "platform/files/settings.h"
#include "platform/ini/ini.h"

namespace registry {
namespace {

std::string Section(Root root, std::string_view key) {
  const char* hive = root == Root::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\";
  return hive + std::string(key);
}

// The default value has no name; store it as "@", as .reg files do.
std::string EntryName(std::string_view valueName) { return valueName.empty() ? "@" : std::string(valueName); }

}  // namespace

std::string StorePath() { return settings::DataRoot() + "/registry.ini"; }

bool WriteString(Root root, std::string_view key, std::string_view valueName, std::string_view value) {
  const std::string path = StorePath();
  // One write, which creates the store when it is missing.
  if (!files::CreateDirectories(files::DirName(path))) return false;
  return ini::Write(path, Section(root, key), EntryName(valueName), value);
}

std::string ReadString(Root root, std::string_view key, std::string_view valueName) {
  return ini::Read(StorePath(), Section(root, key), EntryName(valueName), "");
}

}  // namespace registry
