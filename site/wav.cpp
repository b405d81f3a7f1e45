// The site's audio: a short sine tone per chapter, as a plain PCM WAV file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "site.h"

namespace site {
namespace {

constexpr int kRate = 8000;

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::string ToneWav(double hz, double seconds) {
  const auto samples = static_cast<uint32_t>(std::lround(std::max(0.0, seconds) * kRate));
  const uint32_t dataBytes = samples * 2;
  std::string wav;
  wav.reserve(44 + dataBytes);
  wav += "RIFF";
  Put32(wav, 36 + dataBytes);
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, kRate);
  Put32(wav, kRate * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, dataBytes);
  // A 20 ms ramp at both ends keeps players from clicking.
  const double ramp = 0.02 * kRate;
  const double pi = std::acos(-1.0);
  for (uint32_t i = 0; i < samples; ++i) {
    double gain = std::min({1.0, i / ramp, (samples - 1 - i) / ramp});
    double v = 0.4 * gain * std::sin(2 * pi * hz * i / kRate);
    Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
  }
  return wav;
}

double ChapterPitchHz(const std::string& idCode, int chapter) {
  unsigned bookShift = 0;
  for (char c : idCode) bookShift = bookShift * 31 + static_cast<unsigned char>(c);
  return 220.0 + 10.0 * ((chapter - 1) % 300) + bookShift % 7;
}

}  // namespace site
