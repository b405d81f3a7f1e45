#include "platform/text/text.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <new>

namespace text {
namespace {

// Owns an iconv descriptor so that it is closed on every path.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs the whole input through `cd`; the output grows as needed. For an
// input byte that cannot be converted `onInvalid(out, used)` may append a
// stand-in; the byte is then skipped.
template <typename OnInvalid>
std::string Convert(iconv_t cd, std::string_view in, OnInvalid onInvalid) {
  std::string out(in.size() + 16, '\0');
  size_t used = 0;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    const char* srcBefore = src;
    const size_t usedBefore = used;
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (rc != static_cast<size_t>(-1)) break;
    const int err = errno;
    if (err != E2BIG && err != EILSEQ && err != EINVAL) break;
    if (srcLeft == 0) break;  // //IGNORE skipped the invalid bytes: success with loss
    // glibc with //IGNORE may report EILSEQ after a partial run or when the
    // output is nearly full: retry before treating the byte as invalid.
    if (err == E2BIG || (err == EILSEQ && dstLeft < 16)) {
      out.resize(out.size() * 2);
      continue;
    }
    if (err == EILSEQ && (src != srcBefore || used != usedBefore)) continue;
    // Invalid or truncated sequence at `src`.
    if (out.size() - used < 16) out.resize(out.size() * 2);
    onInvalid(out, used);
    ++src;
    --srcLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string Utf8ToGb18030(std::string_view utf8) {
  if (utf8.empty()) return {};
  Converter conv("GB18030//IGNORE", "UTF-8");
  if (!conv.ok()) return {};
  try {
    return Convert(conv.get(), utf8, [](std::string&, size_t&) {});
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string Gb18030ToUtf8(std::string_view gbk) {
  if (gbk.empty()) return {};
  Converter conv("UTF-8", "GB18030");
  if (!conv.ok()) return {};
  try {
    return Convert(conv.get(), gbk, [](std::string& out, size_t& used) {
      out.replace(used, 3, "\xEF\xBF\xBD", 3);  // U+FFFD
      used += 3;
    });
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

int32_t ToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate as a negative number so INT32_MIN is reachable; saturate early.
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

std::string FromInt(long long v) { return std::to_string(v); }

std::string CutAtZero(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace text
