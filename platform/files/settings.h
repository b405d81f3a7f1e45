#pragma once
// Settings: built-in defaults, each overridable by an environment variable.
// Nothing is read from the command line. Values are read on every call.

#include <string>

namespace settings {

// The site's root address, always ending in "/". KORVANE_SITE, default the
// stand-in site "http://127.0.0.1:18080/".
std::string SiteRoot();

// The port of the default site root: 18080.
int DefaultSitePort();

// The HTML view's start page. KORVANE_HOME_PAGE, default the site's root address.
std::string HomePage();

// Holds drive_c/ and the registry file, without a trailing "/". KORVANE_DATA,
// default $XDG_DATA_HOME/korvane, else $HOME/.local/share/korvane.
std::string DataRoot();

// The audio output of the media engine. KORVANE_AUDIO, default "auto"
// (tests use "null").
std::string AudioOutput();

// The shared libraries opened on first use, by file name or path.
// KORVANE_LIBMPV, default "libmpv.so.2"; KORVANE_LIBCURL, default "libcurl.so.4".
std::string MpvLibrary();
std::string CurlLibrary();

}  // namespace settings
