// Contrast between two colours (0xRRGGBB), as the web's accessibility
// guidelines measure it: skins are made and drawn so that text stays readable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

inline double RelativeLuminance(uint32_t rgb) {
  auto channel = [](uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

inline double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least ratio at which text reads well.
constexpr double kReadableContrast = 4.5;

}  // namespace ui
