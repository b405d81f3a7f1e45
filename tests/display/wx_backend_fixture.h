// The wx backend test's fixture, shared by its files: a small form through
// the run time (and a modal and a media player form), the screen's colours
// as the X server shows them, a dark skin, and WxBackendTest with its
// handlers that count calls. GBK texts are written as bytes here (the test is
// compiled without a GBK execution character set, like the backend itself).
#pragma once

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/weakref.h>

#include <chrono>
#include <initializer_list>
#include <map>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "platform/ui/form_builder.h"
#include "platform/ui/runtime.h"
#include "platform/ui/wx/widgets.h"
#include "platform/ui/wx/wx_backend.h"

// Last: its macros (Status, None, ...) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wxtest {

using ui::Event;
using ui::Kind;

// GBK bytes
const char kLoad[] = "\xD4\xD8\xC8\xEB";                        // 载入
const char kCategory[] = "\xCC\xFD\xCE\xEF\xB7\xD6\xC0\xE0\xA3\xBA";  // 听物分类：
const char kJia[] = "\xBC\xD7";                                  // 甲
const char kYi[] = "\xD2\xD2";                                   // 乙
const char kShushan[] = "\xCA\xF1\xC9\xBD";                      // 蜀山
const char kTitle[] = "\xB1\xEA\xCC\xE2";                        // 标题
const char kBook[] = "\xCA\xE9";                                 // 书
const char kEpisode2[] = "\xB5\xDA\x32\xBC\xAF";                 // 第2集
const char kChapters[] = "\xD5\xC2\xBD\xDA";                     // 章节
const char kPausedLine[] = "\xD4\xDD\xCD\xA3 02:13/03:00";        // 暂停 02:13/03:00
const char kTwoLines[] = "\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0";  // 第一行\r\n第二行

inline const ui::FormDesc& TestForm() {
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "main";
    f.rect = {40, 40, 600, 460};
    f.caption = kLoad;
    f.icon = std::string(assets::Find("program.ico"));
    f.events = {{Event::CloseQuery, "OnCloseQuery"}};
    ui::Add(f, "shadow", Kind::ShapeBox, "", {10, 11, 300, 40});
    ui::Add(f, "box", Kind::ShapeBox, "", {6, 7, 300, 40});
    ui::Add(f, "caption", Kind::Label, "box", {10, 8, 64, 24}).text = kCategory;
    auto& load = ui::Add(f, "load", Kind::Button, "box", {100, 8, 80, 24});
    load.text = kLoad;
    load.events = {{Event::Clicked, "OnLoad"}};
    ui::Add(f, "resume", Kind::CheckBox, "box", {190, 8, 100, 24}).events = {{Event::Clicked, "OnResume"}};
    auto& pick = ui::Add(f, "pick", Kind::ComboBox, "", {10, 60, 120, 200});
    pick.items = {kJia, kYi};
    pick.events = {{Event::SelectionChanged, "OnPick"}};
    ui::Add(f, "group", Kind::GroupBox, "", {5, 100, 300, 44});
    ui::Add(f, "key", Kind::EditBox, "group", {4, 12, 200, 24}).text = kShushan;
    ui::Add(f, "grid", Kind::Grid, "", {4, 150, 400, 150}).events = {{Event::DoubleClick, "OnOpen"}};
    auto& list = ui::Add(f, "list", Kind::ListView, "", {410, 10, 150, 200});
    list.columns = {{kChapters, 100}, {"", 0}};
    list.events = {{Event::DoubleClick, "OnChapter"}};
    auto& banner = ui::Add(f, "banner", Kind::PictureBox, "", {5, 320, 560, 104});
    banner.image = std::string(assets::Find("banner.jpg"));
    banner.events = {{Event::MouseDown, "OnBanner"}};
    ui::Add(f, "tick", Kind::Timer, "", {}).events = {{Event::Tick, "OnTick"}};
    ui::Add(f, "tip", Kind::BalloonTip, "", {});
    return f;
  }();
  return form;
}

inline const ui::FormDesc& ModalForm() {
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "modal";
    f.rect = {80, 80, 200, 150};
    return f;
  }();
  return form;
}

// The player window's corner: a status label laid over the media player,
// which stands a little outside the window's left edge.
inline const ui::FormDesc& MediaForm() {
  static const ui::FormDesc form = [] {
    ui::FormDesc f;
    f.name = "media";
    f.rect = {60, 60, 377, 351};
    ui::ControlDesc label;
    label.name = "status";
    label.kind = Kind::Label;
    label.rect = {8, 264, 232, 16};
    label.text = kLoad;
    f.controls.push_back(label);
    ui::ControlDesc player;
    player.name = "player";
    player.kind = Kind::MediaPlayer;
    player.rect = {-2, 260, 250, 65};
    f.controls.push_back(player);
    return f;
  }();
  return form;
}

