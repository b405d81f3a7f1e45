#pragma once
// HTTP GET for the program: blocking, whole body as bytes.

#include <string>

namespace net {

struct Timeouts {
  long connectMs = 5000;
  long totalMs = 30000;
};

// Process-wide; used by every later Get.
void SetTimeouts(Timeouts t);
Timeouts GetTimeouts();

// The body of `url` as bytes, or an empty string on any failure: no
// connection, time-out, HTTP status >= 400, a scheme other than http/https,
// too many redirects (more than 5). Bytes >= 0x80, blanks and control bytes
// in `url` are percent-encoded first (GBK book ids may reach the address).
// The body is returned whole, zero bytes included.
std::string Get(const std::string& url);

}  // namespace net
