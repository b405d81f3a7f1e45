/*
 * Gives desktop tests direct access to the X server: toolkit windows are turned into X ids through
 * GTK and GDK functions looked up at run time, and then map state, WM_STATE, pixels and tray icons
 * are read and clicks and keys are faked through XTest. Most queries first flush the toolkit's own
 * connection, so the requests it made have reached the server before the separate shared
 * connection asks. Recorder opens a second connection and a thread that records map and opacity
 * events on one window. Entries hands its result over only after that thread has synced past the
 * call. XInitThreads runs during static initialisation so both connections can be used from two
 * threads.
 */
#include "tests/display/desktop_x.h"

#include <dlfcn.h>
#include <poll.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/ui/wx/wx_backend.h"

// Last: its macros (Status, None, ...) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace desk {

namespace {

// The recorder reads from a thread of its own, on a connection of its own.
const bool gThreads = XInitThreads() != 0;

// Opened once on first use and kept for the whole process; it is null when no display can be
// opened, which WaitForOwners reports.
Display* D() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// With only_if_exists False the atom is created when missing, so a selection nobody has taken yet
// still gets an atom, and its owner reads as None.
Atom A(const char* name) { return XInternAtom(D(), name, False); }

// The toolkit's own connection flushed, so that what it asked of the X server
// has reached it.
void FlushToolkit() {
  using DisplayGet = void* (*)();
  using DisplayFlush = void (*)(void*);
  // Resolved once from the symbols already loaded in the process; if either is absent the flush is
  // skipped and the server may lag behind the toolkit.
  static auto get = reinterpret_cast<DisplayGet>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  static auto flush = reinterpret_cast<DisplayFlush>(dlsym(RTLD_DEFAULT, "gdk_display_flush"));
  if (get && flush)
    if (void* display = get()) flush(display);
}

// Fetches at most one item just to learn whether the property exists, since XGetWindowProperty
// reports type None when it does not.
bool HasProperty(Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int ok = XGetWindowProperty(D(), w, property, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data);
  if (data) XFree(data);
  return ok == Success && type != None;
}

// Walks depth-first over viewable windows and gathers those that carry the embed property and are
// larger than 1x1, so a 1x1 placeholder is left out; an unmapped window's whole subtree is
// skipped.
void Collect(Window w, Atom embed, std::vector<unsigned long>& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(D(), w, &attributes) || attributes.map_state != IsViewable) return;
  if (HasProperty(w, embed) && attributes.width > 1 && attributes.height > 1) out.push_back(w);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(D(), w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) Collect(children[i], embed, out);
  if (children) XFree(children);
}

}  // namespace

