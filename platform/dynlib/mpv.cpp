// The libmpv functions the program calls, forwarding to the library once it
// is loaded. Without the library every call fails the way libmpv reports a
// failure: no handle is ever made, so nothing else is reached with one.
#include <mpv/client.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/dynlib/dynlib.h"
#include "platform/files/settings.h"

namespace {

// One list of every libmpv function forwarded here, expanded twice below so the slot enum and the
// name table always line up: slot k_mpv_create holds the address found for the name "mpv_create".
#define KORVANE_MPV_FUNCTIONS(X)                                                                              \
  X(mpv_error_string) X(mpv_free) X(mpv_create) X(mpv_initialize) X(mpv_destroy) X(mpv_terminate_destroy)    \
  X(mpv_free_node_contents) X(mpv_set_option) X(mpv_set_option_string) X(mpv_command) X(mpv_command_node)    \
  X(mpv_command_ret) X(mpv_command_string) X(mpv_set_property) X(mpv_set_property_string) X(mpv_get_property) \
  X(mpv_get_property_string) X(mpv_observe_property) X(mpv_unobserve_property) X(mpv_event_name)             \
  X(mpv_request_event) X(mpv_request_log_messages) X(mpv_wait_event) X(mpv_wakeup) X(mpv_set_wakeup_callback)

// kCount, after the last entry, sizes both the slot table and the name array.
enum Slot {
#define X(f) k_##f,
  KORVANE_MPV_FUNCTIONS(X)
#undef X
  kCount
};

const char* const kNames[] = {
#define X(f) #f,
    KORVANE_MPV_FUNCTIONS(X)
#undef X
};

// problem is empty after a full load, and then every slot holds a resolved address; otherwise
// every slot is null.
struct Library {
  std::string problem;
  void* slots[kCount] = {};
};

// Set by the loader so that Failed can answer without starting or waiting for a load.
std::atomic<bool> gFailed{false};

// Loads on the first call from any thread; later callers wait for it.
const Library& Load() {
  // gFailed is set before the initializer ends, so once any call has returned from Load, Failed
  // reports the same outcome.
  static const Library* library = [] {
    auto* l = new Library;  // never freed: a preloading thread may outlive main
    l->problem = dynlib::Open(settings::MpvLibrary(), "the media engine libmpv", kNames, l->slots, kCount);
    gFailed = !l->problem.empty();
    return l;
  }();
  return *library;
}

// Every forwarder goes through here: null means the library is unusable, so the caller returns its
// failure value.
const Library* Api() {
  const Library& l = Load();
  return l.problem.empty() ? &l : nullptr;
}

// Casts a stored address back to the exact type the mpv header declares for that function.
#define FN(l, f) reinterpret_cast<decltype(&::f)>((l)->slots[k_##f])

}  // namespace

namespace dynlib::mpv {

void Preload() {
  static std::once_flag once;
  // call_once makes repeated Preload calls start at most one thread; the thread is detached, and a
  // first use on another thread during the load waits in Load.
  std::call_once(once, [] { std::thread([] { Load(); }).detach(); });
}

bool Available() { return Api() != nullptr; }

// Reads only the flag: false both before any load and after one that succeeded.
bool Failed() { return gFailed; }

// Unlike Failed, this loads the library if no load has happened yet.
std::string Problem() { return Load().problem; }

}  // namespace dynlib::mpv

extern "C" {

const char* mpv_error_string(int error) {
  const Library* l = Api();
  // Gives a fixed message without the library, so its result can always be printed.
  return l ? FN(l, mpv_error_string)(error) : "libmpv is not loaded";
}

void mpv_free(void* data) {
  if (const Library* l = Api()) FN(l, mpv_free)(data);
}

mpv_handle* mpv_create(void) {
  const Library* l = Api();
  return l ? FN(l, mpv_create)() : nullptr;
}

int mpv_initialize(mpv_handle* ctx) {
  const Library* l = Api();
  // Without the library, calls that return an mpv error code give MPV_ERROR_UNINITIALIZED, and
  // those that return a handle or string give null.
  return l ? FN(l, mpv_initialize)(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_destroy(mpv_handle* ctx) {
  if (const Library* l = Api()) FN(l, mpv_destroy)(ctx);
}

void mpv_terminate_destroy(mpv_handle* ctx) {
  if (const Library* l = Api()) FN(l, mpv_terminate_destroy)(ctx);
}

void mpv_free_node_contents(mpv_node* node) {
  if (const Library* l = Api()) FN(l, mpv_free_node_contents)(node);
}

int mpv_set_option(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  const Library* l = Api();
  return l ? FN(l, mpv_set_option)(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
  const Library* l = Api();
  return l ? FN(l, mpv_set_option_string)(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command(mpv_handle* ctx, const char** args) {
  const Library* l = Api();
  return l ? FN(l, mpv_command)(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_node(mpv_handle* ctx, mpv_node* args, mpv_node* result) {
  const Library* l = Api();
  return l ? FN(l, mpv_command_node)(ctx, args, result) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_ret(mpv_handle* ctx, const char** args, mpv_node* result) {
  const Library* l = Api();
  return l ? FN(l, mpv_command_ret)(ctx, args, result) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_string(mpv_handle* ctx, const char* args) {
  const Library* l = Api();
  return l ? FN(l, mpv_command_string)(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  const Library* l = Api();
  return l ? FN(l, mpv_set_property)(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
  const Library* l = Api();
  return l ? FN(l, mpv_set_property_string)(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data) {
  const Library* l = Api();
  return l ? FN(l, mpv_get_property)(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

char* mpv_get_property_string(mpv_handle* ctx, const char* name) {
  const Library* l = Api();
  // Null is also what libmpv returns when a property cannot be read, so callers already handle it.
  return l ? FN(l, mpv_get_property_string)(ctx, name) : nullptr;
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name, mpv_format format) {
  const Library* l = Api();
  return l ? FN(l, mpv_observe_property)(mpv, reply_userdata, name, format) : MPV_ERROR_UNINITIALIZED;
}

int mpv_unobserve_property(mpv_handle* mpv, uint64_t registered_reply_userdata) {
  const Library* l = Api();
  return l ? FN(l, mpv_unobserve_property)(mpv, registered_reply_userdata) : MPV_ERROR_UNINITIALIZED;
}

const char* mpv_event_name(mpv_event_id event) {
  const Library* l = Api();
  // Gives null without the library.
  return l ? FN(l, mpv_event_name)(event) : nullptr;
}

int mpv_request_event(mpv_handle* ctx, mpv_event_id event, int enable) {
  const Library* l = Api();
  return l ? FN(l, mpv_request_event)(ctx, event, enable) : MPV_ERROR_UNINITIALIZED;
}

int mpv_request_log_messages(mpv_handle* ctx, const char* min_level) {
  const Library* l = Api();
  return l ? FN(l, mpv_request_log_messages)(ctx, min_level) : MPV_ERROR_UNINITIALIZED;
}

mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) {
  // Without the library the caller gets a zeroed event, whose id 0 is MPV_EVENT_NONE, as after a
  // timeout; one static object serves every such call.
  static mpv_event none{};  // MPV_EVENT_NONE
  const Library* l = Api();
  return l ? FN(l, mpv_wait_event)(ctx, timeout) : &none;
}

void mpv_wakeup(mpv_handle* ctx) {
  if (const Library* l = Api()) FN(l, mpv_wakeup)(ctx);
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
  // Without the library no callback is registered, so none will ever fire.
  if (const Library* l = Api()) FN(l, mpv_set_wakeup_callback)(ctx, cb, d);
}

}  // extern "C"
