// The wx backend in real windows: a small form through the run time, its
// widgets checked against the model, and the widgets' events fed back.
// GBK texts are written as bytes here (this file is compiled without a GBK
// execution character set, like the backend itself).
#include <gtest/gtest.h>
#include <httplib.h>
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

namespace {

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

class ToolkitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "wx_backend_test";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(ui::StartToolkit(argc, argv));
  }
};
const auto* const gEnvironment = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

const ui::FormDesc& TestForm() {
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

const ui::FormDesc& ModalForm() {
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
const ui::FormDesc& MediaForm() {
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
std::vector<wxColour> ScreenColours(const wxRect& area) {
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
wxColour ScreenColour(wxWindow* widget, const wxPoint& point) {
  const std::vector<wxColour> one = ScreenColours(wxRect(widget->ClientToScreen(point), wxSize(1, 1)));
  return one.empty() ? wxColour() : one.front();
}

int CountNear(const std::vector<wxColour>& colours, const wxColour& wanted, int tolerance) {
  int n = 0;
  for (const wxColour& c : colours)
    n += std::abs(c.Red() - wanted.Red()) <= tolerance && std::abs(c.Green() - wanted.Green()) <= tolerance &&
                 std::abs(c.Blue() - wanted.Blue()) <= tolerance
             ? 1
             : 0;
  return n;
}

// A dark skin whose every colour tells its role apart.
ui::Theme NightTheme() {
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

TEST_F(WxBackendTest, WidgetsStandAtTheFormsPlacesWithTheirTexts) {
  ui::Window& main = Main();
  wxFrame* frame = backend_.FrameOf(main);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetSize(), wxSize(600, 460));
  EXPECT_EQ(frame->GetTitle(), wxString(L"载入"));
  EXPECT_TRUE(frame->IsShown());

  // Inside a shape box: its child, at the place relative to the box.
  wxWindow* box = backend_.WidgetOf(main["box"]);
  auto* load = Widget<wxButton>("load");
  ASSERT_TRUE(box && load);
  EXPECT_EQ(load->GetParent(), box);
  EXPECT_EQ(load->GetPosition(), wxPoint(100, 8));
  EXPECT_EQ(load->GetLabel(), wxString(L"载入"));
  // The later of two overlapping boxes lies on top: its window is above.
  EXPECT_EQ(box->GetParent(), backend_.WidgetOf(main["shadow"])->GetParent());

  // Inside a group box: a sibling, placed by adding the box's place.
  auto* key = Widget<wxTextCtrl>("key");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetParent(), backend_.WidgetOf(main["group"])->GetParent());
  EXPECT_EQ(key->GetPosition(), wxPoint(9, 112));
  EXPECT_EQ(key->GetValue(), wxString(L"蜀山"));

  EXPECT_EQ(Widget<ui::wxui::LabelView>("caption")->Text(), wxString(L"听物分类："));
  auto* pick = Widget<wxChoice>("pick");
  ASSERT_EQ(pick->GetCount(), 2u);
  EXPECT_EQ(pick->GetString(1), wxString(L"乙"));
  EXPECT_EQ(pick->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(Widget<ui::wxui::PictureView>("banner")->HasPicture());
  EXPECT_EQ(backend_.WidgetOf(main["tick"]), nullptr);
}

TEST_F(WxBackendTest, AMediaPlayerShowsATransportBarThatCommandsIt) {
  Rt().SetControlFactory(Kind::MediaPlayer, [](ui::Window& w, const ui::ControlDesc& desc) {
    return std::make_unique<FakeMediaPlayer>(w, desc);
  });
  ui::Window& window = Rt().Load(MediaForm());
  auto& player = window.Get<FakeMediaPlayer>("player");
  auto* bar = dynamic_cast<ui::wxui::MediaBar*>(backend_.WidgetOf(player));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetRect(), wxRect(-2, 260, 250, 65));
  wxButton* playPause = bar->PlayPauseButton();
  wxButton* stop = bar->StopButton();
  wxSlider* volume = bar->VolumeSlider();
  ui::wxui::LabelView* status = bar->StatusLine();
  // Inside the part of the bar that lies in the window.
  const wxRect usable(2, 0, 240, 65);
  for (wxWindow* part : std::initializer_list<wxWindow*>{playPause, stop, volume, status}) {
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetParent(), bar);
    EXPECT_TRUE(usable.Contains(part->GetRect())) << part->GetRect().x << "," << part->GetRect().y;
    EXPECT_TRUE(part->IsShownOnScreen());
  }
  EXPECT_EQ(volume->GetMin(), 0);
  EXPECT_EQ(volume->GetMax(), 100);
  EXPECT_EQ(volume->GetValue(), 100) << "the control's own volume";

  wxCommandEvent click(wxEVT_BUTTON);
  Send(playPause, click);
  Send(stop, click);
  volume->SetValue(40);
  wxCommandEvent slide(wxEVT_SLIDER);
  slide.SetInt(40);
  Send(volume, slide);
  Send(playPause, click);
  EXPECT_EQ(player.commands, (std::vector<std::pair<int, int>>{
                                 {ui::kMediaPlayPause, 0}, {ui::kMediaStop, 0}, {ui::kMediaVolume, 40},
                                 {ui::kMediaPlayPause, 0}}));

  // The status line is the control's text.
  player.SetText(kPausedLine);
  EXPECT_EQ(status->Text(), wxString(L"暂停 02:13/03:00"));
  player.SetText("");
  EXPECT_EQ(status->Text(), wxString());
  // A hidden player takes its bar along.
  player.SetVisible(false);
  EXPECT_FALSE(playPause->IsShownOnScreen());
}

TEST_F(WxBackendTest, AStatusLabelLaidOverTheMediaPlayerStaysOnTop) {
  Rt().SetControlFactory(Kind::MediaPlayer, [](ui::Window& w, const ui::ControlDesc& desc) {
    return std::make_unique<FakeMediaPlayer>(w, desc);
  });
  ui::Window& window = Rt().Load(MediaForm());
  wxWindow* client = backend_.WidgetOf(window["status"])->GetParent();
  // Dark pixels where the label stands, as the X server shows them.
  auto inkOnScreen = [&] {
    Painted();
    int dark = 0;
    for (const wxColour& c : ScreenColours(wxRect(client->ClientToScreen(wxPoint(8, 264)), wxSize(232, 16))))
      dark += c.Red() + c.Green() + c.Blue() < 300 ? 1 : 0;
    return dark;
  };
  // The bar's own status line is empty: only the label can put ink there.
  EXPECT_GT(inkOnScreen(), 20) << "the media player's bar covers the label laid over it";
  window["status"].SetVisible(false);
  EXPECT_EQ(inkOnScreen(), 0);
  window["player"].SetText(kPausedLine);
  EXPECT_GT(inkOnScreen(), 20) << "the bar's status line does not show";
}

TEST_F(WxBackendTest, ModelChangesReachTheWidgets) {
  ui::Window& main = Main();
  auto* load = Widget<wxButton>("load");
  auto* key = Widget<wxTextCtrl>("key");
  auto* resume = Widget<wxCheckBox>("resume");
  auto* pick = Widget<wxChoice>("pick");

  main["load"].SetText(kShushan);
  EXPECT_EQ(load->GetLabel(), wxString(L"蜀山"));
  main["key"].SetText(kTitle);
  EXPECT_EQ(key->GetValue(), wxString(L"标题"));
  main["load"].SetDisabled(true);
  EXPECT_FALSE(load->IsEnabled());
  main.Get<ui::CheckBox>("resume").SetChecked(true);
  EXPECT_TRUE(resume->GetValue());
  main.Get<ui::ComboBox>("pick").SetCurrentIndex(1);
  EXPECT_EQ(pick->GetSelection(), 1);
  main.SetCaption(kTitle);
  EXPECT_EQ(backend_.FrameOf(main)->GetTitle(), wxString(L"标题"));

  // A hidden container takes its contents along, also a group box's, which
  // are its siblings.
  main["group"].SetVisible(false);
  EXPECT_FALSE(key->IsShown());
  main["group"].SetVisible(true);
  EXPECT_TRUE(key->IsShown());
  main["box"].SetVisible(false);
  EXPECT_FALSE(resume->IsShownOnScreen());

  // Setting state from code is no user action: no handler runs.
  EXPECT_EQ(calls_["OnResume"], 0);
  EXPECT_EQ(calls_["OnPick"], 0);
}

TEST_F(WxBackendTest, UserActionsOnWidgetsRunTheHandlers) {
  ui::Window& main = Main();
  wxCommandEvent click(wxEVT_BUTTON);
  Send(Widget<wxButton>("load"), click);
  EXPECT_EQ(calls_["OnLoad"], 1);

  auto* resume = Widget<wxCheckBox>("resume");
  resume->SetValue(true);
  wxCommandEvent tick(wxEVT_CHECKBOX);
  tick.SetInt(1);
  Send(resume, tick);
  EXPECT_TRUE(main.Get<ui::CheckBox>("resume").Checked());
  EXPECT_EQ(calls_["OnResume"], 1);

  auto* pick = Widget<wxChoice>("pick");
  pick->SetSelection(1);
  wxCommandEvent choose(wxEVT_CHOICE);
  choose.SetInt(1);
  Send(pick, choose);
  EXPECT_EQ(main.Get<ui::ComboBox>("pick").CurrentIndex(), 1);
  EXPECT_EQ(calls_["OnPick"], 1);

  // Typing reaches the model as GBK.
  Widget<wxTextCtrl>("key")->SetValue(L"第2集");
  EXPECT_EQ(main["key"].Text(), kEpisode2);

  wxMouseEvent down(wxEVT_LEFT_DOWN);
  Send(Widget<wxWindow>("banner"), down);
  EXPECT_EQ(calls_["OnBanner"], 1);
}

TEST_F(WxBackendTest, AModalWindowLeavesTheOlderWindowWithoutInput) {
  ui::Window& main = Main();
  ui::Runtime& rt = Rt();
  auto* resume = Widget<wxCheckBox>("resume");
  wxPanel* client = nullptr;
  bool checked = false;
  // Opened from a delayed call, so from inside the backend's own timer: the
  // modal loop must still deliver the run time's timers and delayed calls.
  rt.CallLater(10, [&] {
    rt.LoadModal(ModalForm());
    rt.QuitMessageLoop();
  });
  rt.CallLater(50, [&] {
    client = dynamic_cast<wxPanel*>(resume->GetParent()->GetParent());
    checked = client && !client->IsThisEnabled();
    resume->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX);
    Send(resume, tick);
    rt.Find("modal")->Destroy();
  });
  rt.RunMessageLoop();
  EXPECT_TRUE(checked) << "the main window's client area stays enabled under a modal window";
  EXPECT_FALSE(main.Get<ui::CheckBox>("resume").Checked());
  EXPECT_FALSE(resume->GetValue()) << "a refused click must leave the widget as the model is";
  EXPECT_EQ(calls_["OnResume"], 0);
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsThisEnabled());
}

