#include "platform/ui/wx/wx_backend.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/iconbndl.h>
#include <wx/mstream.h>
#include <wx/statbox.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/wx/widgets.h"

namespace ui {

using wxui::FromWx;
using wxui::Lines;
using wxui::ToWx;

namespace {

int gAssertions = 0;

void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
  ++gAssertions;
  std::fprintf(stderr, "toolkit assertion failed: %s:%d in %s: %s %s\n", file.utf8_str().data(), line,
               func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

class App : public wxApp {
 public:
  // Nothing is read from the command line.
  bool OnInit() override { return true; }
};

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

wxIconBundle IconsFrom(const std::string& bytes) {
  if (bytes.empty()) return wxIconBundle();
  wxMemoryInputStream in(bytes.data(), bytes.size());
  wxLogNull quiet;  // an icon that does not decode leaves the default one
  return wxIconBundle(in, wxBITMAP_TYPE_ICO);
}

// Shown in the model: the control and every container around it.
bool ShownInModel(const Control& c) {
  if (!c.Visible()) return false;
  const std::string& box = c.Desc().container;
  return box.empty() || ShownInModel(c.Owner()[box]);
}

bool EnabledInModel(const Control& c) {
  if (c.Disabled()) return false;
  const std::string& box = c.Desc().container;
  return box.empty() || EnabledInModel(c.Owner()[box]);
}

// GTK, reached through the symbols the toolkit already loaded, so that no
// GTK headers are needed to build. Null pointers where a symbol is missing.
struct GtkCalls {
  void* (*newProvider)() = nullptr;
  int (*loadData)(void*, const char*, long, void**) = nullptr;
  void* (*defaultScreen)() = nullptr;
  void (*addProvider)(void*, void*, unsigned) = nullptr;
  void (*setName)(void*, const char*) = nullptr;
};

const GtkCalls& Gtk() {
  static const GtkCalls calls = [] {
    GtkCalls c;
    c.newProvider = reinterpret_cast<decltype(c.newProvider)>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    c.loadData = reinterpret_cast<decltype(c.loadData)>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    c.defaultScreen = reinterpret_cast<decltype(c.defaultScreen)>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    c.addProvider = reinterpret_cast<decltype(c.addProvider)>(
        dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
    c.setName = reinterpret_cast<decltype(c.setName)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_name"));
    return c;
  }();
  return calls;
}

// A style sheet for every widget on the screen; null where GTK cannot be
// reached. Its text can be replaced later with RestyleScreen.
void* AddScreenStyle(const char* css) {
  const GtkCalls& gtk = Gtk();
  if (!gtk.newProvider || !gtk.loadData || !gtk.defaultScreen || !gtk.addProvider) return nullptr;
  void* screen = gtk.defaultScreen();
  if (!screen) return nullptr;
  void* provider = gtk.newProvider();
  if (!gtk.loadData(provider, css, -1, nullptr)) return nullptr;
  const unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION
  gtk.addProvider(screen, provider, kApplicationPriority);
  return provider;
}

void RestyleScreen(void* provider, const std::string& css) {
  if (provider) Gtk().loadData(provider, css.c_str(), -1, nullptr);
}

// The form's controls are as tall as the classic desktop's (21 to 25 pixels);
// the GTK theme's paddings would need 34. Trim them for the whole screen.
void CompactControls() {
  AddScreenStyle(
      "button, entry, combobox button, checkbutton, radiobutton, spinbutton"
      " { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
      "button, combobox button { padding-left: 4px; padding-right: 4px; }\n"
      "entry { padding-left: 3px; padding-right: 3px; }\n");
}

// A combo box's drop-down button is a widget inside it that the combo box's
// own colours do not reach: the skin's colours get there through a style
// sheet that names only the program's combo boxes.
const char kComboName[] = "korvane-combo";

void StyleCombos(const wxColour& back, const wxColour& text) {
  static void* provider = nullptr;
  std::string css;
  if (back.IsOk() && text.IsOk()) {
    css = std::string("#") + kComboName + " button { background-image: none; box-shadow: none; background-color: " +
          back.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() +
          "; color: " + text.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() + "; }\n";
  }
  if (!provider) {
    if (css.empty()) return;
    provider = AddScreenStyle(css.c_str());
    return;
  }
  RestyleScreen(provider, css);
}

// A skin's colours as the toolkit's; all invalid for no skin, which gives
// every widget back the toolkit's own colours.
struct Palette {
  wxColour window, text, button, buttonText, edit, editText, header, selection;
};

Palette PaletteOf(const Theme& theme) {
  if (theme.name.empty()) return {};
  using wxui::FromRgb;
  return {FromRgb(theme.window), FromRgb(theme.text),     FromRgb(theme.button), FromRgb(theme.buttonText),
          FromRgb(theme.edit),   FromRgb(theme.editText), FromRgb(theme.header), FromRgb(theme.selection)};
}

// The client area's and the shape boxes' colour: set, not left to the
// desktop theme, so that labels and pictures can draw on it.
wxColour Face(const Palette& p) {
  return p.window.IsOk() ? p.window : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

// An invalid colour resets the widget's own.
void Paint(wxWindow* widget, const wxColour& back, const wxColour& text) {
  widget->SetBackgroundColour(back);
  widget->SetForegroundColour(text);
  widget->Refresh();
}

}  // namespace

bool StartToolkit(int& argc, char** argv) {
  // Scroll bars that stay, as on the classic desktop: a grid or list whose
  // rows run past its bottom shows so at once.
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  // Nothing here draws with OpenGL, but GDK probes it when it opens the
  // display: that loads the GL driver (with a software renderer, LLVM), which
  // costs a third of a second and tens of megabytes.
  setenv("GDK_GL", "disable", 0);
  wxApp::SetInstance(new App);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the window toolkit: is a display available?\n");
    return false;
  }
  if (!wxTheApp->CallOnInit()) return false;
  // Windows come and go with the model; the model ends the program.
  wxTheApp->SetExitOnFrameDelete(false);
  wxInitAllImageHandlers();
  CompactControls();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(&AssertToStderr);
  // The toolkit took the user's locale; numbers stay in the C format.
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

int ToolkitAssertionCount() { return gAssertions; }

// ---------------------------------------------------------------- Impl

struct WxBackend::Impl {
  struct WindowView {
    Window* model = nullptr;
    wxFrame* frame = nullptr;
    wxPanel* client = nullptr;
    wxTaskBarIcon* tray = nullptr;
    bool shown = false;  // the run time has shown it once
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
  void DestroyWindow(Window& w);
  void Reap();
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
  void FlushGrid(ControlView& view, Pending pending);
  void FlushList(ControlView& view, Pending pending);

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
  if (w.Opacity() != 255 && frame->CanSetTransparent()) frame->SetTransparent(static_cast<wxByte>(w.Opacity()));
}

void WxBackend::Impl::CreateControl(WindowView& v, Control& c) {
  if (controls.count(&c)) return;
  const ControlDesc& d = c.Desc();
  ControlView& cv = controls[&c];
  cv.model = &c;
  cv.parent = v.client;
  wxPoint origin(0, 0);
  if (!d.container.empty()) {
    Control& box = (*v.model)[d.container];
    CreateControl(v, box);
    const ControlView& bv = controls[&box];
    if (box.GetKind() == Kind::ShapeBox && bv.widget) {
      // Inside a shape box: its child, so the box never hides it.
      cv.parent = bv.widget;
    } else if (bv.parent) {
      cv.parent = bv.parent;
      origin = bv.pos;
    }
  }
  cv.pos = origin + wxPoint(d.rect.left, d.rect.top);
  wxWindow* parent = cv.parent;
  const wxPoint pos = cv.pos;
  const wxSize size(d.rect.width, d.rect.height);

  switch (c.GetKind()) {
    case Kind::ShapeBox:
      cv.widget = new wxui::ShapeView(parent, pos, size);
      break;
    case Kind::GroupBox:
      cv.widget = new wxStaticBox(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      break;
    case Kind::Label:
      cv.widget = new wxui::LabelView(parent, ToWx(c.Text()), pos, size);
      break;
    case Kind::Button: {
      auto* button = new wxButton(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      button->Bind(wxEVT_BUTTON, [this, &c](wxCommandEvent&) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        c.UserClick();
      });
      cv.widget = button;
      break;
    }
    case Kind::CheckBox: {
      auto* box = new wxCheckBox(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      box->SetValue(static_cast<CheckBox&>(c).Checked());
      box->Bind(wxEVT_CHECKBOX, [this, &c](wxCommandEvent&) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        c.UserClick();
        Resync(c);  // a refused click leaves the widget as the model is
      });
      cv.widget = box;
      break;
    }
    case Kind::ComboBox: {
      auto& combo = static_cast<ComboBox&>(c);
      wxArrayString items;
      for (const auto& item : combo.Items()) items.Add(ToWx(item));
      // The form's height is the dropped-down list's; the box keeps its own.
      auto* choice = new wxChoice(parent, wxID_ANY, pos, wxSize(size.x, -1), items);
      if (Gtk().setName) Gtk().setName(choice->GetHandle(), kComboName);
      choice->SetSelection(combo.CurrentIndex() < 0 ? wxNOT_FOUND : combo.CurrentIndex());
      choice->Bind(wxEVT_CHOICE, [this, &combo](wxCommandEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        combo.UserPick(e.GetSelection());
        Resync(combo);
      });
      cv.widget = choice;
      break;
    }
    case Kind::EditBox: {
      auto* edit = new wxTextCtrl(parent, wxID_ANY, ToWx(c.Text()), pos, size);
      edit->Bind(wxEVT_TEXT, [this, &c](wxCommandEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        if (!c.UserType(FromWx(e.GetString()))) {
          // Not while typing is being reported: put the model's text back afterwards.
          wxTheApp->CallAfter([alive = std::weak_ptr<Impl*>(self), &c] {
            if (auto impl = alive.lock()) (*impl)->Resync(c);
          });
        }
      });
      cv.widget = edit;
      break;
    }
    case Kind::PictureBox: {
      auto* picture = new wxui::PictureView(parent, d.image, pos, size);
      picture->Bind(wxEVT_LEFT_DOWN, [this, &c](wxMouseEvent& e) {
        e.Skip();
        Counter depth(inWidgetHandler);
        c.UserMouseDown();
      });
      cv.widget = picture;
      break;
    }
    case Kind::Grid: {
      auto& model = static_cast<Grid&>(c);
      auto* grid = new wxGrid(parent, wxID_ANY, pos, size, wxWANTS_CHARS | wxBORDER_THEME);
      grid->AssignTable(new wxui::GridTable(model), wxGrid::wxGridSelectRows);
      grid->SetRowLabelSize(0);
      grid->SetColLabelSize(grid->GetDefaultRowSize());
      grid->EnableEditing(false);
      grid->DisableDragRowSize();
      grid->SetCellHighlightPenWidth(0);
      grid->SetCellHighlightROPenWidth(0);
      grid->SetDefaultCellOverflow(false);
      cv.labelBack = grid->GetLabelBackgroundColour();
      cv.labelText = grid->GetLabelTextColour();
      cv.selectionBack = grid->GetSelectionBackground();
      cv.selectionText = grid->GetSelectionForeground();
      cv.cellBack = grid->GetDefaultCellBackgroundColour();
      grid->Bind(wxEVT_GRID_SELECT_CELL, [this, &model](wxGridEvent& e) {
        e.Skip();
        if (muted) return;
        Counter depth(inWidgetHandler);
        if (!model.UserSelect(e.GetRow() + 1)) MarkDirty(&model, false);
      });
      grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this, &model](wxGridEvent& e) {
        e.Skip();
        if (muted) return;
        Counter depth(inWidgetHandler);
        if (!model.UserDoubleClick(e.GetRow() + 1)) MarkDirty(&model, false);
      });
      cv.widget = grid;
      MarkDirty(&c, false);
      break;
    }
    case Kind::ListView: {
      auto& model = static_cast<ui::ListView&>(c);
      auto* list = new wxui::ListView(parent, model, pos, size);
      list->Bind(wxEVT_LIST_ITEM_SELECTED, [this, &model](wxListEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        if (!model.UserSelect(static_cast<int>(e.GetIndex()))) MarkDirty(&model, false);
      });
      list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, &model](wxListEvent& e) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        if (!model.UserDoubleClick(static_cast<int>(e.GetIndex()))) MarkDirty(&model, false);
      });
      cv.widget = list;
      MarkDirty(&c, false);
      break;
    }
    case Kind::HtmlView: {
      auto* html = new wxui::HtmlView(parent, pos, size);
      html->Open(c.Text());
      cv.widget = html;
      break;
    }
    case Kind::MediaPlayer: {
      // The control's own transport bar. Its commands are the user's, sent
      // as numbers (ui::kMedia*): this layer knows no media library.
      auto* bar = new wxui::MediaBar(parent, pos, size, ToWx(c.Text()), [this, &c](int command, int value) {
        if (muted) return;
        Counter depth(inWidgetHandler);
        c.UserCommand(command, value);
      });
      cv.widget = bar;
      break;
    }
    case Kind::Timer:
    case Kind::BalloonTip:
      break;
  }
}

void WxBackend::Impl::ApplyStates(const Window& w) {
  Counter mute(muted);
  for (const auto& c : w.Controls()) {
    wxWindow* widget = Widget(c.get());
    if (!widget) continue;
    widget->Show(ShownInModel(*c));
    widget->Enable(EnabledInModel(*c));
  }
}

void WxBackend::Impl::ApplyText(Control& c, wxWindow* widget) {
  const wxString text = ToWx(c.Text());
  switch (c.GetKind()) {
    case Kind::Label:
      static_cast<wxui::LabelView*>(widget)->SetText(text);
      break;
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::GroupBox:
      widget->SetLabel(text);
      break;
    case Kind::EditBox: {
      auto* edit = static_cast<wxTextCtrl*>(widget);
      // The text the user just typed comes back unchanged: keep the caret.
      if (edit->GetValue() != text) edit->ChangeValue(text);
      break;
    }
    case Kind::HtmlView:
      static_cast<wxui::HtmlView*>(widget)->Open(c.Text());
      break;
    case Kind::MediaPlayer:
      static_cast<wxui::MediaBar*>(widget)->SetStatus(text);
      break;
    default:
      break;
  }
}

void WxBackend::Impl::Resync(Control& c) {
  wxWindow* widget = Widget(&c);
  if (!widget) return;
  Counter mute(muted);
  switch (c.GetKind()) {
    case Kind::CheckBox:
      static_cast<wxCheckBox*>(widget)->SetValue(static_cast<CheckBox&>(c).Checked());
      break;
    case Kind::ComboBox: {
      const int index = static_cast<ComboBox&>(c).CurrentIndex();
      static_cast<wxChoice*>(widget)->SetSelection(index < 0 ? wxNOT_FOUND : index);
      break;
    }
    case Kind::EditBox:
      ApplyText(c, widget);
      break;
    default:
      break;
  }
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

void WxBackend::Impl::ApplyTheme(ControlView& cv, const Palette& p) {
  wxWindow* widget = cv.widget;
  switch (cv.model->GetKind()) {
    case Kind::ShapeBox:
      Paint(widget, Face(p), wxNullColour);
      break;
    case Kind::Label:  // draws on its parent's colour, which is the window's
    case Kind::GroupBox:
    case Kind::CheckBox:
      Paint(widget, p.window, p.text);
      break;
    case Kind::Button:
      Paint(widget, p.button, p.buttonText);
      break;
    case Kind::ComboBox:
    case Kind::EditBox:
      Paint(widget, p.edit, p.editText);
      break;
    case Kind::Grid: {
      // The rows keep the model's two colours; the skin gives the headers,
      // the selection, the text (where it reads on the rows) and the space
      // below the last row.
      auto* grid = static_cast<wxGrid*>(widget);
      grid->SetLabelBackgroundColour(p.header.IsOk() ? p.header : cv.labelBack);
      grid->SetLabelTextColour(p.text.IsOk() ? p.text : cv.labelText);
      grid->SetSelectionBackground(p.selection.IsOk() ? p.selection : cv.selectionBack);
      grid->SetSelectionForeground(p.editText.IsOk() ? p.editText : cv.selectionText);
      grid->SetDefaultCellBackgroundColour(p.edit.IsOk() ? p.edit : cv.cellBack);
      static_cast<wxui::GridTable*>(grid->GetTable())->SetInk(p.editText);
      grid->ForceRefresh();
      break;
    }
    case Kind::ListView: {
      auto* list = static_cast<wxui::ListView*>(widget);
      Paint(list, p.edit, p.editText);
      list->SetHeaderColours(p.header, p.text);
      break;
    }
    case Kind::MediaPlayer:
      static_cast<wxui::MediaBar*>(widget)->SetColours(p.window, p.text, p.button, p.buttonText);
      break;
    case Kind::PictureBox:  // draws on its parent's colour
      widget->Refresh();
      break;
    case Kind::HtmlView:  // the page's own colours
    case Kind::Timer:
    case Kind::BalloonTip:
      break;
  }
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

void WxBackend::Impl::DestroyWindow(Window& w) {
  WindowView* v = View(&w);
  if (!v) return;
  for (const auto& c : w.Controls()) {
    dirty.erase(c.get());
    controls.erase(c.get());
  }
  if (v->tray) {
    v->tray->RemoveIcon();
    v->tray->Destroy();
  }
  wxFrame* frame = v->frame;
  windows.erase(&w);
  frame->Hide();
  // Its own close handler may be on the stack: delete it later.
  w.GetRuntime().Pin(w);
  graveyard.emplace_back(frame, &w);
  UpdateInputStates();
}

void WxBackend::Impl::Reap() {
  if (inWidgetHandler > 0 || graveyard.empty()) return;
  // What the toolkit's delayed destruction would do at its next idle time,
  // done now: idle time is rare while handlers keep processing events.
  std::vector<std::pair<wxFrame*, Window*>> frames;
  frames.swap(graveyard);
  for (auto& [f, w] : frames) {
    delete f;
    w->GetRuntime().Unpin(*w);
  }
}

void WxBackend::Impl::Flush() {
  flush.Stop();
  std::map<Control*, Pending> work;
  work.swap(dirty);
  for (auto& [c, pending] : work) {
    auto it = controls.find(c);
    if (it == controls.end() || !it->second.widget) continue;
    if (c->GetKind() == Kind::Grid) FlushGrid(it->second, pending);
    if (c->GetKind() == Kind::ListView) FlushList(it->second, pending);
  }
}

void WxBackend::Impl::FlushWindow(const Window& w) {
  for (const auto& c : w.Controls()) {
    auto d = dirty.find(c.get());
    if (d == dirty.end()) continue;
    Pending pending = d->second;
    dirty.erase(d);
    auto it = controls.find(c.get());
    if (it == controls.end() || !it->second.widget) continue;
    if (c->GetKind() == Kind::Grid) FlushGrid(it->second, pending);
    if (c->GetKind() == Kind::ListView) FlushList(it->second, pending);
  }
}

void WxBackend::Impl::FlushGrid(ControlView& view, Pending pending) {
  auto& model = static_cast<Grid&>(*view.model);
  auto* grid = static_cast<wxGrid*>(view.widget);
  auto* table = static_cast<wxui::GridTable*>(grid->GetTable());
  Counter mute(muted);
  grid->BeginBatch();
  table->Sync(*grid);
  view.widths.resize(static_cast<size_t>(model.ColumnCount()), -1);
  for (int col = 0; col < model.ColumnCount(); ++col) {
    const int width = model.ColumnWidth(col);
    if (view.widths[col] == width) continue;
    view.widths[col] = width;
    if (width <= 0)
      grid->HideCol(col);
    else
      grid->SetColSize(col, width);
  }
  const int current = model.CurrentRow();
  if (current >= 1 && current - 1 < grid->GetNumberRows()) {
    const int row = current - 1;
    if (!grid->IsInSelection(row, 0) || grid->GetSelectedRows().size() != 1) grid->SelectRow(row);
    if (pending.current) {
      grid->SetGridCursor(row, 0);
      grid->MakeCellVisible(row, 0);
    }
  } else if (grid->IsSelection()) {
    grid->ClearSelection();
  }
  grid->EndBatch();
}

void WxBackend::Impl::FlushList(ControlView& view, Pending pending) {
  auto& model = static_cast<ui::ListView&>(*view.model);
  auto* list = static_cast<wxui::ListView*>(view.widget);
  Counter mute(muted);
  if (list->GetItemCount() != model.ItemCount()) list->SetItemCount(model.ItemCount());
  const long current = model.CurrentItem();
  const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (selected != current) {
    if (selected >= 0) list->SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (current >= 0)
      list->SetItemState(current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  if (pending.current && current >= 0) list->EnsureVisible(current);
  list->Refresh();
}

// ---------------------------------------------------------------- WxBackend

WxBackend::WxBackend() : impl_(std::make_unique<Impl>()) {}

WxBackend::~WxBackend() = default;

wxFrame* WxBackend::FrameOf(const Window& window) const {
  auto it = impl_->windows.find(&window);
  return it == impl_->windows.end() ? nullptr : it->second.frame;
}

wxWindow* WxBackend::WidgetOf(const Control& control) const { return impl_->Widget(&control); }

void WxBackend::FlushNow() { impl_->Flush(); }

long long WxBackend::DoNowMs() { return impl_->NowMs(); }

void WxBackend::DoWait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void WxBackend::DoProcessPendingEvents() {
  // Re-entrant, unlike wxYield: a handler that runs in here may come back.
  if (auto* loop = wxEventLoopBase::GetActive())
    for (int i = 0; i < 1000 && loop->Pending(); ++i) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  impl_->Reap();
  impl_->DeliverDue();
}

void WxBackend::DoRunLoop(const std::function<bool()>& done) {
  impl_->UpdateInputStates();
  while (!done()) {
    impl_->Reap();
    // Our own timer cannot fire while its callback is on the stack (a modal
    // loop opened from a timer tick): deliver what is due here as well.
    impl_->DeliverDue();
    if (done()) break;
    // No Pending() here: on GTK it removes the toolkit's idle source, and a
    // loop that asked it every time would never run idle processing.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const long long next = HasRuntime() ? Rt().NextDue() : -1;
    if (next < 0) {
      loop->Dispatch();
    } else {
      const long long wait = std::clamp(next - impl_->NowMs(), 0LL, 60000LL);
      loop->DispatchTimeout(static_cast<unsigned long>(wait));
    }
    wxTheApp->ProcessPendingEvents();
  }
  impl_->UpdateInputStates();
}

void WxBackend::DoScheduleChanged() { impl_->Arm(); }

void WxBackend::DoWake() {
  // From another thread: the toolkit's queue is the one thread-safe door. The
  // call runs in whichever loop is running then, message boxes' included.
  wxTheApp->CallAfter([] {
    for (int i = 0; i < Impl::kMaxDuePerPass && HasRuntime() && Rt().DeliverPosted(); ++i) {
    }
  });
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
  if (window.Visible()) {
    v->frame->Show();
    if (window.State() == WindowState::Minimised) v->frame->Iconize(true);
  }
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
      if (!v->shown) break;
      if (window.Visible()) {
        impl_->FlushWindow(window);
        frame->Show();
        frame->Raise();
      } else {
        frame->Hide();
      }
      break;
    case Prop::State:
      if (v->shown) frame->Iconize(window.State() == WindowState::Minimised);
      break;
    case Prop::Opacity:
      // Without a compositing manager the window would only turn darker.
      if (frame->CanSetTransparent()) frame->SetTransparent(static_cast<wxByte>(window.Opacity()));
      break;
    default:
      break;
  }
}

void WxBackend::DoControlChanged(Control& control, Change change) {
  wxWindow* widget = impl_->Widget(&control);
  if (!widget) return;
  Counter mute(impl_->muted);
  switch (change.prop) {
    case Prop::Text:
      impl_->ApplyText(control, widget);
      break;
    case Prop::Visible:
    case Prop::Disabled:
      // Containers take their contents along.
      impl_->ApplyStates(control.Owner());
      break;
    case Prop::Checked:
    case Prop::CurrentIndex:
      impl_->Resync(control);
      break;
    case Prop::Items:
      if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
        choice->Clear();
        for (const auto& item : static_cast<ComboBox&>(control).Items()) choice->Append(ToWx(item));
        impl_->Resync(control);
      }
      break;
    case Prop::Reset:
    case Prop::RowAdded:
    case Prop::Cell:
    case Prop::Columns:
      impl_->MarkDirty(&control, false);
      break;
    case Prop::Current:
      impl_->MarkDirty(&control, true);
      break;
    default:
      break;
  }
}

namespace {

template <class Tag>
void BindTray(wxTaskBarIcon* icon, const Tag& type, int* inHandler, Window* window, int action) {
  // By handle: the icon is deleted later than its window may be released.
  icon->Bind(type, [inHandler, handle = window->Handle(), action](wxTaskBarIconEvent&) {
    Counter depth(*inHandler);
    if (Window* w = HasRuntime() ? Rt().FindByHandle(handle) : nullptr) w->UserTrayAction(action);
  });
}

}  // namespace

// GTK speaks only the XEmbed tray protocol: desktops without such a tray
// (bare X servers, GNOME, Wayland) show no icon at all.
bool WxBackend::DoTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }

void WxBackend::DoTrayChanged(Window& window, const TrayIcon& icon) {
  Impl::WindowView* v = impl_->View(&window);
  if (!v) return;
  if (!icon.shown) {
    if (v->tray) {
      v->tray->RemoveIcon();
      v->tray->Destroy();  // possibly from inside its own event
      v->tray = nullptr;
    }
    return;
  }
  if (!v->tray) {
    // Only the XEmbed tray protocol is spoken: where no tray exists the icon
    // simply does not show.
    v->tray = new wxTaskBarIcon;
    int* depth = &impl_->inWidgetHandler;
    BindTray(v->tray, wxEVT_TASKBAR_LEFT_DOWN, depth, &window, kTrayLeftDown);
    BindTray(v->tray, wxEVT_TASKBAR_LEFT_UP, depth, &window, kTrayLeftUp);
    BindTray(v->tray, wxEVT_TASKBAR_LEFT_DCLICK, depth, &window, kTrayLeftDoubleClick);
    BindTray(v->tray, wxEVT_TASKBAR_RIGHT_DOWN, depth, &window, kTrayRightDown);
    BindTray(v->tray, wxEVT_TASKBAR_RIGHT_UP, depth, &window, kTrayRightUp);
    BindTray(v->tray, wxEVT_TASKBAR_RIGHT_DCLICK, depth, &window, kTrayRightDoubleClick);
  }
  const wxIconBundle icons = IconsFrom(icon.icon);
  if (icons.IsOk()) v->tray->SetIcon(wxBitmapBundle::FromIconBundle(icons), ToWx(icon.tip));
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

void WxBackend::DoThemeChanged(const Theme& theme) {
  impl_->theme = theme;
  const Palette p = PaletteOf(theme);
  StyleCombos(p.edit, p.editText);
  for (auto& [w, v] : impl_->windows) impl_->ApplyTheme(v);
}

Size WxBackend::DoScreenSize() {
  const wxSize size = wxGetDisplaySize();
  return {size.x, size.y};
}

std::string WxBackend::DoProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool WxBackend::DoCanSetOpacity() {
  for (const auto& [w, v] : impl_->windows)
    if (v.frame) return v.frame->CanSetTransparent();
  return false;
}

void WxBackend::DoEndProcess(int code) {
  // The exit routines have run; the toolkit's own clean-up must not run
  // from inside nested loops.
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace ui
