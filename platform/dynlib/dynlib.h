#pragma once
// Shared libraries that only some of the program's work needs (the media
// engine, the HTTP client) are opened on first use rather than at start:
// the program links against neither, and its own definitions of the
// functions it calls forward to a table filled once from the library.

#include <string>

namespace dynlib {

// Opens `soname` (RTLD_NOW, RTLD_LOCAL) and resolves every name in `names`
// into the matching slot of `slots`. On any failure nothing is kept open, a
// note naming `what` and the reason goes to stderr, and the reason is
// returned; an empty string means success.
std::string Open(const std::string& soname, const char* what, const char* const* names, void** slots, int count);

// Media engine (libmpv): loaded by the first call of any of its functions,
// or ahead of time on a thread of its own by Preload. Available() loads or
// waits for a load under way; Failed() only tells whether a load has already
// failed, without loading; Problem() is why it failed, or empty.
namespace mpv {
void Preload();
bool Available();
bool Failed();
std::string Problem();
}  // namespace mpv

// HTTP client (libcurl): loaded by the first request.
namespace curl {
bool Available();
std::string Problem();
}  // namespace curl

}  // namespace dynlib