TEST_F(WxBackendTest, GridFollowsTheModelInBatches) {
  ui::Window& main = Main();
  auto& grid = main.Get<ui::Grid>("grid");
  grid.Clear();
  grid.SetRowCount(1);
  grid.SetColumnCount(3);
  grid.SetCell(0, 0, kTitle);
  grid.SetColumnWidth(0, 150);
  grid.SetColumnWidth(2, 0);
  grid.SetRowColours(0x0000FF, 0xFF0000);  // red, blue as COLORREF
  for (int row = 1; row <= 1000; ++row) {
    grid.AddRow(row);
    grid.SetCell(row, 0, kBook + std::to_string(row));
    grid.SetCell(row, 2, "hidden");
    Rt().ProcessPendingEvents();
  }
  grid.SelectCell(5, 0);
  Settle();

  auto* view = Widget<wxGrid>("grid");
  ASSERT_EQ(view->GetNumberRows(), 1000);
  ASSERT_EQ(view->GetNumberCols(), 3);
  EXPECT_EQ(view->GetColLabelValue(0), wxString(L"标题"));
  EXPECT_EQ(view->GetCellValue(0, 0), wxString(L"书1"));
  EXPECT_EQ(view->GetCellValue(999, 0), wxString(L"书1000"));
  EXPECT_EQ(view->GetColSize(0), 150);
  EXPECT_EQ(view->GetColSize(2), 0);
  EXPECT_TRUE(view->IsInSelection(4, 0));
  EXPECT_FALSE(view->IsInSelection(5, 0));
  wxGridCellAttr* odd = view->GetTable()->GetAttr(0, 0, wxGridCellAttr::Any);
  wxGridCellAttr* even = view->GetTable()->GetAttr(1, 0, wxGridCellAttr::Any);
  EXPECT_EQ(odd->GetBackgroundColour(), wxColour(255, 0, 0));
  EXPECT_EQ(even->GetBackgroundColour(), wxColour(0, 0, 255));
  odd->DecRef();
  even->DecRef();

  // A double-click on the toolkit's row 7 is the model's row 8.
  wxGridEvent twice(view->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, view, 7, 0);
  view->GetEventHandler()->ProcessEvent(twice);
  EXPECT_EQ(grid.CurrentRow(), 8);
  EXPECT_EQ(calls_["OnOpen"], 1);

  grid.Clear();
  Settle();
  EXPECT_EQ(view->GetNumberRows(), 0);
  EXPECT_FALSE(view->IsSelection());
}

