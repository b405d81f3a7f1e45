#pragma once
// String values of the registry, kept in a file under the data root.

#include <string>
#include <string_view>

namespace registry {

enum class Root { CurrentUser, LocalMachine };

// settings::DataRoot() + "/registry.ini".
std::string StorePath();

// Sets `valueName` under `key` (e.g. "Software\\Korvane") to `value`. An
// empty value name is the key's default value. Creates the data root when
// missing. False on failure.
bool WriteString(Root root, std::string_view key, std::string_view valueName, std::string_view value);

// The value, or an empty string when it is missing.
std::string ReadString(Root root, std::string_view key, std::string_view valueName);

}  // namespace registry
