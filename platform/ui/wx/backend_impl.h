// The wx backend's inside, shared by its files: the state behind WxBackend
// (frames and widgets by model window and control, the batches, the timers)
// and the helpers more than one file uses. Only the backend's own files
// include it. The files, by what they hold:
//   wx_backend.cpp  the loop: time, waits, pending events, posting, reaping
//   toolkit.cpp     starting the toolkit, GTK calls, screen styles, palettes
//   windows.cpp     frames: showing, hiding, opacity, input states, message boxes
//   tray.cpp        the tray icon and the balloon note
//   controls.cpp    widgets made, mirrored and fed back; the small kinds
//   grid.cpp, list_view.cpp, media_bar.cpp, html_view.cpp: one kind each
#pragma once

#include <wx/evtloop.h>
#include <wx/iconbndl.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wx/widgets.h"
#include "platform/ui/wx/wx_backend.h"

namespace ui {

class CallbackTimer : public wxTimer {
 public:
  explicit CallbackTimer(std::function<void()> callback) : callback_(std::move(callback)) {}
  void Notify() override { callback_(); }

 private:
  std::function<void()> callback_;
};

struct Counter {
  explicit Counter(int& n) : n_(n) { ++n_; }
  ~Counter() { --n_; }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
  int& n_;
};

// An icon file's pictures (the frame's, the tray icon's).
wxIconBundle IconsFrom(const std::string& bytes);

// GTK, reached through the symbols the toolkit already loaded, so that no
// GTK headers are needed to build. Null pointers where a symbol is missing.
struct GtkCalls {
  void* (*newProvider)() = nullptr;
  int (*loadData)(void*, const char*, long, void**) = nullptr;
  void* (*defaultScreen)() = nullptr;
  void (*addProvider)(void*, void*, unsigned) = nullptr;
  void (*setName)(void*, const char*) = nullptr;
  void (*setOpacity)(void*, double) = nullptr;
};
const GtkCalls& Gtk();

// The name the style sheet gives the program's combo boxes, and their
// drop-down buttons' colours (invalid colours: the toolkit's own).
extern const char kComboName[];
void StyleCombos(const wxColour& back, const wxColour& text);

// A skin's colours as the toolkit's; all invalid for no skin, which gives
// every widget back the toolkit's own colours.
struct Palette {
  wxColour window, text, button, buttonText, edit, editText, header, selection;
};
Palette PaletteOf(const Theme& theme);
// The client area's and the shape boxes' colour: set, not left to the
// desktop theme, so that labels and pictures can draw on it.
wxColour Face(const Palette& p);
// An invalid colour resets the widget's own.
void Paint(wxWindow* widget, const wxColour& back, const wxColour& text);

struct WxBackend::Impl {
  struct WindowView {
    Window* model = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* client = nullptr;
    wxTaskBarIcon* tray = nullptr;
    bool shown = false;  // the run time has shown it once
    bool showPending = false;  // to be shown minimised shortly (ShowFrame)
    // Whether the frame was last shown or hidden. Not the toolkit's own flag:
    // a map notice that arrives after the frame was hidden sets that again.
    bool onScreen = false;
  };
  struct ControlView {
    Control* model = nullptr;
    wxWindow* widget = nullptr;  // none for timers and balloon tips
    wxWindow* parent = nullptr;  // the widget's parent
    wxPoint pos;                 // the widget's place in its parent
    std::vector<int> widths;     // grid: column widths last applied
    wxWeakRef<wxui::BalloonPopup> balloon;
    // grid: the toolkit's own colours, put back when a skin is taken off
    wxColour labelBack, labelText, selectionBack, selectionText, cellBack;
  };
  struct Pending {
    bool current = false;  // scroll the current row into view
  };

  Impl() : start(std::chrono::steady_clock::now()), schedule([this] { OnSchedule(); }), flush([this] { Flush(); }) {
    active = std::make_unique<wxEventLoopActivator>(&loop);
  }

