// The search escape: only address-safe characters come out, and undoing the
// escape gives back the key's characters (ASCII letters in lower case).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/text/text.h"

namespace {

// The abort is what the fuzzer reports as a finding.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Code points of valid UTF-8 (as the GBK-to-UTF-8 conversion gives).
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  // This assumes well-formed UTF-8: the lead byte alone sets the length and nothing is checked.
  // ASCII capitals are lowered to match the escape.
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // For example, a lead byte of 0xE4 gives extra 2, and the code point starts from b & 0x0F.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Only lower-case hex digits count, so an upper-case digit in the escape fails HexValue's Check.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fails when the digits run past the end of the string, or when any of them is not hex.
uint32_t HexValue(const std::string& s, size_t at, size_t digits) {
  Check(at + digits <= s.size());
  uint32_t v = 0;
  for (size_t k = 0; k < digits; ++k) {
    const int h = Hex(s[at + k]);
    Check(h >= 0);
    v = v * 16 + static_cast<uint32_t>(h);
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string key(reinterpret_cast<const char*>(data), size);
  const std::string escaped = EscapeSearchKey(key);

  std::vector<uint32_t> units;
  for (size_t i = 0; i < escaped.size();) {
    const char c = escaped[i];
    if (c == '%') {
      // "%u" plus four digits holds one UTF-16 unit, which must be above 0xFF. A plain "%" plus
      // two digits holds one unit of 0xFF or below.
      if (i + 1 < escaped.size() && escaped[i + 1] == 'u') {
        units.push_back(HexValue(escaped, i + 2, 4));
        Check(units.back() > 0xFF);
        i += 6;
      } else {
        units.push_back(HexValue(escaped, i + 1, 2));
        i += 3;
      }
      continue;
    }
    // Outside the escapes, only these characters may appear.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::string("@*_+-./").find(c) != std::string::npos;
    Check(plain);
    units.push_back(static_cast<unsigned char>(c));
    ++i;
  }
  // UTF-16 units back to code points.
  std::vector<uint32_t> points;
  for (size_t i = 0; i < units.size(); ++i) {
    // A high surrogate must be followed by a low one. A lone low surrogate fails the Check in the
    // else branch.
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      Check(i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF);
      // For example, D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      points.push_back(0x10000 + ((units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      Check(units[i] < 0xDC00 || units[i] > 0xDFFF);
      points.push_back(units[i]);
    }
  }
  // The escape must keep every character of the key, in order, as read from GB18030.
  Check(points == CodePoints(text::Gb18030ToUtf8(key)));
  return 0;
}
