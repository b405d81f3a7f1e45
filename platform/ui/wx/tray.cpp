// The tray icon of a window and the balloon note: the icon's clicks told
// apart and fed to the model, the note drawn at a screen point.
#include "platform/ui/wx/backend_impl.h"

#include <dlfcn.h>
#include <wx/display.h>

#include <cstdint>

namespace ui {

namespace wxui {

BalloonPopup::BalloonPopup(wxWindow* parent, const wxPoint& point, const wxString& text)
    : wxPopupWindow(parent, wxBORDER_SIMPLE), text_(Lines(text)), life_(this) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
  wxCoord w = 0;
  wxCoord h = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    dc.GetMultiLineTextExtent(text_, &w, &h);
  }
  const wxSize size(w + 20, h + 16);
  SetSize(size);
  // The note sits above the point it tells about, inside the screen.
  const wxRect screen = wxDisplay(wxDisplay::GetFromPoint(point) == wxNOT_FOUND
                                      ? 0u
                                      : static_cast<unsigned>(wxDisplay::GetFromPoint(point)))
                            .GetGeometry();
  int x = std::clamp(point.x - size.x / 2, screen.x, std::max(screen.x, screen.GetRight() - size.x));
  int y = point.y - size.y;
  if (y < screen.y) y = point.y;
  y = std::clamp(y, screen.y, std::max(screen.y, screen.GetBottom() - size.y));
  Move(x, y);
  Bind(wxEVT_PAINT, &BalloonPopup::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Dismiss(); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Dismiss(); });
  life_.StartOnce(kLifeMs);
}

BalloonPopup::~BalloonPopup() { life_.Stop(); }

void BalloonPopup::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawLabel(text_, wxRect(GetClientSize()).Deflate(10, 8), wxALIGN_LEFT | wxALIGN_TOP);
}

void BalloonPopup::Dismiss() {
  life_.Stop();
  Hide();
  // Never delete a window from inside its own event handler.
  if (wxTheApp) wxTheApp->ScheduleForDestruction(this);
}

}  // namespace wxui

using wxui::ToWx;

namespace {

// The time of the input event being handled, in the X server's milliseconds
// (GTK's own clock for telling double-clicks apart); 0 when unknown.
uint32_t InputEventTime() {
  using EventTime = uint32_t (*)();
  static const auto get = reinterpret_cast<EventTime>(dlsym(RTLD_DEFAULT, "gtk_get_current_event_time"));
  return get ? get() : 0;
}

// A left click on a tray icon. GTK reports every left button press on it
// as the icon's activation, which the toolkit passes on as a button-down,
// and as a double-click when nobody handles that button-down: a single click
// would then count as a double-click. So the button-down is handled here,
// and two presses within the desktop's double-click time make the double-click.
class TrayClicks {
 public:
  // By handle: the icon is deleted later than its window may be released.
  TrayClicks(int* inHandler, Window* window) : inHandler_(inHandler), handle_(window->Handle()) {}
  void operator()(wxTaskBarIconEvent&) {
    uint32_t now = InputEventTime();
    if (now == 0) now = static_cast<uint32_t>(wxGetLocalTimeMillis().GetValue());
    int limit = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (limit <= 0) limit = 500;
    const bool second = armed_ && now - last_ <= static_cast<uint32_t>(limit);
    armed_ = !second;
    last_ = now;
    Counter depth(*inHandler_);
    if (Window* w = HasRuntime() ? Rt().FindByHandle(handle_) : nullptr)
      w->UserTrayAction(second ? kTrayLeftDoubleClick : kTrayLeftDown);
  }

 private:
  int* inHandler_;
  int handle_;
  bool armed_ = false;
  uint32_t last_ = 0;
};

}  // namespace

// GTK speaks only the XEmbed tray protocol: desktops without such a tray
// (bare X servers, GNOME, Wayland) show no icon at all.
bool WxBackend::DoTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }

void WxBackend::DoTrayChanged(Window& window, const TrayIcon& icon) {
  Impl::WindowView* v = impl_->View(&window);
  if (!v) return;
  if (!icon.shown) {
    impl_->BuryTray(*v);
    return;
  }
  if (!v->tray) {
    // Only the XEmbed tray protocol is spoken: where no tray exists the icon
    // simply does not show.
    v->tray = new wxTaskBarIcon;
    // Left clicks only: the one action the program takes up is the left
    // double-click.
    v->tray->Bind(wxEVT_TASKBAR_LEFT_DOWN, TrayClicks(&impl_->inWidgetHandler, &window));
  }
  const wxIconBundle icons = IconsFrom(icon.icon);
  if (icons.IsOk()) v->tray->SetIcon(wxBitmapBundle::FromIconBundle(icons), ToWx(icon.tip));
}

wxTaskBarIcon* WxBackend::TrayOf(const Window& window) const {
  auto it = impl_->windows.find(&window);
  return it == impl_->windows.end() ? nullptr : it->second.tray;
}

void WxBackend::Impl::BuryTray(WindowView& v) {
  if (!v.tray) return;
  v.tray->RemoveIcon();
  // Possibly from inside its own event: deleted by Reap.
  trayGraveyard.push_back(v.tray);
  v.tray = nullptr;
}

void WxBackend::DoShowBalloon(BalloonTip& tip, int x, int y, const std::string& text) {
  Impl::WindowView* v = impl_->View(&tip.Owner());
  auto it = impl_->controls.find(&tip);
  if (!v || it == impl_->controls.end()) return;
  // One note per balloon tip: a new one replaces the last.
  if (wxui::BalloonPopup* old = it->second.balloon) old->Dismiss();
  auto* popup = new wxui::BalloonPopup(v->frame, wxPoint(x, y), ToWx(text));
  it->second.balloon = popup;
  popup->Show();
}

}  // namespace ui