TEST_F(WxBackendTest, ListViewFollowsTheModel) {
  ui::Window& main = Main();
  auto& list = main.Get<ui::ListView>("list");
  for (int i = 1; i <= 3; ++i) {
    int item = list.AddItem();
    list.SetItemText(item, 0, i == 2 ? kEpisode2 : "x");
    list.SetItemText(item, 1, "http://127.0.0.1/" + std::to_string(i));
  }
  list.SetCurrentItem(2);
  Settle();
  auto* view = Widget<wxListCtrl>("list");
  ASSERT_EQ(view->GetItemCount(), 3);
  EXPECT_EQ(view->GetItemText(1, 0), wxString(L"第2集"));
  EXPECT_EQ(view->GetColumnWidth(1), 0);
  EXPECT_EQ(view->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);

  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, view->GetId());
  activate.m_itemIndex = 0;
  Send(view, activate);
  EXPECT_EQ(list.CurrentItem(), 0);
  EXPECT_EQ(calls_["OnChapter"], 1);
  Settle();
  EXPECT_EQ(view->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
}

TEST_F(WxBackendTest, TheCloseBoxAsksTheModel) {
  ui::Window& main = Main();
  Rt().TrayPut(main, std::string(assets::Find("program.ico")), kLoad);
  wxWeakRef<wxFrame> frame = backend_.FrameOf(main);
  closeAnswer_ = 0;
  frame->Close();
  EXPECT_EQ(calls_["OnCloseQuery"], 1);
  EXPECT_TRUE(main.Exists());
  EXPECT_TRUE(frame && frame->IsShown());

  closeAnswer_ = 1;
  frame->Close();
  EXPECT_EQ(calls_["OnCloseQuery"], 2);
  EXPECT_FALSE(main.Exists());
  EXPECT_EQ(backend_.FrameOf(main), nullptr);
  // The message loop deletes it once its close handler is off the stack.
  std::function<void()> check = [&] {
    if (!frame || Rt().NowMs() > 3000) return Rt().QuitMessageLoop();
    Rt().CallLater(20, check);
  };
  Rt().CallLater(0, check);
  Rt().RunMessageLoop();
  EXPECT_FALSE(frame) << "the destroyed window's frame was never deleted";
}

