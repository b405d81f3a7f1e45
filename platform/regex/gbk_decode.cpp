#include "gbk_decode.h"

#include <iconv.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace rx::detail {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr unsigned kTrailCount = 0xFE - 0x40 + 1;  // two-byte trail 0x40..0xFE
// Four-byte sequences b1 b2 b3 b4 (b1, b3 in 0x81..0xFE; b2, b4 in 0x30..0x39)
// are numbered linearly. 0x81308130..0x8431A439 cover the rest of the BMP
// (looked up in a table); from 0x90308130 on they map to U+10000 onwards.
constexpr uint32_t kBmpFourCount = 39420;
constexpr uint32_t kSupplementaryBase = 189000;  // linear number of 0x90308130

uint32_t FourByteLinear(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
  return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

// Code points of all two-byte and BMP four-byte sequences, 0 where invalid.
// Built once from iconv so that decoding itself is table lookups only.
struct Tables {
  std::vector<uint32_t> two;
  std::vector<uint32_t> four;
};

uint32_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t len) {
  char in[4];
  for (size_t i = 0; i < len; ++i) in[i] = static_cast<char>(bytes[i]);
  unsigned char out[8];
  char* src = in;
  size_t srcLeft = len;
  char* dst = reinterpret_cast<char*>(out);
  size_t dstLeft = sizeof out;
  const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (rc == static_cast<size_t>(-1)) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  if (srcLeft != 0 || sizeof out - dstLeft != 4) return 0;
  const uint32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t{out[3]} << 24);
  // ASCII never comes from a multi-byte sequence; surrogates are not characters.
  if (cp < 0x80 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return cp;
}

const Tables& GetTables() {
  static Tables tables;
  static std::once_flag once;
  std::call_once(once, [] {
    tables.two.assign(126 * kTrailCount, 0);
    tables.four.assign(kBmpFourCount, 0);
    const iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;  // everything non-ASCII decodes as U+FFFD
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const unsigned char seq[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        tables.two[(lead - 0x81) * kTrailCount + (trail - 0x40)] = ConvertOne(cd, seq, 2);
      }
    }
    for (uint32_t n = 0; n < kBmpFourCount; ++n) {
      const unsigned char seq[4] = {
          static_cast<unsigned char>(0x81 + n / 12600), static_cast<unsigned char>(0x30 + n / 1260 % 10),
          static_cast<unsigned char>(0x81 + n / 10 % 126), static_cast<unsigned char>(0x30 + n % 10)};
      tables.four[n] = ConvertOne(cd, seq, 4);
    }
    iconv_close(cd);
  });
  return tables;
}

// Decodes the character at in[i]; returns its code point and sets `len`.
inline uint32_t DecodeAt(const Tables& t, const unsigned char* in, size_t n, size_t i, size_t& len) {
  len = 1;
  const unsigned b1 = in[i];
  if (b1 < 0x81 || b1 > 0xFE || i + 1 >= n) return kReplacement;
  const unsigned b2 = in[i + 1];
  if (b2 >= 0x40 && b2 <= 0xFE) {
    const uint32_t cp = t.two[(b1 - 0x81) * kTrailCount + (b2 - 0x40)];
    if (cp == 0) return kReplacement;
    len = 2;
    return cp;
  }
  if (b2 < 0x30 || b2 > 0x39 || i + 3 >= n) return kReplacement;
  const unsigned b3 = in[i + 2];
  const unsigned b4 = in[i + 3];
  if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return kReplacement;
  const uint32_t linear = FourByteLinear(b1, b2, b3, b4);
  uint32_t cp = 0;
  if (linear < kBmpFourCount) {
    cp = t.four[linear];
  } else if (linear >= kSupplementaryBase && linear - kSupplementaryBase <= 0x10FFFF - 0x10000) {
    cp = 0x10000 + (linear - kSupplementaryBase);
  }
  if (cp == 0) return kReplacement;
  len = 4;
  return cp;
}

size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

Decoded::Decoded(std::string_view text, bool withMap) {
  const Tables& t = GetTables();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();

  size_t m = 0;
  for (size_t i = 0; i < n;) {
    if (in[i] < 0x80) {
      ++m;
      ++i;
      continue;
    }
    size_t len;
    m += Utf8Length(DecodeAt(t, in, n, i, len));
    i += len;
  }

  // One block: block bases (aligned first), source copy, UTF-8, steps. Left
  // uninitialised; every byte that is ever read is written below.
  const size_t baseCount = withMap ? (m >> kBlockBits) + 1 : 0;
  const size_t sourceSize = withMap ? n : 0;
  const size_t stepCount = withMap ? m + 1 : 0;
  block_.reset(new char[baseCount * sizeof(uint32_t) + sourceSize + m + stepCount + 1]);
  auto* base = reinterpret_cast<uint32_t*>(block_.get());
  char* source = block_.get() + baseCount * sizeof(uint32_t);
  auto* o = reinterpret_cast<unsigned char*>(source + sourceSize);
  uint8_t* step = withMap ? reinterpret_cast<uint8_t*>(o + m) : nullptr;
  if (withMap) std::copy(text.begin(), text.end(), source);
  base_ = base;
  source_ = source;
  sourceSize_ = sourceSize;
  utf8_ = reinterpret_cast<const char*>(o);
  size_ = m;
  step_ = step;

  constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;
  uint32_t blockBase = 0;
  // Records that UTF-8 bytes [from, to) belong to the character at source offset `at`.
  auto mapBytes = [&](size_t from, size_t to, size_t at) {
    for (size_t k = from; k < to; ++k) {
      if ((k & kBlockMask) == 0) base[k >> kBlockBits] = blockBase = static_cast<uint32_t>(at);
      step[k] = static_cast<uint8_t>(at - blockBase);
    }
  };
  size_t used = 0;
  size_t i = 0;
  while (i < n) {
    const unsigned b = in[i];
    if (b < 0x80) {
      o[used] = static_cast<unsigned char>(b);
      if (step) mapBytes(used, used + 1, i);
      ++used;
      ++i;
      continue;
    }
    size_t len;
    const uint32_t cp = DecodeAt(t, in, n, i, len);
    const size_t first = used;
    if (cp < 0x800) {
      o[used++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      o[used++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      o[used++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      o[used++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      o[used++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      o[used++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      o[used++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      o[used++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      o[used++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    if (step) mapBytes(first, used, i);
    i += len;
  }
  if (step) mapBytes(used, used + 1, n);  // the end maps to the end
}

std::string DecodeGbk(std::string_view in) {
  const Decoded d(in, false);
  return std::string(d.data(), d.size());
}

}  // namespace rx::detail
