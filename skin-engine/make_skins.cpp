// Writes the program's 25 skins, skin01.she ... skin25.she, into the
// directory given as the only argument. Run at build time; the output is the
// same on every run. Refuses (exit 1) to write a scheme whose texts would be
// hard to read or that duplicates another.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/colour.h"
#include "skin-engine/she_writer.h"

namespace {

// Indexes into Scheme::colours, in the order of the comment above kSchemes.
enum Colour { kWindow, kText, kButton, kButtonText, kEdit, kEditText, kHeader, kSelection };

struct Scheme {
  const char* name;
  std::array<uint32_t, she::kColourCount> colours;
  int stops;      // gradient stops, 0: no gradient section
  int bannerAlpha;  // 0: no banner section
  int tileSide;   // 0: no tile section
};

// window, text, button, buttonText, edit, editText, header, selection
const Scheme kSchemes[] = {
    {u8"翠竹", {0xE8F3E4, 0x1F3A1C, 0xC5E0BC, 0x1F3A1C, 0xFFFFFF, 0x1A2A18, 0xA9D19C, 0xB8DDB0}, 3, 96, 24},
    {u8"秋枫", {0xFBEFE3, 0x4A1F0E, 0xF2C9A5, 0x4A1F0E, 0xFFFAF5, 0x3B1A0C, 0xE8A070, 0xF5C8A0}, 4, 128, 32},
    {u8"墨夜", {0x1E1F24, 0xE6E6E6, 0x33353D, 0xF0F0F0, 0x2A2C33, 0xEDEDED, 0x3C3F4A, 0x4A5A80}, 2, 0, 0},
    {u8"青瓷", {0xE3F0EC, 0x1E3D36, 0xBFDCD3, 0x16332C, 0xF7FCFA, 0x1E3D36, 0x9CC9BC, 0xA8D5C8}, 5, 64, 40},
    {u8"胭脂", {0xFBE9EE, 0x4D1427, 0xF2C2D0, 0x4D1427, 0xFFF7F9, 0x3F1020, 0xE89AB0, 0xF4B9C9}, 3, 112, 16},
    {u8"海蓝", {0xE6F0FA, 0x0F2C4C, 0xBFD7F0, 0x0F2C4C, 0xFFFFFF, 0x0F2C4C, 0x8FB8E0, 0xA9CBEE}, 6, 0, 28},
    {u8"暮紫", {0x2A1F38, 0xEDE3F7, 0x3F2F55, 0xF3ECFA, 0x34274A, 0xEDE3F7, 0x4F3A6B, 0x6A4C8F}, 2, 144, 12},
    {u8"宣纸", {0xF6F0E1, 0x3A3226, 0xE6DCC3, 0x3A3226, 0xFFFCF4, 0x2E281E, 0xD8C9A3, 0xE3D3A8}, 0, 80, 36},
    {u8"松烟", {0x2B2D2A, 0xE0E4DC, 0x404340, 0xE8ECE4, 0x353833, 0xE0E4DC, 0x4A4E48, 0x52604E}, 4, 0, 8},
    {u8"桃夭", {0xFFF0F0, 0x5A1E2A, 0xFFD3D6, 0x5A1E2A, 0xFFFFFF, 0x4A1822, 0xF7AFB6, 0xFBC4CA}, 8, 96, 20},
    {u8"星河", {0x121A33, 0xDCE6FF, 0x1F2A4D, 0xE6EEFF, 0x18223F, 0xDCE6FF, 0x26335E, 0x3A4E8C}, 7, 160, 44},
    {u8"金秋", {0xFFF6DC, 0x4A3608, 0xF7DE9A, 0x4A3608, 0xFFFDF3, 0x3D2C06, 0xEFC65A, 0xF5D98A}, 3, 0, 0},
    {u8"寒梅", {0xF7F4F4, 0x3B0D12, 0xE8D5D7, 0x3B0D12, 0xFFFFFF, 0x2E0A0E, 0xD9A3A9, 0xE9BCC1}, 5, 72, 30},
    {u8"碧湖", {0xE0F4F4, 0x0B3B3D, 0xB3E0E0, 0x0B3B3D, 0xF5FCFC, 0x0B3B3D, 0x7CC7C7, 0x9ED8D8}, 2, 120, 18},
    {u8"琥珀", {0x2E1F12, 0xF5E3C8, 0x48311C, 0xFAEBD5, 0x3A2817, 0xF5E3C8, 0x5C3F22, 0x7A5426}, 6, 136, 26},
    {u8"雪原", {0xF4F7FA, 0x1C2833, 0xDCE4EC, 0x1C2833, 0xFFFFFF, 0x1C2833, 0xC3D1DE, 0xCCDDED}, 0, 0, 48},
    {u8"丹霞", {0x3A1412, 0xF7E1DC, 0x55201C, 0xFBEAE6, 0x461A17, 0xF7E1DC, 0x6B2924, 0x8C3A30}, 4, 104, 10},
    {u8"薄荷", {0xEAFBF3, 0x0E3B28, 0xC2F0DA, 0x0E3B28, 0xFFFFFF, 0x0E3B28, 0x8FE0BA, 0xA8E8CA}, 3, 88, 34},
    {u8"黛山", {0x17261F, 0xDDEDE4, 0x24382E, 0xE6F3EB, 0x1E3028, 0xDDEDE4, 0x2E473A, 0x3F6650}, 9, 0, 22},
    {u8"晴空", {0xEEF6FF, 0x12335A, 0xCDE4FF, 0x12335A, 0xFFFFFF, 0x12335A, 0x9ECBFF, 0xB5D7FF}, 2, 152, 0},
    {u8"紫藤", {0xF3EEFA, 0x35204F, 0xDED0F0, 0x35204F, 0xFDFBFF, 0x2C1A42, 0xC3ACE3, 0xD0BDEA}, 5, 96, 38},
    {u8"檀香", {0xF2E6D8, 0x3E2A17, 0xDCC3A5, 0x3E2A17, 0xFBF5EE, 0x33220F, 0xC8A57E, 0xD9BC96}, 4, 0, 14},
    {u8"夜航", {0x0F1E2E, 0xD6E4F2, 0x1A3046, 0xE2EDF7, 0x152638, 0xD6E4F2, 0x22405E, 0x2E5A85}, 3, 128, 42},
    {u8"柳烟", {0xEEF1E8, 0x2B3322, 0xD6DDC8, 0x2B3322, 0xFBFCF8, 0x242B1C, 0xBCC8A6, 0xC9D4B3}, 0, 72, 6},
    {u8"朱砂", {0xFFF5F0, 0x5C1208, 0xF5C6B8, 0x5C1208, 0xFFFFFF, 0x4A0E06, 0xEBA08C, 0xF3B9A8}, 6, 112, 46},
};

double Contrast(uint32_t a, uint32_t b) { return ui::ContrastRatio(a, b); }

// Blends each of the low three 8-bit channels linearly from a (t = 0) to b (t = 255). Bits above
// the 24th are dropped. Example: 0x000000 and 0xFFFFFF at t = 128 give 128 per channel, i.e.
// 0x808080.
uint32_t Mix(uint32_t a, uint32_t b, int t /*0..255*/) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
    out |= uint32_t((ca * (255 - t) + cb * t) / 255) << shift;
  }
  return out;
}