TEST_F(WxBackendTest, PendingEventsCanBeProcessedFromInsideAHandler) {
  Main();
  auto* load = Widget<wxButton>("load");
  int depth = 0;
  int deepest = 0;
  onCall_["OnLoad"] = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth < 3) {
      // A click queued while the handler runs re-enters it.
      load->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_BUTTON, load->GetId()));
      for (int i = 0; i < 5; ++i) Rt().ProcessPendingEvents();
    }
    --depth;
  };
  wxCommandEvent click(wxEVT_BUTTON);
  Send(load, click);
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(calls_["OnLoad"], 3);
}

TEST_F(WxBackendTest, TheMessageLoopRunsTimersUntilQuit) {
  ui::Window& main = Main();
  auto& timer = main.Get<ui::Timer>("tick");
  onCall_["OnTick"] = [&] {
    if (calls_["OnTick"] == 3) {
      timer.SetInterval(0);
      Rt().QuitMessageLoop();
    }
  };
  timer.SetInterval(20);
  const long long start = Rt().NowMs();
  Rt().RunMessageLoop();
  EXPECT_EQ(calls_["OnTick"], 3);
  EXPECT_GE(Rt().NowMs() - start, 60);
}

TEST_F(WxBackendTest, WorkPostedFromAnotherThreadWakesTheIdleLoop) {
  Main();
  const long long start = Rt().NowMs();
  long long ranAt = -1;
  std::thread poster([this, &ranAt] {
    // Late enough for the new window's own events to have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Rt().Post([this, &ranAt] {
      ranAt = Rt().NowMs();
      Rt().QuitMessageLoop();
    });
  });
  // Only a far-off fallback is scheduled: the loop sleeps in the toolkit
  // until the post wakes it (without the wake-up it would sleep 10 s).
  Rt().CallLater(10000, [this] { Rt().QuitMessageLoop(); });
  Rt().RunMessageLoop();
  poster.join();
  ASSERT_GE(ranAt, 0);
  EXPECT_LT(ranAt - start, 5000) << "the posted work waited for the next timer instead of waking the loop";
}

