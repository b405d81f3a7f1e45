/*
 * Each setting is read from its environment variable on every call and falls back to a built-in
 * default when that variable is unset or empty. DataRoot chains its fallbacks: KORVANE_DATA, then
 * an absolute XDG_DATA_HOME, then the home directory from HOME, the password database or "/tmp".
 * Nothing is cached, so a changed variable takes effect on the next call.
 */
#include "platform/files/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace settings {
namespace {

constexpr int kDefaultSitePort = 18080;

// An unset and an empty variable both mean "use the default".
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" is kept: "///" becomes "/", and "/a//" becomes "/a".
std::string WithoutTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::string SiteRoot() {
  std::string root = Env("KORVANE_SITE");
  if (root.empty()) root = "http://127.0.0.1:" + std::to_string(kDefaultSitePort) + "/";
  if (root.back() != '/') root += '/';
  return root;
}

int DefaultSitePort() { return kDefaultSitePort; }

std::string HomePage() {
  std::string page = Env("KORVANE_HOME_PAGE");
  // By default the player shows the site's own front page.
  return page.empty() ? SiteRoot() : page;
}

std::string DataRoot() {
  std::string root = Env("KORVANE_DATA");
  if (!root.empty()) return WithoutTrailingSlashes(root);
  // XDG asks to ignore a relative XDG_DATA_HOME.
  const std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return WithoutTrailingSlashes(xdg) + "/korvane";
  return WithoutTrailingSlashes(HomeDirectory()) + "/.local/share/korvane";
}

std::string AudioOutput() {
  std::string out = Env("KORVANE_AUDIO");
  return out.empty() ? "auto" : out;
}

std::string MpvLibrary() {
  std::string name = Env("KORVANE_LIBMPV");
  return name.empty() ? "libmpv.so.2" : name;
}

std::string CurlLibrary() {
  std::string name = Env("KORVANE_LIBCURL");
  return name.empty() ? "libcurl.so.4" : name;
}

}  // namespace settings
