// The skin engine: reads a skin file (FORMAT.md), checks every byte of it and
// hands the skin's name and colours to the host. The input is untrusted: every
// length is checked against what is left before it is used, and nothing is
// applied unless the whole file is valid.
#include "skin-engine/skin_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skin-engine/she_format.h"

// Gives both entry points C linkage and default visibility, so the host can find them by their
// plain names when it loads the library at run time.
#define SKIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Calls come from the host's UI thread only.
KorvaneSkinHost gHost;
// gHost is read only while this is true: SkinH_SetHost sets it after copying a table, and clears
// it for NULL.
bool gHasHost = false;

// Owns a malloc'd block that ReadFile grows with realloc. Copying is deleted so the block is freed
// once, by the destructor, on every return path. That includes a failed realloc, where data still
// holds the old block.
struct Buffer {
  unsigned char* data = nullptr;
  size_t size = 0;
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { std::free(data); }
};

// Reads at most kMaxFileSize bytes; a longer file, a directory or a read
// error fails.
bool ReadFile(const char* path, Buffer& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  size_t capacity = 4096;
  out.data = static_cast<unsigned char*>(std::malloc(capacity));
  bool ok = out.data != nullptr;
  while (ok) {
    if (out.size == capacity) {
      // Capacity doubles from 4096 up to kMaxFileSize, and a full buffer of that size still grows
      // once more. So a file of exactly kMaxFileSize bytes reads to its end and passes. A longer
      // one either stops here or fails the size test on return.
      if (capacity > she::kMaxFileSize) {
        ok = false;
        break;
      }
      capacity *= 2;
      auto* grown = static_cast<unsigned char*>(std::realloc(out.data, capacity));
      if (!grown) {
        ok = false;
        break;
      }
      out.data = grown;
    }
    const size_t got = std::fread(out.data + out.size, 1, capacity - out.size, f);
    out.size += got;
    if (got == 0) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  return ok && out.size <= she::kMaxFileSize;
}

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF)
// without control characters.
bool IsCleanUtf8(const unsigned char* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F) return false;
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp, min;
    // Lead bytes C0, C1 and F5 to FF are refused here. The min test below catches the other
    // overlong forms: for example, E0 80 80 decodes to 0, which is under 0x800, so it fails.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut short by the end of the buffer fails rather than reading past it.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
    i += len;
  }
  return true;
}

// Every section tag, known or not, must be four uppercase ASCII letters or digits, or the whole
// file fails.
bool IsTagByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

struct Skin {
  // One byte beyond the longest allowed name, for the terminating zero.
  char name[she::kMaxNameBytes + 1];
  uint32_t colours[she::kColourCount];
};

// The payload is a 16-bit stop count, then five bytes per stop: a position byte and a 32-bit
// colour. For example, 2 stops need exactly 12 bytes. Positions may repeat but never fall.
bool CheckGradient(const unsigned char* p, size_t n) {
  if (n < 2) return false;
  const uint16_t stops = she::Le16(p);
  if (stops < she::kMinStops || stops > she::kMaxStops || n != 2 + size_t(stops) * 5) return false;
  unsigned last = 0;
  for (uint16_t i = 0; i < stops; ++i) {
    const unsigned char* stop = p + 2 + size_t(i) * 5;
    if (stop[0] < last || she::Le32(stop + 1) > she::kMaxColour) return false;
    last = stop[0];
  }
  return true;
}

// Exactly five bytes: a colour, then one byte that is not checked.
bool CheckBanner(const unsigned char* p, size_t n) {
  return n == 5 && she::Le32(p) <= she::kMaxColour;
}

bool CheckTile(const unsigned char* p, size_t n) {
  if (n < 4) return false;
  const uint32_t w = she::Le16(p), h = she::Le16(p + 2);
  if (w == 0 || h == 0 || w > she::kMaxTileSide || h > she::kMaxTileSide) return false;
  // Three bytes per pixel follow the 4-byte size, so a 2 by 3 tile needs exactly 22 bytes. With
  // both sides at most 256 the product cannot overflow.
  return n == 4 + size_t(w) * h * 3;
}