TEST_F(WxBackendTest, ABalloonShowsAtItsPointAndGoesOnAClick) {
  ui::Window& main = Main();
  main.Get<ui::BalloonTip>("tip").Show(400, 300, kTwoLines, 1, true);
  ui::wxui::BalloonPopup* popup = nullptr;
  for (wxWindow* child : backend_.FrameOf(main)->GetChildren())
    if (auto* p = dynamic_cast<ui::wxui::BalloonPopup*>(child)) popup = p;
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  const wxRect rect = popup->GetScreenRect();
  EXPECT_LE(rect.GetBottom(), 300);
  EXPECT_TRUE(rect.GetLeft() <= 400 && rect.GetRight() >= 400);
  EXPECT_GT(rect.height, 2 * popup->GetCharHeight()) << "both lines must fit";
  wxWeakRef<ui::wxui::BalloonPopup> alive(popup);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  Send(popup, down);
  EXPECT_FALSE(popup->IsShown());
  // Deleted at the toolkit's next idle time, which the message loop must
  // give it.
  std::function<void()> check = [&] {
    if (!alive || Rt().NowMs() > 3000) return Rt().QuitMessageLoop();
    Rt().CallLater(20, check);
  };
  Rt().CallLater(0, check);
  Rt().RunMessageLoop();
  EXPECT_FALSE(alive) << "the dismissed note was never deleted: no idle time in the loop";
}

