#pragma once
// GBK/GB18030 to UTF-8 with a map back to the source bytes (regex internals).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rx::detail {

// `in` decoded character by character: ASCII as is, two-byte GBK and
// four-byte GB18030 sequences to their code points, every other byte to
// U+FFFD on its own. The result is always valid UTF-8.
//
// A Subject's text is kept with a copy of the source and a map: every UTF-8
// offset that starts a character (and the end) leads back to the offset in
// the source where that character starts. The map costs one byte per UTF-8
// byte: an offset is a 32-bit base per block of 64 UTF-8 bytes plus an 8-bit
// step. No character has more than two source bytes per UTF-8 byte (a
// four-byte sequence decodes to at least two), so a block spans at most
// 4 + 2 * 63 source bytes and every step fits. Everything lives in one
// allocation, sized exactly by a first pass over the text.
class Decoded {
 public:
  Decoded(std::string_view in, bool withMap);

  const char* data() const { return utf8_; }
  size_t size() const { return size_; }
  // Only with the map.
  std::string_view source() const { return {source_, sourceSize_}; }
  size_t SourceOffset(size_t utf8Offset) const { return base_[utf8Offset >> kBlockBits] + step_[utf8Offset]; }

 private:
  static constexpr unsigned kBlockBits = 6;
  static_assert(4 + 2 * ((1u << kBlockBits) - 1) <= UINT8_MAX, "a block's steps must fit in 8 bits");
  std::unique_ptr<char[]> block_;
  const uint32_t* base_ = nullptr;
  const char* source_ = nullptr;
  size_t sourceSize_ = 0;
  const char* utf8_ = nullptr;
  size_t size_ = 0;
  const uint8_t* step_ = nullptr;
};

std::string DecodeGbk(std::string_view in);

}  // namespace rx::detail
