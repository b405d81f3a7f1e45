// Data carried inside the program: pictures, icons, skins.
#pragma once

#include <string_view>

namespace assets {

// The bytes of the embedded file of that name; empty when there is none.
std::string_view Find(std::string_view name);

}  // namespace assets