TEST_F(WxBackendTest, ASkinColoursEveryWindowAndAnEmptyOneTakesItOff) {
  Rt().SetControlFactory(Kind::MediaPlayer, [](ui::Window& w, const ui::ControlDesc& desc) {
    return std::make_unique<FakeMediaPlayer>(w, desc);
  });
  ui::Window& main = Main();
  wxWindow* client = backend_.WidgetOf(main["box"])->GetParent();
  auto* header = Widget<ui::wxui::ListView>("list")->Header();
  ASSERT_NE(header, nullptr);
  const wxPoint headerEnd(header->GetClientSize().x - 5, header->GetClientSize().y / 2);
  const wxPoint emptySpot(580, 250);
  Painted();
  const std::map<std::string, std::string> toolkit = MainColours();
  const wxColour toolkitFace = ScreenColour(client, emptySpot);
  const wxColour toolkitHeader = ScreenColour(header, headerEnd);

  Rt().SetTheme(NightTheme());
  const std::map<std::string, std::string> night = MainColours();
  const std::map<std::string, wxColour> roles = {
      {"frame", kNightWindow},           {"client", kNightWindow},       {"box", kNightWindow},
      {"caption", kNightWindow},         {"caption text", kNightText},   {"load", kNightButton},
      {"load text", kNightButtonText},   {"resume text", kNightText},    {"group text", kNightText},
      {"key", kNightEdit},               {"key text", kNightEditText},   {"pick", kNightEdit},
      {"pick text", kNightEditText},     {"grid header", kNightHeader},  {"grid header text", kNightText},
      {"grid selection", kNightSelection}, {"grid selection text", kNightEditText}, {"list", kNightEdit},
      {"list text", kNightEditText},
  };
  for (const auto& [role, colour] : roles) EXPECT_EQ(night.at(role), Html(colour)) << role;

  // What the screen shows: the window's colour, a label's text in the
  // skin's text colour on it, and the list's header in the header colour.
  Painted();
  EXPECT_EQ(Html(ScreenColour(client, emptySpot)), Html(kNightWindow));
  wxWindow* caption = backend_.WidgetOf(main["caption"]);
  const std::vector<wxColour> label = ScreenColours(wxRect(caption->GetScreenPosition(), caption->GetSize()));
  EXPECT_GT(CountNear(label, kNightWindow, 0), 100) << "the label's background";
  EXPECT_GT(CountNear(label, kNightText, 40), 10) << "the label's text";
  EXPECT_EQ(Html(ScreenColour(header, headerEnd)), Html(kNightHeader));
  // GTK draws the faces of a button, an edit box and a combo box in the
  // colours given, the combo box's drop-down button (its right end) too.
  wxWindow* pick = backend_.WidgetOf(main["pick"]);
  const wxRect dropDown(pick->GetScreenRect().GetRight() - 24, pick->GetScreenPosition().y, 24, pick->GetSize().y);
  for (const auto& [name, area, face] :
       {std::make_tuple("load", backend_.WidgetOf(main["load"])->GetScreenRect(), kNightButton),
        std::make_tuple("key", backend_.WidgetOf(main["key"])->GetScreenRect(), kNightEdit),
        std::make_tuple("pick", pick->GetScreenRect(), kNightEdit),
        std::make_tuple("drop-down", dropDown, kNightEdit)}) {
    const std::vector<wxColour> shown = ScreenColours(area);
    EXPECT_GT(CountNear(shown, face, 0), static_cast<int>(shown.size()) / 2) << name;
  }

  // A window loaded after the skin was applied gets it too.
  ui::Window& later = Rt().Load(MediaForm());
  auto* bar = dynamic_cast<ui::wxui::MediaBar*>(backend_.WidgetOf(later["player"]));
  wxWindow* status = backend_.WidgetOf(later["status"]);
  ASSERT_TRUE(bar && status);
  EXPECT_EQ(Html(backend_.FrameOf(later)->GetBackgroundColour()), Html(kNightWindow));
  EXPECT_EQ(Html(status->GetForegroundColour()), Html(kNightText));
  EXPECT_EQ(Html(bar->GetBackgroundColour()), Html(kNightWindow));
  EXPECT_EQ(Html(bar->StatusLine()->GetForegroundColour()), Html(kNightText));
  EXPECT_EQ(Html(bar->PlayPauseButton()->GetBackgroundColour()), Html(kNightButton));
  EXPECT_EQ(Html(bar->StopButton()->GetForegroundColour()), Html(kNightButtonText));
  Painted();
  EXPECT_EQ(Html(ScreenColour(status->GetParent(), wxPoint(300, 100))), Html(kNightWindow));

  // No skin: the toolkit's own colours everywhere, also in the later window.
  Rt().SetTheme(ui::Theme{});
  EXPECT_EQ(MainColours(), toolkit);
  EXPECT_EQ(Html(backend_.FrameOf(later)->GetBackgroundColour()), toolkit.at("frame"));
  EXPECT_EQ(Html(status->GetForegroundColour()), toolkit.at("caption text"));
  EXPECT_EQ(Html(bar->PlayPauseButton()->GetBackgroundColour()), toolkit.at("load"));
  Painted();
  EXPECT_EQ(Html(ScreenColour(client, emptySpot)), Html(toolkitFace));
  EXPECT_EQ(Html(ScreenColour(header, headerEnd)), Html(toolkitHeader));
  EXPECT_EQ(Html(ScreenColour(status->GetParent(), wxPoint(300, 100))), Html(toolkitFace));
}

