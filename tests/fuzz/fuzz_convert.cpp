// UTF-8 to GB18030, as every fetched page is converted: the result is always
// valid GB18030 that both decoders read alike, and valid UTF-8 comes back
// unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/regex/gbk_decode.h"
#include "platform/text/text.h"

namespace {

// Strict UTF-8: shortest forms, no surrogates, nothing past U+10FFFF, and
// none of the private-use code points (U+E000..U+F8FF): the C library's
// GB18030 leaves some of those without a mapping, and the conversion then
// drops them as it drops any character it cannot write.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (cp >= 0xE000 && cp <= 0xF8FF) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string gb = text::Utf8ToGb18030(in);
  const std::string back = text::Gb18030ToUtf8(gb);
  if (rx::detail::DecodeGbk(gb) != back) std::abort();
  if (ValidUtf8(in) && back != in) std::abort();
  return 0;
}
