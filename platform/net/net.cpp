#include "platform/net/net.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace net {
namespace {

std::mutex gTimeoutsMutex;
Timeouts gTimeouts;

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
    "(KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl refuses raw bytes >= 0x80 and blanks in addresses; encode them the
// way a browser would, byte by byte, leaving everything else as given.
std::string EncodeUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char ch : url) {
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b >= 0x7F) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

size_t Append(char* data, size_t size, size_t count, void* userdata) {
  auto* body = static_cast<std::string*>(userdata);
  // Past the limit: returning short makes libcurl abort the transfer now.
  if (size * count > kMaxBodyBytes - body->size()) return 0;
  try {
    body->append(data, size * count);
  } catch (...) {
    return 0;  // out of memory: libcurl aborts the transfer
  }
  return size * count;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

}  // namespace

void SetTimeouts(Timeouts t) {
  std::lock_guard<std::mutex> lock(gTimeoutsMutex);
  gTimeouts = t;
}

Timeouts GetTimeouts() {
  std::lock_guard<std::mutex> lock(gTimeoutsMutex);
  return gTimeouts;
}

std::string Get(const std::string& url) {
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> h(curl_easy_init());
  if (!h) return {};
  const Timeouts t = GetTimeouts();
  const std::string encoded = EncodeUrl(url);
  std::string body;
  CURL* c = h.get();
  bool ok = curl_easy_setopt(c, CURLOPT_URL, encoded.c_str()) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, t.connectMs) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, t.totalMs) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
            // A declared length over the limit fails before any of the body comes.
            curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes)) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Append) == CURLE_OK &&
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  if (!ok || curl_easy_perform(c) != CURLE_OK) return {};
  long status = 0;
  if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status >= 400) return {};
  return body;
}

}  // namespace net