bool Parse(const unsigned char* data, size_t size, Skin& skin) {
  // The size test comes first so that the fixed header reads below stay inside the buffer. The
  // length field must equal the real size, and the checksum covers every byte after the header.
  if (size < she::kHeaderSize) return false;
  if (std::memcmp(data, she::kMagic, 4) != 0) return false;
  if (she::Le16(data + she::kVersionAt) != she::kVersion) return false;
  if (she::Le16(data + she::kFlagsAt) != 0) return false;
  if (she::Le32(data + she::kLengthAt) != size) return false;
  if (she::Le32(data + she::kChecksumAt) != she::Crc32(data + she::kHeaderSize, size - she::kHeaderSize))
    return false;

  bool seenName = false, seenColours = false, seenGradient = false, seenBanner = false, seenTile = false;
  size_t at = she::kHeaderSize;
  while (at < size) {
    if (size - at < she::kSectionHeaderSize) return false;
    const unsigned char* head = data + at;
    for (int k = 0; k < 4; ++k)
      if (!IsTagByte(head[k])) return false;
    const uint32_t tag = she::Le32(head);
    const size_t length = she::Le32(head + 4);
    at += she::kSectionHeaderSize;
    // The length is compared with what is left rather than added to at, so a huge value cannot
    // wrap around.
    if (length > size - at) return false;
    const unsigned char* p = data + at;
    at += length;

    // Each known section may appear at most once; a second copy fails the whole file.
    auto once = [](bool& seen) {
      if (seen) return false;
      seen = true;
      return true;
    };
    if (tag == she::kTagName) {
      if (!once(seenName) || length == 0 || length > she::kMaxNameBytes || !IsCleanUtf8(p, length))
        return false;
      std::memcpy(skin.name, p, length);
      skin.name[length] = '\0';
    } else if (tag == she::kTagColours) {
      if (!once(seenColours) || length != 4 * she::kColourCount) return false;
      for (int i = 0; i < she::kColourCount; ++i) {
        skin.colours[i] = she::Le32(p + 4 * i);
        if (skin.colours[i] > she::kMaxColour) return false;
      }
    } else if (tag == she::kTagGradient) {
      if (!once(seenGradient) || !CheckGradient(p, length)) return false;
    } else if (tag == she::kTagBanner) {
      if (!once(seenBanner) || !CheckBanner(p, length)) return false;
    } else if (tag == she::kTagTile) {
      if (!once(seenTile) || !CheckTile(p, length)) return false;
    }
    // Sections of later versions are skipped.
  }
  // Gradient, banner and tile are only validated, and none of them reaches the host. Name and
  // colours are both required, so the Skin is fully filled whenever this returns true.
  return seenName && seenColours;
}

}  // namespace

SKIN_EXPORT int SkinH_SetHost(const KorvaneSkinHost* host) {
  if (!host) {
    gHasHost = false;
    return 1;
  }
  // A table older than this engine, or one without setColours, is refused without touching gHost,
  // so the previous host stays. Newer versions are accepted, and only the fields this engine knows
  // are copied.
  if (host->version < KORVANE_SKIN_HOST_VERSION || !host->setColours) return 0;
  gHost = *host;
  gHasHost = true;
  return 1;
}

SKIN_EXPORT int SkinH_AttachEx(const char* skinPath, const char* /*password*/) {
  if (!gHasHost || !skinPath) return 0;
  Buffer file;
  if (!ReadFile(skinPath, file)) return 0;
  Skin skin;
  // The host is called only after the whole file has passed. Because skin lives on this stack
  // frame, name and colours are valid only during the callback.
  if (!Parse(file.data, file.size, skin)) return 0;
  gHost.setColours(gHost.context, skin.name, skin.colours, she::kColourCount);
  return 1;
}
