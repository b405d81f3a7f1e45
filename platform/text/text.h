#pragma once
// GBK texts: every text of the program is a std::string holding GBK bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// UTF-8 to GB18030. Invalid input bytes and a truncated sequence at the end
// are dropped. Never throws.
std::string Utf8ToGb18030(std::string_view utf8);

// GB18030/GBK to UTF-8, for the GUI boundary. Invalid bytes become U+FFFD.
std::string Gb18030ToUtf8(std::string_view gbk);

// Removes ASCII blank, \t, \r, \n, \v and \f at both ends.
std::string Trim(std::string_view s);

// The form run time's text to integer: leading ASCII whitespace, optional
// sign, decimal digits up to the first non-digit. No digits gives 0; values
// beyond int32 clamp to INT32_MIN/INT32_MAX.
int32_t ToInt(std::string_view s);

// Plain decimal.
std::string FromInt(long long v);

// The bytes before the first zero byte (all of them when there is none).
std::string CutAtZero(std::string_view bytes);

}  // namespace text
