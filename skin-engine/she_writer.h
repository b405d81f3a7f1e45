// Writing skin files: used by the skin generator and by tests that build
// valid and deliberately broken files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "skin-engine/she_format.h"

namespace she {

inline void PutLe16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
inline void PutLe32(std::string& s, uint32_t v) {
  PutLe16(s, v & 0xFFFF);
  PutLe16(s, v >> 16);
}

struct Section {
  std::string tag;  // four ASCII bytes
  std::string payload;
};

inline std::string ColoursPayload(const std::array<uint32_t, kColourCount>& colours) {
  std::string p;
  for (uint32_t c : colours) PutLe32(p, c);
  return p;
}

// Sets the header's length and checksum from the bytes that follow it.
inline void Seal(std::string& file) {
  if (file.size() < kHeaderSize) return;
  std::string length, crc;
  PutLe32(length, uint32_t(file.size()));
  PutLe32(crc, Crc32(reinterpret_cast<const unsigned char*>(file.data()) + kHeaderSize,
                     file.size() - kHeaderSize));
  file.replace(kLengthAt, 4, length);
  file.replace(kChecksumAt, 4, crc);
}

inline std::string Build(const std::vector<Section>& sections, uint16_t version = kVersion) {
  std::string file(reinterpret_cast<const char*>(kMagic), 4);
  PutLe16(file, version);
  PutLe16(file, 0);  // flags
  PutLe32(file, 0);  // length, set by Seal
  PutLe32(file, 0);  // checksum, set by Seal
  for (const Section& s : sections) {
    file += s.tag;
    PutLe32(file, uint32_t(s.payload.size()));
    file += s.payload;
  }
  Seal(file);
  return file;
}

}  // namespace she
