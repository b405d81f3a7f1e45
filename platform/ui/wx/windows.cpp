// Frames: made for the model's windows, shown, hidden, minimised and
// restored as the model says, their opacity, the input they take while a
// modal window is open, their close box, a skin's colours, message boxes.
#include "platform/ui/wx/backend_impl.h"

#include <wx/mstream.h>

namespace ui {

using wxui::Lines;
using wxui::ToWx;

wxIconBundle IconsFrom(const std::string& bytes) {
  if (bytes.empty()) return wxIconBundle();
  wxMemoryInputStream in(bytes.data(), bytes.size());
  wxLogNull quiet;  // an icon that does not decode leaves the default one
  return wxIconBundle(in, wxBITMAP_TYPE_ICO);
}

namespace {

// A frame's opacity. The toolkit sets it only on a frame not yet made real
// on the X server; a fade-in steps it on a frame that is on screen, so GTK is
// asked directly. Without a compositing manager the frame would only turn
// darker.
void SetOpacity(wxFrame& frame, int opacity) {
  if (!frame.CanSetTransparent()) return;
  if (Gtk().setOpacity)
    Gtk().setOpacity(frame.GetHandle(), opacity / 255.0);
  else
    frame.SetTransparent(static_cast<wxByte>(opacity));
}

}  // namespace

void WxBackend::Impl::CreateWindow(Window& w) {
  const FormDesc& f = w.Desc();
  const long style = wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
  auto* frame = new wxFrame(nullptr, wxID_ANY, ToWx(w.Caption()), wxPoint(f.rect.left, f.rect.top),
                            wxSize(f.rect.width, f.rect.height), style);
  const wxIconBundle icons = IconsFrom(f.icon);
  if (icons.IsOk()) frame->SetIcons(icons);
  auto* client = new wxPanel(frame, wxID_ANY);
  // Set, not left to the theme, so that labels and pictures can match it.
  client->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

  WindowView& v = windows[&w];
  v.model = &w;
  v.frame = frame;
  v.client = client;

  // The close box asks the model; the model destroys the window (or not).
  frame->Bind(wxEVT_CLOSE_WINDOW, [this, &w](wxCloseEvent& e) {
    if (e.CanVeto()) e.Veto();
    Counter depth(inWidgetHandler);
    if (View(&w)) w.UserClose();
  });
  frame->Bind(wxEVT_ICONIZE, [this, &w](wxIconizeEvent& e) {
    e.Skip();
    if (muted || !View(&w)) return;
    Counter depth(inWidgetHandler);
    if (e.IsIconized())
      w.UserMinimise();
    else
      w.UserRestore();
  });

  // A media player's bar first, so that it lies under every other control:
  // the form lays a status label over the player, which must stay readable
  // while it is shown. (The toolkit stacks sibling widgets in the order they
  // were made; raising or lowering one later is not drawn so on GTK 3.)
  for (const auto& c : w.Controls())
    if (c->GetKind() == Kind::MediaPlayer) CreateControl(v, *c);
  for (const auto& c : w.Controls()) CreateControl(v, *c);
  ApplyStates(w);
  if (!theme.name.empty()) ApplyTheme(v);
  if (w.Opacity() != 255) SetOpacity(*frame, w.Opacity());
  // A modal window exists from here on: the older windows take no input
  // while its created event runs.
  UpdateInputStates();
}

void WxBackend::Impl::ApplyTheme(WindowView& v) {
  const Palette p = PaletteOf(theme);
  Paint(v.frame, p.window, p.text);
  Paint(v.client, Face(p), p.text);
  for (const auto& c : v.model->Controls()) {
    auto it = controls.find(c.get());
    if (it != controls.end() && it->second.widget) ApplyTheme(it->second, p);
  }
  v.frame->Refresh();
}

void WxBackend::Impl::UpdateInputStates() {
  // A window takes no input while a modal window loaded after it is open;
  // its client area is disabled then (its close box stays usable).
  std::vector<const Window*> order;
  if (HasRuntime())
    for (const Window* w : Rt().Windows()) order.push_back(w);
  for (size_t i = 0; i < order.size(); ++i) {
    WindowView* v = View(order[i]);
    if (!v) continue;
    bool blocked = false;
    for (size_t j = i + 1; j < order.size(); ++j) blocked |= order[j]->Modal();
    if (v->client->IsThisEnabled() == blocked) v->client->Enable(!blocked);
  }
}

void WxBackend::Impl::ShowFrame(const Window& w, WindowView& v) {
  wxFrame& frame = *v.frame;
  if (w.State() != WindowState::Minimised) {
    v.showPending = false;
    if (!v.onScreen) {
      // GTK maps a frame again in the state it was hidden in: one hidden
      // while minimised would come back minimised.
      if (frame.IsShown()) frame.Hide();
      frame.Iconize(false);
    }
    v.onScreen = true;
    frame.Show();
    frame.Raise();
    return;
  }
  if (v.onScreen) return frame.Iconize(true);
  // Shown as it is, minimised, and not raised: on GTK raising presents the
  // window, which restores it, a restore the model never asked for. Not at
  // once either: a restore often follows straight away (a double-click on
  // the tray icon shows the window, then restores it), and a window put on
  // the desktop minimised and restored at once has the toolkit report the
  // minimise after the restore, as if the user had minimised it again.
  if (v.showPending) return;
  v.showPending = true;
  wxTheApp->CallAfter([alive = std::weak_ptr<Impl*>(self), &w] {
    if (auto impl = alive.lock()) (*impl)->ShowPendingFrame(w);
  });
}

void WxBackend::Impl::ShowPendingFrame(const Window& w) {
  WindowView* v = View(&w);
  if (!v || !v->showPending) return;
  v->showPending = false;
  if (!w.Visible() || w.State() != WindowState::Minimised) return;
  Counter mute(muted);
  if (v->frame->IsShown()) v->frame->Hide();
  v->frame->Iconize(true);
  v->onScreen = true;
  v->frame->Show();
}

void WxBackend::Impl::HideFrame(WindowView& v) {
  v.showPending = false;
  v.onScreen = false;
  v.frame->Hide();
}

void WxBackend::Impl::DestroyWindow(Window& w) {
  WindowView* v = View(&w);
  if (!v) return;
  for (const auto& c : w.Controls()) {
    dirty.erase(c.get());
    controls.erase(c.get());
  }
  BuryTray(*v);
  wxFrame* frame = v->frame;
  windows.erase(&w);
  frame->Hide();
  // Its own close handler may be on the stack: delete it later.
  w.GetRuntime().Pin(w);
  graveyard.emplace_back(frame, &w);
  UpdateInputStates();
}


wxFrame* WxBackend::FrameOf(const Window& window) const {
  auto it = impl_->windows.find(&window);
  return it == impl_->windows.end() ? nullptr : it->second.frame;
}

int WxBackend::DoMessageBox(const std::string& text, const std::string& title, int style) {
  impl_->Flush();
  wxWindow* parent = nullptr;
  if (HasRuntime()) {
    const auto windows = Rt().Windows();
    for (auto it = windows.rbegin(); it != windows.rend() && !parent; ++it)
      if (wxFrame* frame = FrameOf(**it); frame && frame->IsShown()) parent = frame;
  }
  long flags = (style & kMbYesNo) ? wxYES_NO : wxOK;
  flags |= (style & kMbIconInformation) ? wxICON_INFORMATION : wxICON_NONE;
  wxMessageDialog box(parent, Lines(ToWx(text)), ToWx(title), flags | wxCENTRE);
  // The program speaks Chinese whatever the desktop's language is.
  box.SetYesNoLabels(wxString::FromUTF8(u8"是(&Y)"), wxString::FromUTF8(u8"否(&N)"));
  box.SetOKLabel(wxString::FromUTF8(u8"确定"));
  const int answer = box.ShowModal();
  if (style & kMbYesNo) return answer == wxID_YES ? kIdYes : kIdNo;
  return kIdOk;
}

void WxBackend::DoWindowCreated(Window& window) { impl_->CreateWindow(window); }

void WxBackend::DoWindowShown(Window& window) {
  Impl::WindowView* v = impl_->View(&window);
  if (!v) return;
  impl_->FlushWindow(window);
  v->shown = true;
  Counter mute(impl_->muted);
  if (window.Visible()) impl_->ShowFrame(window, *v);
  impl_->UpdateInputStates();
}

void WxBackend::DoWindowDestroyed(Window& window) { impl_->DestroyWindow(window); }

void WxBackend::DoWindowChanged(Window& window, Change change) {
  Impl::WindowView* v = impl_->View(&window);
  if (!v) return;
  wxFrame* frame = v->frame;
  Counter mute(impl_->muted);
  switch (change.prop) {
    case Prop::Caption:
      frame->SetTitle(ToWx(window.Caption()));
      break;
    case Prop::Visible:
      if (window.Visible()) {
        // Made visible from inside its own created event (a fade-in): on
        // screen now, not only once the event has returned.
        v->shown = true;
        impl_->FlushWindow(window);
        impl_->ShowFrame(window, *v);
      } else if (v->shown) {
        impl_->HideFrame(*v);
      }
      break;
    case Prop::State:
      if (!v->shown) break;
      if (v->showPending) {
        // Restored before it was shown minimised: shown restored at once.
        if (window.State() == WindowState::Normal) impl_->ShowFrame(window, *v);
        break;
      }
      frame->Iconize(window.State() == WindowState::Minimised);
      break;
    case Prop::Opacity:
      SetOpacity(*frame, window.Opacity());
      break;
    default:
      break;
  }
}

void WxBackend::DoThemeChanged(const Theme& theme) {
  impl_->theme = theme;
  const Palette p = PaletteOf(theme);
  StyleCombos(p.edit, p.editText);
  for (auto& [w, v] : impl_->windows) impl_->ApplyTheme(v);
}

bool WxBackend::DoCanSetOpacity() {
  for (const auto& [w, v] : impl_->windows)
    if (v.frame) return v.frame->CanSetTransparent();
  return false;
}

}  // namespace ui