// A 16-bit stop count, then for each stop a position byte and a 32-bit colour mixed from window
// toward header by that position. Positions are spread evenly over 0..255: three stops give 0, 127
// and 255. It is only called for a nonzero count, and every nonzero count in the table is at least
// 2.
std::string GradientPayload(const Scheme& s) {
  std::string p;
  she::PutLe16(p, uint32_t(s.stops));
  for (int i = 0; i < s.stops; ++i) {
    const int pos = i * 255 / (s.stops - 1);
    p += char(pos);
    she::PutLe32(p, Mix(s.colours[kWindow], s.colours[kHeader], pos));
  }
  return p;
}

// The header colour followed by one alpha byte.
std::string BannerPayload(const Scheme& s) {
  std::string p;
  she::PutLe32(p, s.colours[kHeader]);
  p += char(s.bannerAlpha);
  return p;
}

// A soft diagonal weave between the window and button colours.
std::string TilePayload(const Scheme& s, unsigned seed) {
  // Width and height, both tileSide, then RGB triples row by row. Diagonal bands four pixels wide
  // alternate between weights 96 and 32. The top four bits of the LCG seed add 0..15 of grain. The
  // seed comes from the skin's index, so each run writes the same bytes.
  std::string p;
  she::PutLe16(p, uint32_t(s.tileSide));
  she::PutLe16(p, uint32_t(s.tileSide));
  for (int y = 0; y < s.tileSide; ++y) {
    for (int x = 0; x < s.tileSide; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int weave = ((x + y) % 8 < 4 ? 96 : 32) + int(seed >> 28);
      const uint32_t c = Mix(s.colours[kWindow], s.colours[kButton], weave);
      p += char(c >> 16 & 0xFF);
      p += char(c >> 8 & 0xFF);
      p += char(c & 0xFF);
    }
  }
  return p;
}

