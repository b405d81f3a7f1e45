// Starting the toolkit for the process, GTK reached through its loaded
// symbols, the screen's style sheets, a skin's palette, and what the
// backend answers about the screen and the process.
#include "platform/ui/wx/backend_impl.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

namespace ui {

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

}  // namespace

const GtkCalls& Gtk() {
  static const GtkCalls calls = [] {
    GtkCalls c;
    c.newProvider = reinterpret_cast<decltype(c.newProvider)>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
    c.loadData = reinterpret_cast<decltype(c.loadData)>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
    c.defaultScreen = reinterpret_cast<decltype(c.defaultScreen)>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    c.addProvider = reinterpret_cast<decltype(c.addProvider)>(
        dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
    c.setName = reinterpret_cast<decltype(c.setName)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_name"));
    c.setOpacity = reinterpret_cast<decltype(c.setOpacity)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_opacity"));
    return c;
  }();
  return calls;
}

// A style sheet for every widget on the screen; null where GTK cannot be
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

void StopToolkit() {
  if (wxTheApp) wxEntryCleanup();
}

int ToolkitAssertionCount() { return gAssertions; }

Size WxBackend::DoScreenSize() {
  const wxSize size = wxGetDisplaySize();
  return {size.x, size.y};
}

std::string WxBackend::DoProgramPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void WxBackend::DoEndProcess(int code) {
  // The exit routines have run; the toolkit's own clean-up must not run
  // from inside nested loops.
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace ui
