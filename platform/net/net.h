#pragma once
// HTTP GET for the program: blocking, whole body as bytes.

#include <cstddef>
#include <string>

namespace net {

// The most a body may hold, far above any real page: a longer one fails like
// any other failed fetch, and its transfer is cut off as soon as it passes
// this, so that a hostile or broken server costs neither memory nor time.
constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;

struct Timeouts {
  long connectMs = 5000;
  long totalMs = 30000;
};

// Process-wide; used by every later Get.
void SetTimeouts(Timeouts t);
Timeouts GetTimeouts();

// The body of `url` as bytes, or an empty string on any failure: no
// connection, time-out, HTTP status >= 400, a scheme other than http/https,
// too many redirects (more than 5), a body longer than kMaxBodyBytes. Bytes >= 0x80, blanks and control bytes
// in `url` are percent-encoded first (GBK book ids may reach the address).
// The body is returned whole, zero bytes included.
std::string Get(const std::string& url);

}  // namespace net