// Checks five text-on-background pairs against ui::kReadableContrast. It reports every failing
// pair instead of stopping at the first, so one run lists them all.
bool Readable(const Scheme& s) {
  const struct {
    Colour fore, back;
  } pairs[] = {{kText, kWindow},      {kButtonText, kButton}, {kEditText, kEdit},
               {kText, kHeader},      {kEditText, kSelection}};
  bool ok = true;
  for (const auto& pair : pairs) {
    const double ratio = Contrast(s.colours[pair.fore], s.colours[pair.back]);
    if (ratio < ui::kReadableContrast) {
      // The colours are printed as Colour enum values, e.g. 1 on 0 for text on window.
      std::fprintf(stderr, "make_skins: %s: colours %d on %d have contrast %.2f (< 4.5)\n", s.name, pair.fore,
                   pair.back, ratio);
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_skins <output directory>\n");
    return 2;
  }
  static_assert(sizeof kSchemes / sizeof kSchemes[0] == 25, "the program carries 25 skins");
  std::set<std::string> names;
  std::set<std::array<uint32_t, she::kColourCount>> palettes;
  bool ok = true;
  for (const Scheme& s : kSchemes) {
    // Readable is called first so every scheme is checked and reported even after an earlier
    // failure.
    ok = Readable(s) && ok;
    // The name and the palette must each be unique. A repeat of either counts as a duplicate.
    if (!names.insert(s.name).second || !palettes.insert(s.colours).second) {
      std::fprintf(stderr, "make_skins: %s duplicates another skin\n", s.name);
      ok = false;
    }
  }
  // Nothing is written unless every scheme passed.
  if (!ok) return 1;

  // The index counts from 1 and is used both for the file number (skin01 ... skin25) and as the
  // tile seed.
  unsigned index = 0;
  for (const Scheme& s : kSchemes) {
    ++index;
    // NAME and COLR are always written; GRAD, BANR and TILE only when the scheme sets them.
    std::vector<she::Section> sections = {{"NAME", s.name}, {"COLR", she::ColoursPayload(s.colours)}};
    if (s.stops) sections.push_back({"GRAD", GradientPayload(s)});
    if (s.bannerAlpha) sections.push_back({"BANR", BannerPayload(s)});
    if (s.tileSide) sections.push_back({"TILE", TilePayload(s, index)});
    const std::string file = she::Build(sections);

    char path[4096];
    std::snprintf(path, sizeof path, "%s/skin%02u.she", argv[1], index);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    out.close();
    // Checking after close catches a failed open, write or flush, because all of them set the
    // stream's failure state.
    if (!out) {
      std::fprintf(stderr, "make_skins: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