  ~Impl() {
    StyleCombos(wxNullColour, wxNullColour);  // the style sheet outlives us: it is the screen's
    schedule.Stop();
    flush.Stop();
    for (auto& [w, v] : windows) {
      if (v.tray) {
        v.tray->RemoveIcon();
        delete v.tray;
      }
      delete v.frame;
    }
    for (auto& [f, w] : graveyard) delete f;  // the run time, and its windows, may be gone
    for (wxTaskBarIcon* icon : trayGraveyard) delete icon;
    active.reset();
  }

  long long NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  // ---- windows and controls

  void CreateWindow(Window& w);
  void CreateControl(WindowView& v, Control& c);
  void ApplyStates(const Window& w);
  void ApplyText(Control& c, wxWindow* widget);
  void Resync(Control& c);
  void UpdateInputStates();
  void ShowFrame(const Window& w, WindowView& v);
  void ShowPendingFrame(const Window& w);
  void HideFrame(WindowView& v);
  void DestroyWindow(Window& w);
  void Reap();
  void BuryTray(WindowView& v);
  void ApplyTheme(WindowView& v);
  void ApplyTheme(ControlView& cv, const Palette& p);

  wxWindow* Widget(const Control* c) const {
    auto it = controls.find(c);
    return it == controls.end() ? nullptr : it->second.widget;
  }
  WindowView* View(const Window* w) {
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
  }

  // ---- batches of grid and list view changes

  void MarkDirty(Control* c, bool current) {
    Pending& p = dirty[c];
    p.current |= current;
    if (!flush.IsRunning()) flush.StartOnce(kFlushDelayMs);
  }
  void Flush();
  void FlushWindow(const Window& w);

  // ---- the kinds with a file of their own
  wxWindow* CreateGrid(ControlView& cv, Grid& model, wxWindow* parent, const wxPoint& pos, const wxSize& size);
  void FlushGrid(ControlView& view, Pending pending);
  void ThemeGrid(ControlView& cv, const Palette& p);
  wxWindow* CreateList(ui::ListView& model, wxWindow* parent, const wxPoint& pos, const wxSize& size);
  void FlushList(ControlView& view, Pending pending);
  void ThemeList(ControlView& cv, const Palette& p);
  wxWindow* CreateMediaBar(Control& c, wxWindow* parent, const wxPoint& pos, const wxSize& size);
  wxWindow* CreateHtmlView(Control& c, wxWindow* parent, const wxPoint& pos, const wxSize& size);

  // ---- time

  void DeliverDue() {
    for (int i = 0; i < kMaxDuePerPass && HasRuntime() && Rt().DeliverOneDue(); ++i) {
    }
  }
  void Arm() {
    if (!HasRuntime()) return schedule.Stop();
    const long long next = Rt().NextDue();
    if (next < 0) {
      armedFor = -1;
      return schedule.Stop();
    }
    if (schedule.IsRunning() && armedFor == next) return;
    armedFor = next;
    const long long wait = std::clamp(next - NowMs(), 1LL, static_cast<long long>(INT_MAX));
    schedule.StartOnce(static_cast<int>(wait));
  }
  void OnSchedule() {
    armedFor = -1;
    DeliverDue();
    Arm();
  }

  static constexpr int kFlushDelayMs = 40;
  static constexpr int kMaxDuePerPass = 64;

  std::chrono::steady_clock::time_point start;
  std::map<const Window*, WindowView> windows;
  std::map<const Control*, ControlView> controls;
  std::map<Control*, Pending> dirty;
  // Gone from the model, deleted when no widget handler runs; until then the
  // window stays pinned, as its widgets' handlers refer to its controls.
  std::vector<std::pair<wxFrame*, Window*>> graveyard;
  // Tray icons taken away, deleted likewise: the removal may come from
  // inside the icon's own click.
  std::vector<wxTaskBarIcon*> trayGraveyard;
  int muted = 0;                    // > 0 while the model is mirrored: widget events are echoes
  int inWidgetHandler = 0;          // widget event handlers on the stack
  long long armedFor = -1;
  Theme theme;  // the skin's, for every window present and future
  wxGUIEventLoop loop;
  std::unique_ptr<wxEventLoopActivator> active;
  CallbackTimer schedule;
  CallbackTimer flush;
  // Work queued to run later holds this weakly: the backend may be gone.
  std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);
};

}  // namespace ui