TEST_F(WxBackendTest, GridRowsKeepTheirColoursAndReadableTextUnderAnySkin) {
  ui::Window& main = Main();
  auto& grid = main.Get<ui::Grid>("grid");
  grid.SetRowCount(1);
  grid.SetColumnCount(1);
  grid.SetColumnWidth(0, 150);
  grid.SetRowColours(0xFFFFFF, 0xE7EFE7);  // the program's white and pale green
  for (int row = 1; row <= 3; ++row) {
    grid.AddRow(row);
    grid.SetCell(row, 0, kBook);
  }
  grid.SelectCell(2, 0);
  Settle();
  auto* view = Widget<wxGrid>("grid");
  const wxColour white(0xFF, 0xFF, 0xFF);
  const wxColour paleGreen(0xE7, 0xEF, 0xE7);

  ui::Theme light;
  light.name = "light";
  light.editText = 0x3B1A0C;
  light.selection = 0xF5C8A0;
  ui::Theme night = NightTheme();
  const struct {
    ui::Theme theme;
    wxColour ink;  // the rows' text
    wxColour selection;
    wxColour selectionInk;
  } cases[] = {
      // A dark text reads on the rows: the skin's own.
      {light, wxColour(0x3B, 0x1A, 0x0C), wxColour(0xF5, 0xC8, 0xA0), wxColour(0x3B, 0x1A, 0x0C)},
      // A dark skin's light text would vanish on the light rows.
      {night, *wxBLACK, kNightSelection, kNightEditText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme.name);
    Rt().SetTheme(c.theme);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(Html(view->GetCellBackgroundColour(row, 0)), Html(row == 0 ? white : paleGreen)) << row;
      EXPECT_EQ(Html(view->GetCellTextColour(row, 0)), Html(c.ink)) << row;
    }
    // The selected row keeps the skin's selection colours when the grid
    // has no focus (the toolkit's grey there would hide a light text).
    Widget<wxTextCtrl>("key")->SetFocus();
    Painted();
    EXPECT_FALSE(view->HasFocus());
    wxWindow* cells = view->GetGridWindow();
    const wxRect selected = view->CellToRect(1, 0);
    const std::vector<wxColour> shown =
        ScreenColours(wxRect(cells->ClientToScreen(view->CalcScrolledPosition(selected.GetPosition())),
                             selected.GetSize()));
    EXPECT_GT(CountNear(shown, c.selection, 0), selected.width * selected.height / 2) << "the selected row";
    EXPECT_GT(CountNear(shown, c.selectionInk, 40), 5) << "the selected row's text";
  }
}

// A page of numbered paragraphs, "<p>段落N ...</p>", of at least `bytes` bytes.
std::string Paragraphs(size_t bytes) {
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
  for (int n = 1; page.size() < bytes; ++n)
    page += "<p>" + std::string(u8"段落") + std::to_string(n) + " <a href=\"/p" + std::to_string(n) + "\">link</a></p>\n";
  return page + "</body></html>";
}

TEST(HtmlViewPage, OnlyThePagesBeginningIsLaidOutCutBeforeATag) {
  using ui::wxui::HtmlView;
  const std::string small = Paragraphs(1000);
  EXPECT_EQ(HtmlView::PageToShow(small), wxString::FromUTF8(small));

  const std::string big = Paragraphs(1024 * 1024);
  const wxString whole = wxString::FromUTF8(big);
  const wxString shown = HtmlView::PageToShow(big);
  EXPECT_LE(shown.length(), HtmlView::kMaxLaidOutChars);
  EXPECT_GT(shown.length(), HtmlView::kMaxLaidOutChars - 100);
  EXPECT_TRUE(whole.StartsWith(shown));
  EXPECT_EQ(whole[shown.length()], L'<');

  // A page declared in GB: decoded as such, cut all the same.
  std::string gb = "<html><head><meta charset=gb2312></head><body>";
  while (gb.size() < 512 * 1024) gb += "<p>\xB6\xCE\xC2\xE4</p>";  // 段落
  const wxString gbShown = HtmlView::PageToShow(gb);
  EXPECT_LE(gbShown.length(), HtmlView::kMaxLaidOutChars);
  EXPECT_NE(gbShown.find(wxString::FromUTF8(u8"<p>段落</p>")), wxString::npos);
}

TEST_F(WxBackendTest, TheHtmlViewShowsTheBeginningOfAFetchedPage) {
  httplib::Server server;
  const std::string page = Paragraphs(2 * 1024 * 1024);
  server.Get("/big.html", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  static ui::FormDesc form;
  form = ui::FormDesc{};
  form.name = "web";
  form.rect = {60, 60, 200, 400};
  ui::Add(form, "view", Kind::HtmlView, "", {0, 0, 159, 366}).text =
      "http://127.0.0.1:" + std::to_string(port) + "/big.html";
  ui::Window& w = Rt().Load(form);
  auto* view = dynamic_cast<ui::wxui::HtmlView*>(backend_.WidgetOf(w["view"]));
  ASSERT_NE(view, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (view->ToText().empty() && std::chrono::steady_clock::now() < until) {
    Settle();
    wxMilliSleep(10);
  }
  const wxString text = view->ToText();
  EXPECT_NE(text.find(wxString::FromUTF8(u8"段落1 link")), wxString::npos);
  EXPECT_EQ(text.find(wxString::FromUTF8(u8"段落9000 link")), wxString::npos);
  EXPECT_LT(text.length(), ui::wxui::HtmlView::kMaxLaidOutChars);
  w.Destroy();
  server.stop();
  serving.join();
}

}  // namespace
