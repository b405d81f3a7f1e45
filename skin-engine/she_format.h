// The skin file layout (FORMAT.md), shared by the engine, the skin generator
// and the tests. Header-only and free of the C++ library so that the engine
// stays a plain C-ABI module.
#pragma once

#include <cstddef>
#include <cstdint>

namespace she {

constexpr unsigned char kMagic[4] = {'.', 'S', 'H', 'E'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;  // magic, version, flags, length, checksum
constexpr size_t kSectionHeaderSize = 8;  // tag, payload length
constexpr size_t kMaxFileSize = 1u << 20;
constexpr size_t kMaxNameBytes = 255;
constexpr int kColourCount = 8;
constexpr uint32_t kMaxColour = 0xFFFFFF;
constexpr int kMinStops = 2;
constexpr int kMaxStops = 16;
constexpr uint32_t kMaxTileSide = 256;

// Offsets inside the header.
constexpr size_t kVersionAt = 4;
constexpr size_t kFlagsAt = 6;
constexpr size_t kLengthAt = 8;
constexpr size_t kChecksumAt = 12;

// Section tags, as their four ASCII bytes read little-endian.
constexpr uint32_t Tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
constexpr uint32_t kTagName = Tag("NAME");
constexpr uint32_t kTagColours = Tag("COLR");
constexpr uint32_t kTagGradient = Tag("GRAD");
constexpr uint32_t kTagBanner = Tag("BANR");
constexpr uint32_t kTagTile = Tag("TILE");

inline uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, initial and final
// value 0xFFFFFFFF): the same value zlib's crc32() gives.
struct CrcTable {
  uint32_t v[256];
  constexpr CrcTable() : v() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[i] = c;
    }
  }
};
inline uint32_t Crc32(const unsigned char* p, size_t n) {
  static constexpr CrcTable kTable;
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = kTable.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace she
