// Defines the HTTP client's functions in place of platform/net, so that the
// handlers fetch the fuzz input instead of talking to a server.
#include "platform/net/net.h"
#include "tests/fuzz/fake_net.h"

namespace {
std::string gBody;
net::Timeouts gTimeouts;
}  // namespace

void fuzznet::SetBody(std::string body) { gBody = std::move(body); }

namespace net {
void SetTimeouts(Timeouts t) { gTimeouts = t; }
Timeouts GetTimeouts() { return gTimeouts; }
std::string Get(const std::string& /*url*/) { return gBody; }
}  // namespace net
