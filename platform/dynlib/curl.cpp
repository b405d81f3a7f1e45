// The libcurl functions the program calls, forwarding to the library once it
// is loaded. Without the library every call fails as libcurl reports a
// failure: no handle is ever made, so every request fails.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "platform/dynlib/dynlib.h"
#include "platform/files/settings.h"

namespace {

#define KORVANE_CURL_FUNCTIONS(X)                                                                          \
  X(curl_global_init) X(curl_global_cleanup) X(curl_version) X(curl_easy_init) X(curl_easy_setopt)         \
  X(curl_easy_perform) X(curl_easy_getinfo) X(curl_easy_cleanup) X(curl_easy_reset) X(curl_easy_strerror) \
  X(curl_slist_append) X(curl_slist_free_all)

enum Slot {
#define X(f) k_##f,
  KORVANE_CURL_FUNCTIONS(X)
#undef X
  kCount
};

const char* const kNames[] = {
#define X(f) #f,
    KORVANE_CURL_FUNCTIONS(X)
#undef X
};

struct Library {
  std::string problem;
  void* slots[kCount] = {};
};

const Library& Load() {
  static const Library* library = [] {
    auto* l = new Library;  // never freed: requests may run while the process ends
    l->problem = dynlib::Open(settings::CurlLibrary(), "the HTTP client libcurl", kNames, l->slots, kCount);
    return l;
  }();
  return *library;
}

const Library* Api() {
  const Library& l = Load();
  return l.problem.empty() ? &l : nullptr;
}

#define FN(l, f) reinterpret_cast<decltype(&::f)>((l)->slots[k_##f])

using Callback = void (*)();

}  // namespace

namespace dynlib::curl {

bool Available() { return Api() != nullptr; }

std::string Problem() { return Load().problem; }

}  // namespace dynlib::curl

extern "C" {

CURLcode curl_global_init(long flags) {
  const Library* l = Api();
  return l ? FN(l, curl_global_init)(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
  if (const Library* l = Api()) FN(l, curl_global_cleanup)();
}

char* curl_version(void) {
  static char none[] = "libcurl is not loaded";
  const Library* l = Api();
  return l ? FN(l, curl_version)() : none;
}

CURL* curl_easy_init(void) {
  const Library* l = Api();
  return l ? FN(l, curl_easy_init)() : nullptr;
}

// Variadic: the option's number range tells the type of its one argument.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  const Library* l = Api();
  if (!l) return CURLE_FAILED_INIT;
  const auto setopt = FN(l, curl_easy_setopt);
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    rc = setopt(curl, option, va_arg(ap, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    rc = setopt(curl, option, va_arg(ap, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    rc = setopt(curl, option, va_arg(ap, Callback));
  else if (option < CURLOPTTYPE_BLOB)
    rc = setopt(curl, option, va_arg(ap, curl_off_t));
  else
    rc = setopt(curl, option, va_arg(ap, void*));  // a struct curl_blob*
  va_end(ap);
  return rc;
}

CURLcode curl_easy_perform(CURL* curl) {
  const Library* l = Api();
  return l ? FN(l, curl_easy_perform)(curl) : CURLE_FAILED_INIT;
}

// Every kind of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  const Library* l = Api();
  if (!l) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  void* out = va_arg(ap, void*);
  va_end(ap);
  return FN(l, curl_easy_getinfo)(curl, info, out);
}

void curl_easy_cleanup(CURL* curl) {
  if (const Library* l = Api()) FN(l, curl_easy_cleanup)(curl);
}

void curl_easy_reset(CURL* curl) {
  if (const Library* l = Api()) FN(l, curl_easy_reset)(curl);
}

const char* curl_easy_strerror(CURLcode code) {
  const Library* l = Api();
  return l ? FN(l, curl_easy_strerror)(code) : "libcurl is not loaded";
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  const Library* l = Api();
  return l ? FN(l, curl_slist_append)(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  if (const Library* l = Api()) FN(l, curl_slist_free_all)(list);
}

}  // extern "C"
