// The record the kill test's writer keeps rewriting: generation n is a value
// that shows whether it was written whole.
#pragma once

#include <string>

namespace killtest {

inline const char* const kSection = "听小说";
inline const char* const kKey = "小说章节";

// "n:" + 48 KiB that depend on n + ":n", large enough that a kill often lands
// in the middle of writing it.
inline std::string Value(unsigned long n) {
  std::string v = std::to_string(n) + ":";
  unsigned long x = n * 2654435761u + 1;
  for (int i = 0; i < 48 * 1024; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    v += static_cast<char>('a' + (x >> 59) % 26);
  }
  return v + ":" + std::to_string(n);
}

// The whole file with generation n in it.
inline std::string File(unsigned long n) {
  return "[说明]\r\n注意=请不要改变本文件内容\r\n[听小说]\r\n小说章节=" + Value(n) + "\r\n续播=真\r\n";
}

}  // namespace killtest
