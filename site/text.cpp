// Text helpers of the site: the script-escape form of the search key and the
// GBK bodies of the search page.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "site.h"

namespace site {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at s[pos]; -1 if any is missing or not hex.
long ReadHex(const std::string& s, size_t pos, int digits) {
  // Fails when fewer than `digits` characters remain; e.g. "%u4E2" at the end of a string is too
  // short for four hex digits.
  if (pos + digits > s.size()) return -1;
  long v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(s[pos + i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Picks 1 to 4 bytes by code point range, with the lead byte's high bits marking the length.
// Example: 0x4E2D gives E4 B8 AD.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::vector<uint32_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// UTF-8 to code points; an invalid byte stands for itself as U+FFFD.
std::vector<uint32_t> Utf8ToCodePoints(const std::string& s) {
  std::vector<uint32_t> cps;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length. A continuation byte, or a byte from 0xF8 up, gives 0, which
    // marks the sequence invalid.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only one byte is consumed on failure, so the bytes after a broken lead are read again as
    // leads of their own.
    if (!ok) {
      cps.push_back(0xFFFD);
      ++i;
      continue;
    }
    cps.push_back(cp);
    i += len;
  }
  return cps;
}

}  // namespace

// Tries %uXXXX first, then %XX, and otherwise keeps the character. The skips count the loop's own
// ++: i += 5 passes six characters and i += 2 passes three. Example: "%u4E2D%41" gives the units
// 0x4E2D and 0x41, which become the UTF-8 for both.
std::string UnescapeJs(const std::string& escaped) {
  std::vector<uint32_t> units;
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '%') {
      long v = -1;
      if (i + 1 < escaped.size() && (escaped[i + 1] == 'u' || escaped[i + 1] == 'U')) {
        v = ReadHex(escaped, i + 2, 4);
        if (v >= 0) {
          units.push_back(static_cast<uint32_t>(v));
          i += 5;
          continue;
        }
      }
      v = ReadHex(escaped, i + 1, 2);
      if (v >= 0) {
        units.push_back(static_cast<uint32_t>(v));
        i += 2;
        continue;
      }
    }
    // A stray '%' or a raw byte stands for its own code point, as unescape() does.
    units.push_back(static_cast<unsigned char>(c));
  }
  return Utf16ToUtf8(units);
}

// Letters, digits and @*_+-./ stay as they are. Other units up to 0xFF become %XX, and larger
// units become %uXXXX. Code points from 0x10000 up are first split into a surrogate pair. Example:
// U+4E2D followed by a space gives "%u4E2D%20".
std::string EscapeJs(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto unit = [&](uint32_t u) {
    bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                 (u < 0x80 && std::string("@*_+-./").find(static_cast<char>(u)) != std::string::npos);
    if (plain) {
      out += static_cast<char>(u);
    } else if (u <= 0xFF) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += "%u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
    }
  };
  for (uint32_t cp : Utf8ToCodePoints(utf8)) {
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string Utf8ToGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GB18030", "UTF-8");
  // If the converter cannot be opened, the result is an empty string.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  std::string in = utf8;
  char* src = in.data();
  size_t left = in.size();
  char buf[4096];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    // E2BIG only means the buffer filled: the output so far is appended and the loop goes on with
    // an empty buffer. Any other error skips one input byte.
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // Invalid or truncated input: drop the byte and go on.
      ++src;
      --left;
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  // A null input flushes any final output the converter still holds into the buffer.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, dst - buf);
  iconv_close(cd);
  return out;
}

}  // namespace site
