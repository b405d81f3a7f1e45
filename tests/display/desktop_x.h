// The X server as a desktop test sees it: a frame's X window, its map state
// and ICCCM state, the tray's icons, pictures of windows, input sent through
// the XTEST extension, and a recorder of a window's map and opacity changes.
// Free of toolkit and X headers, so that tests compiled with the GBK
// execution character set can include it.
#pragma once

#include <string>
#include <vector>

namespace ui {
class Control;
class Window;
class WxBackend;
}  // namespace ui

namespace desk {

// Waits up to `ms` until each named selection (WM_S0, _NET_SYSTEM_TRAY_S0,
// _NET_WM_CM_S0, ...) has an owner. False, with the missing ones on stderr,
// when the time runs out.
bool WaitForOwners(const std::vector<std::string>& selections, int ms);

// The X window of a window's frame (made real if it was not yet); 0 for a
// window without a frame.
unsigned long XidOf(ui::WxBackend& backend, const ui::Window& window);

// Whether the window is on screen (it and its ancestors mapped).
bool Viewable(unsigned long xid);
// ICCCM WM_STATE as the window manager set it: 0 withdrawn, 1 normal,
// 3 iconic; -1 when the window has none.
long WmState(unsigned long xid);
// Asks the window manager to minimise the window, as its own button does
// (a WM_CHANGE_STATE message to the root window).
void Iconify(unsigned long xid);

// The windows embedded in the system tray (XEmbed clients that are on
// screen), in stacking order.
std::vector<unsigned long> TrayIcons();

// The window's pixels as the screen shows them; empty when not viewable.
std::string Picture(unsigned long xid);

// Mouse input at a point of a window (relative to its top-left corner):
// `count` clicks of `button` `gapMs` apart, then a round trip, so that the
// X server has sent them on when this returns. `controlKey` holds the
// control key down around the clicks.
void Click(unsigned long xid, int x, int y, int button, int count = 1, int gapMs = 0, bool controlKey = false);
// A key (an X keysym name: "space", "Down") pressed and released where the
// keyboard's input goes, with the control key held down around it if asked.
void Key(const char* keysym, bool controlKey = false);
// The same at a point of the screen.
void ClickAt(int rootX, int rootY, int button, int count = 1, int gapMs = 0, bool controlKey = false);
// The window's size.
void SizeOf(unsigned long xid, int& width, int& height);

// Screen points of a control's widget, for input sent through the X server:
// its centre; the centre of a list view's item or of a grid's row (counted
// from 1, as the model counts them). False where the control has no widget
// or no such item. UI thread only.
bool CentreOf(ui::WxBackend& backend, const ui::Control& control, int& rootX, int& rootY);
bool ItemCentreOf(ui::WxBackend& backend, const ui::Control& control, int item, int& rootX, int& rootY);
// The item a list view's widget shows selected, -1 for none.
int SelectedItemOf(ui::WxBackend& backend, const ui::Control& control);

// Records, from its own X connection and thread, each time the window is
// mapped and each change of its _NET_WM_WINDOW_OPACITY, in the order the X
// server made them. Opacity values are read when the change is seen (they
// may be later than the change itself); a removed property reads 255, as a
// window without it is opaque.
class Recorder {
 public:
  struct Entry {
    bool mapped;  // a map; otherwise an opacity change
    int opacity;  // 0..255
  };
  // Returns once the X server reports the window's changes to the recorder.
  explicit Recorder(unsigned long xid);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // What was seen so far (waits until the recorder has caught up with the
  // X server).
  std::vector<Entry> Entries();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace desk