// The colours the X server shows in a screen rectangle, row by row (the
// toolkit's own screen reading gives only the background on GTK 3).
inline std::vector<wxColour> ScreenColours(const wxRect& area) {
  std::vector<wxColour> colours;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    ADD_FAILURE() << "no X display";
    return colours;
  }
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  for (int y = 0; image && y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      colours.emplace_back((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  return colours;
}

// What a widget shows at a point of its client area.
inline wxColour ScreenColour(wxWindow* widget, const wxPoint& point) {
  const std::vector<wxColour> one = ScreenColours(wxRect(widget->ClientToScreen(point), wxSize(1, 1)));
  return one.empty() ? wxColour() : one.front();
}

inline int CountNear(const std::vector<wxColour>& colours, const wxColour& wanted, int tolerance) {
  int n = 0;
  for (const wxColour& c : colours)
    n += std::abs(c.Red() - wanted.Red()) <= tolerance && std::abs(c.Green() - wanted.Green()) <= tolerance &&
                 std::abs(c.Blue() - wanted.Blue()) <= tolerance
             ? 1
             : 0;
  return n;
}

// A dark skin whose every colour tells its role apart.
inline ui::Theme NightTheme() {
  ui::Theme t;
  t.name = "night";
  t.window = 0x203040;
  t.text = 0xF0E0C0;
  t.button = 0x405878;
  t.buttonText = 0xFFF8E0;
  t.edit = 0x102038;
  t.editText = 0xE0F0FF;
  t.header = 0x506070;
  t.selection = 0x7088B0;
  return t;
}
const wxColour kNightWindow(0x20, 0x30, 0x40);
const wxColour kNightText(0xF0, 0xE0, 0xC0);
const wxColour kNightButton(0x40, 0x58, 0x78);
const wxColour kNightButtonText(0xFF, 0xF8, 0xE0);
const wxColour kNightEdit(0x10, 0x20, 0x38);
const wxColour kNightEditText(0xE0, 0xF0, 0xFF);
const wxColour kNightHeader(0x50, 0x60, 0x70);
const wxColour kNightSelection(0x70, 0x88, 0xB0);

// A media player control that only records its bar's commands.
class FakeMediaPlayer : public ui::Control {
 public:
  using ui::Control::Control;
  bool UserCommand(int command, int value) override {
    commands.emplace_back(command, value);
    return true;
  }
  std::vector<std::pair<int, int>> commands;
};

class WxBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"OnLoad", "OnResume", "OnPick", "OnOpen", "OnChapter", "OnTick", "OnBanner"})
      handlers_.Bind(name, [this, name](int) { return Call(name); });
    handlers_.Bind("OnCloseQuery", [this](int) {
      Call("OnCloseQuery");
      return closeAnswer_;
    });
    scope_ = std::make_unique<ui::RuntimeScope>(backend_, handlers_);
    assertions_ = ui::ToolkitAssertionCount();
  }
  void TearDown() override { EXPECT_EQ(ui::ToolkitAssertionCount(), assertions_) << "toolkit assertions failed"; }

  int Call(const std::string& name) {
    ++calls_[name];
    auto it = onCall_.find(name);
    if (it != onCall_.end()) it->second();
    return 0;
  }

  ui::Runtime& Rt() { return scope_->Get(); }
  ui::Window& Main() {
    if (!main_) main_ = &Rt().Load(TestForm());
    return *main_;
  }
  template <class W>
  W* Widget(const std::string& name) {
    auto* widget = dynamic_cast<W*>(backend_.WidgetOf(Main()[name]));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Sends a widget's event as the toolkit does for a user's action.
  static void Send(wxWindow* widget, wxEvent& event) {
    event.SetEventObject(widget);
    event.SetId(widget->GetId());
    widget->GetEventHandler()->ProcessEvent(event);
  }
  void Settle() {
    for (int i = 0; i < 20; ++i) Rt().ProcessPendingEvents();
    backend_.FlushNow();
  }
  // Lets the windows draw what changed before the screen is read.
  void Painted() {
    const long long until = Rt().NowMs() + 300;
    while (Rt().NowMs() < until) {
      Settle();
      wxMilliSleep(10);
    }
  }

  // The main window's colours by role, as the toolkit reports them.
  std::map<std::string, std::string> MainColours() {
    ui::Window& main = Main();
    auto* grid = Widget<wxGrid>("grid");
    auto back = [&](const char* name) { return Html(backend_.WidgetOf(main[name])->GetBackgroundColour()); };
    auto text = [&](const char* name) { return Html(backend_.WidgetOf(main[name])->GetForegroundColour()); };
    return {
        {"frame", Html(backend_.FrameOf(main)->GetBackgroundColour())},
        {"client", Html(backend_.WidgetOf(main["box"])->GetParent()->GetBackgroundColour())},
        {"box", back("box")},
        {"caption", back("caption")},
        {"caption text", text("caption")},
        {"load", back("load")},
        {"load text", text("load")},
        {"resume text", text("resume")},
        {"group text", text("group")},
        {"key", back("key")},
        {"key text", text("key")},
        {"pick", back("pick")},
        {"pick text", text("pick")},
        {"grid header", Html(grid->GetLabelBackgroundColour())},
        {"grid header text", Html(grid->GetLabelTextColour())},
        {"grid selection", Html(grid->GetSelectionBackground())},
        {"grid selection text", Html(grid->GetSelectionForeground())},
        {"list", back("list")},
        {"list text", text("list")},
    };
  }
  static std::string Html(const wxColour& c) {
    return c.IsOk() ? c.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() : "invalid";
  }

  ui::WxBackend backend_;
  ui::HandlerTable handlers_;
  std::unique_ptr<ui::RuntimeScope> scope_;
  ui::Window* main_ = nullptr;
  std::map<std::string, int> calls_;
  std::map<std::string, std::function<void()>> onCall_;
  int closeAnswer_ = 1;
  int assertions_ = 0;
};

}  // namespace wxtest