// Polls every 20 ms until each named selection has an owner, and returns true at once for an empty
// list; on timeout it prints only the names that are still unowned.
bool WaitForOwners(const std::vector<std::string>& selections, int ms) {
  if (!D()) {
    std::fprintf(stderr, "no X display\n");
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::vector<std::string> missing;
    for (const std::string& s : selections)
      if (XGetSelectionOwner(D(), A(s.c_str())) == None) missing.push_back(s);
    if (missing.empty()) return true;
    if (std::chrono::steady_clock::now() > until) {
      for (const std::string& s : missing) std::fprintf(stderr, "nobody owns the selection %s\n", s.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A frame's widget has no GDK window until it is realized, so realizing it here yields an id even
// before the window is shown, e.g. from its creation handler; returns 0 when the frame or any
// symbol is missing.
unsigned long XidOf(ui::WxBackend& backend, const ui::Window& window) {
  using WidgetWindow = void* (*)(void*);
  using Realize = void (*)(void*);
  using Xid = unsigned long (*)(void*);
  static auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static auto realize = reinterpret_cast<Realize>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
  static auto xid = reinterpret_cast<Xid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  wxFrame* frame = backend.FrameOf(window);
  if (!frame || !widgetWindow || !realize || !xid) return 0;
  void* widget = frame->GetHandle();
  if (!widgetWindow(widget)) realize(widget);
  void* gdkWindow = widgetWindow(widget);
  const unsigned long id = gdkWindow ? xid(gdkWindow) : 0;
  // The realize request must reach the server before another connection queries the new window.
  FlushToolkit();
  return id;
}

bool Viewable(unsigned long xid) {
  FlushToolkit();
  XWindowAttributes attributes;
  return XGetWindowAttributes(D(), xid, &attributes) && attributes.map_state == IsViewable;
}

// Returns the first 32-bit field of WM_STATE, or -1 when the property is missing or has another
// shape.
long WmState(unsigned long xid) {
  FlushToolkit();
  const Atom state = A("WM_STATE");
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(D(), xid, state, 0, 2, False, state, &type, &format, &items, &after, &data) == Success &&
      data && format == 32 && items >= 1)
    value = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return value;
}

// The sync makes sure the iconify request has left before the caller starts polling for its
// effect.
void Iconify(unsigned long xid) {
  XIconifyWindow(D(), xid, DefaultScreen(D()));
  XSync(D(), False);
}

std::vector<unsigned long> TrayIcons() {
  FlushToolkit();
  std::vector<unsigned long> out;
  Collect(DefaultRootWindow(D()), A("_XEMBED_INFO"), out);
  return out;
}

// Packs each pixel as three bytes so two captures can be compared for equality; an unviewable
// window or a failed capture gives the empty string.
std::string Picture(unsigned long xid) {
  FlushToolkit();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(D(), xid, &attributes) || attributes.map_state != IsViewable) return {};
  XImage* image = XGetImage(D(), xid, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::string pixels;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      pixels.append({static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)});
    }
  XDestroyImage(image);
  return pixels;
}

// XTest delivers at the pointer's root position, so window-relative coordinates are translated to
// the root first.
void Click(unsigned long xid, int x, int y, int button, int count, int gapMs, bool controlKey) {
  FlushToolkit();
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(D(), xid, DefaultRootWindow(D()), x, y, &rootX, &rootY, &child);
  ClickAt(rootX, rootY, button, count, gapMs, controlKey);
}

// Moves the pointer, then sends count press-and-release pairs; with a gap, earlier clicks are
// synced and a pause is slept between them, e.g. count 2 and gapMs 120 make a double-click with
// halves 120 ms apart. Control, if asked, is held around all the clicks.
void ClickAt(int rootX, int rootY, int button, int count, int gapMs, bool controlKey) {
  XTestFakeMotionEvent(D(), DefaultScreen(D()), rootX, rootY, CurrentTime);
  const unsigned control = XKeysymToKeycode(D(), XK_Control_L);
  if (controlKey) XTestFakeKeyEvent(D(), control, True, CurrentTime);
  for (int i = 0; i < count; ++i) {
    if (i > 0 && gapMs > 0) {
      XSync(D(), False);
      std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    XTestFakeButtonEvent(D(), static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(D(), static_cast<unsigned>(button), False, CurrentTime);
  }
  if (controlKey) XTestFakeKeyEvent(D(), control, False, CurrentTime);
  // Ensures the fake events have reached the server before the caller checks their effect.
  XSync(D(), False);
}

// Control, if asked, is pressed before the key and released after it, so "space" with controlKey
// becomes Ctrl+space.
void Key(const char* keysym, bool controlKey) {
  FlushToolkit();
  const unsigned control = XKeysymToKeycode(D(), XK_Control_L);
  const unsigned key = XKeysymToKeycode(D(), XStringToKeysym(keysym));
  if (controlKey) XTestFakeKeyEvent(D(), control, True, CurrentTime);
  XTestFakeKeyEvent(D(), key, True, CurrentTime);
  XTestFakeKeyEvent(D(), key, False, CurrentTime);
  if (controlKey) XTestFakeKeyEvent(D(), control, False, CurrentTime);
  XSync(D(), False);
}

void SizeOf(unsigned long xid, int& width, int& height) {
  FlushToolkit();
  // Zero-initialised so that a failed query yields 0x0.
  XWindowAttributes attributes{};
  XGetWindowAttributes(D(), xid, &attributes);
  width = attributes.width;
  height = attributes.height;
}

bool CentreOf(ui::WxBackend& backend, const ui::Control& control, int& rootX, int& rootY) {
  wxWindow* widget = backend.WidgetOf(control);
  if (!widget) return false;
  const wxPoint p = widget->ClientToScreen(wxPoint(widget->GetClientSize().x / 2, widget->GetClientSize().y / 2));
  rootX = p.x;
  rootY = p.y;
  return true;
}

// Pending changes are flushed into the widget before its geometry is read. List items count from
// 0; grid item n is the toolkit's row n-1 and is shifted by the scroll. x is capped at 30 px into
// the cell, so a 200-px cell is hit 30 px in; other widget kinds return false.
bool ItemCentreOf(ui::WxBackend& backend, const ui::Control& control, int item, int& rootX, int& rootY) {
  backend.FlushNow();
  wxWindow* widget = backend.WidgetOf(control);
  wxRect rect;
  wxWindow* area = nullptr;
  if (auto* list = dynamic_cast<wxListCtrl*>(widget)) {
    // The rectangle is in the control's client area, below its header.
    if (item < 0 || item >= list->GetItemCount() || !list->GetItemRect(item, rect)) return false;
    area = list;
  } else if (auto* grid = dynamic_cast<wxGrid*>(widget)) {
    if (item < 1 || item > grid->GetNumberRows()) return false;
    rect = grid->CellToRect(item - 1, 0);
    rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
    area = grid->GetGridWindow();
  }
  if (!area) return false;
  const wxPoint p = area->ClientToScreen(wxPoint(rect.x + std::min(rect.width / 2, 30), rect.y + rect.height / 2));
  rootX = p.x;
  rootY = p.y;
  return true;
}

// Reads the native list's own selection, apart from the program's model, or -1 when nothing is
// selected or the control is not a list.
int SelectedItemOf(ui::WxBackend& backend, const ui::Control& control) {
  backend.FlushNow();
  auto* list = dynamic_cast<wxListCtrl*>(backend.WidgetOf(control));
  return list ? static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

// ---------------------------------------------------------------- Recorder

struct Recorder::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom opacity = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  // Handshake counters: Entries bumps catchUpAsked, and Run copies that value to caughtUp only
  // after a sync and drain that began once the bump was seen.
  int catchUpAsked = 0;
  int caughtUp = 0;
  // An entry is either a map of the window (mapped true) or an opacity change scaled to 0–255.
  std::vector<Entry> entries;

  // Scales the 32-bit CARDINAL to 0–255 rounding to nearest, so 0xFFFFFFFF gives 255 and
  // 0x80000000 gives 128; a missing or unreadable property counts as 255, fully opaque. The mask
  // is needed because Xlib returns 32-bit items in longs.
  int ReadOpacity() {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    int value = 255;
    if (XGetWindowProperty(display, window, opacity, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1) {
      const unsigned long raw = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL;
      value = static_cast<int>((raw * 255.0) / 0xFFFFFFFFUL + 0.5);
    }
    if (data) XFree(data);
    return value;
  }

  void Drain() {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify && e.xmap.window == window) {
        std::lock_guard<std::mutex> lock(mu);
        entries.push_back({true, 0});
      } else if (e.type == PropertyNotify && e.xproperty.atom == opacity) {
        // A deleted opacity property means the window is opaque again, so 255 is recorded without
        // a read; the lock covers only the push, and the X calls run unlocked.
        const int value = e.xproperty.state == PropertyDelete ? 255 : ReadOpacity();
        std::lock_guard<std::mutex> lock(mu);
        entries.push_back({false, value});
      }
    }
  }

  void Run() {
    // The sync before ready ensures the event selection is active before the constructor returns,
    // so no later map or opacity change is missed.
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XSync(display, False);
    {
      std::lock_guard<std::mutex> lock(mu);
      ready = true;
    }
    cv.notify_all();
    while (!stop) {
      int asked;
      {
        std::lock_guard<std::mutex> lock(mu);
        asked = catchUpAsked;
      }
      // Synced after reading asked, so events for requests the caller flushed before asking are
      // queued and drained before caughtUp advances.
      XSync(display, False);
      Drain();
      if (asked != caughtUp) {
        std::lock_guard<std::mutex> lock(mu);
        caughtUp = asked;
        cv.notify_all();
      }
      // Waits at most 5 ms for more events so stop is checked regularly.
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 5);
      Drain();
    }
  }
};

// Opens a connection of its own for the thread and blocks until the thread has selected its
// events.
Recorder::Recorder(unsigned long xid) : impl_(new Impl) {
  (void)gThreads;
  impl_->display = XOpenDisplay(nullptr);
  impl_->window = xid;
  impl_->opacity = XInternAtom(impl_->display, "_NET_WM_WINDOW_OPACITY", False);
  impl_->thread = std::thread([this] { impl_->Run(); });
  std::unique_lock<std::mutex> lock(impl_->mu);
  impl_->cv.wait(lock, [this] { return impl_->ready; });
}

// The thread must be joined before its display is closed, because the thread still reads from it.
Recorder::~Recorder() {
  impl_->stop = true;
  impl_->thread.join();
  XCloseDisplay(impl_->display);
  delete impl_;
}

// Flushes the toolkit, then waits for one full sync-and-drain pass started after this call, so the
// copy includes events for every request made before it.
std::vector<Recorder::Entry> Recorder::Entries() {
  FlushToolkit();
  std::unique_lock<std::mutex> lock(impl_->mu);
  const int ask = ++impl_->catchUpAsked;
  impl_->cv.wait(lock, [&] { return impl_->caughtUp >= ask; });
  return impl_->entries;
}

}  // namespace desk
