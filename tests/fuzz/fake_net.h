// The network of the handler fuzz targets: every address answers with the
// body the target sets (fake_net.cpp replaces the HTTP client at link time).
#pragma once

#include <string>

namespace fuzznet {
void SetBody(std::string body);
}  // namespace fuzznet
