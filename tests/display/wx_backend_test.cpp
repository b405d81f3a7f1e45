// The wx backend in real windows: a small form through the run time, its
// widgets checked against the model, and the widgets' events fed back.
// Windows and loops are in wx_windows_test.cpp, skins in wx_skin_test.cpp.
#include <httplib.h>

#include "tests/display/wx_backend_fixture.h"

namespace {

using namespace wxtest;

class ToolkitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Static storage keeps the argument vector alive for the whole run; like a main's, it ends
    // with a null pointer.
    static int argc = 1;
    static char name[] = "wx_backend_test";
    static char* argv[] = {name, nullptr};
    // A toolkit that does not start shows up as a fatal failure of the run's set-up rather than in
    // each test.
    ASSERT_TRUE(ui::StartToolkit(argc, argv));
  }
  // Without it the toolkit's objects are reachable only through its static
  // lists, which the loader may destroy before the leak check runs.
  void TearDown() override { ui::StopToolkit(); }
};
// Registered while the program loads, so the toolkit starts once before the first test and stops
// after the last; the test framework owns the environment, and the pointer is kept only to make
// the call.
const auto* const gEnvironment = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

TEST_F(WxBackendTest, WidgetsStandAtTheFormsPlacesWithTheirTexts) {
  ui::Window& main = Main();
  wxFrame* frame = backend_.FrameOf(main);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetSize(), wxSize(600, 460));
  // The caption is the GBK bytes of kLoad, which the frame must show decoded.
  EXPECT_EQ(frame->GetTitle(), wxString(L"载入"));
  EXPECT_TRUE(frame->IsShown());

  // Inside a shape box: its child, at the place relative to the box.
  wxWindow* box = backend_.WidgetOf(main["box"]);
  auto* load = Widget<wxButton>("load");
  ASSERT_TRUE(box && load);
  EXPECT_EQ(load->GetParent(), box);
  // A shape box's child keeps the form's coordinates, relative to the box itself.
  EXPECT_EQ(load->GetPosition(), wxPoint(100, 8));
  EXPECT_EQ(load->GetLabel(), wxString(L"载入"));
  // The later of two overlapping boxes lies on top: its window is above.
  EXPECT_EQ(box->GetParent(), backend_.WidgetOf(main["shadow"])->GetParent());

  // Inside a group box: a sibling, placed by adding the box's place.
  auto* key = Widget<wxTextCtrl>("key");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetParent(), backend_.WidgetOf(main["group"])->GetParent());
  // A group box's contents are placed in the client area: the box at {5, 100} plus the edit box at
  // {4, 12} gives (9, 112).
  EXPECT_EQ(key->GetPosition(), wxPoint(9, 112));
  EXPECT_EQ(key->GetValue(), wxString(L"蜀山"));

  EXPECT_EQ(Widget<ui::wxui::LabelView>("caption")->Text(), wxString(L"听物分类："));
  auto* pick = Widget<wxChoice>("pick");
  ASSERT_EQ(pick->GetCount(), 2u);
  EXPECT_EQ(pick->GetString(1), wxString(L"乙"));
  // The items are there, but nothing is chosen until the model chooses.
  EXPECT_EQ(pick->GetSelection(), wxNOT_FOUND);
  EXPECT_TRUE(Widget<ui::wxui::PictureView>("banner")->HasPicture());
  // A timer is a control of the model with no widget behind it.
  EXPECT_EQ(backend_.WidgetOf(main["tick"]), nullptr);
}

TEST_F(WxBackendTest, AMediaPlayerShowsATransportBarThatCommandsIt) {
  // Media player controls become FakeMediaPlayer, which records each command of the bar instead of
  // playing.
  Rt().SetControlFactory(Kind::MediaPlayer, [](ui::Window& w, const ui::ControlDesc& desc) {
    return std::make_unique<FakeMediaPlayer>(w, desc);
  });
  ui::Window& window = Rt().Load(MediaForm());
  auto& player = window.Get<FakeMediaPlayer>("player");
  auto* bar = dynamic_cast<ui::wxui::MediaBar*>(backend_.WidgetOf(player));
  ASSERT_NE(bar, nullptr);
  // The bar takes the control's rectangle unchanged, its left two pixels outside the client area.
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
  // The bar starts at the control's volume, 100.
  EXPECT_EQ(volume->GetValue(), 100) << "the control's own volume";

  // One click event serves both buttons, since Send sets its object and id for each widget.
  wxCommandEvent click(wxEVT_BUTTON);
  Send(playPause, click);
  Send(stop, click);
  // The slider is moved before its event is sent, as the toolkit does for a drag.
  volume->SetValue(40);
  wxCommandEvent slide(wxEVT_SLIDER);
  slide.SetInt(40);
  Send(volume, slide);
  Send(playPause, click);
  // Each action is one command in order; only the volume carries a value.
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
  // The buttons are children of the bar, so hiding the bar hides them.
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
  // With the label hidden, the bar's empty status line leaves no dark pixel there.
  EXPECT_EQ(inkOnScreen(), 0);
  // The bar's own status line, filled from the control's text, now puts ink in the same area.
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
  // The edit box is the group box's sibling, not its child, so the backend must hide it along with
  // the box.
  EXPECT_FALSE(key->IsShown());
  main["group"].SetVisible(true);
  EXPECT_TRUE(key->IsShown());
  main["box"].SetVisible(false);
  // The check box is hidden through its parent, the box, so only IsShownOnScreen shows it.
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
  // The widget's value changes before its event, as it would for a real click.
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
  // The model holds the typed text as GBK bytes, here those of kEpisode2.
  EXPECT_EQ(main["key"].Text(), kEpisode2);

  wxMouseEvent down(wxEVT_LEFT_DOWN);
  // A mouse press on the picture box runs its MouseDown handler.
  Send(Widget<wxWindow>("banner"), down);
  EXPECT_EQ(calls_["OnBanner"], 1);
}

TEST_F(WxBackendTest, GridFollowsTheModelInBatches) {
  ui::Window& main = Main();
  auto& grid = main.Get<ui::Grid>("grid");
  grid.Clear();
  // Model row 0 is the header row: its cells become the column labels, and model row N is the
  // toolkit's row N-1.
  grid.SetRowCount(1);
  grid.SetColumnCount(3);
  grid.SetCell(0, 0, kTitle);
  grid.SetColumnWidth(0, 150);
  grid.SetColumnWidth(2, 0);
  // COLORREF is 0x00BBGGRR, so 0x0000FF is red; the toolkit's row 0 (model row 1) takes the first
  // colour and row 1 the second.
  grid.SetRowColours(0x0000FF, 0xFF0000);  // red, blue as COLORREF
  for (int row = 1; row <= 1000; ++row) {
    grid.AddRow(row);
    grid.SetCell(row, 0, kBook + std::to_string(row));
    grid.SetCell(row, 2, "hidden");
    // Letting pending events run while rows are still being added makes the backend apply the
    // changes in several batches, not one.
    Rt().ProcessPendingEvents();
  }
  // Model row 5 is the toolkit's row 4, checked below.
  grid.SelectCell(5, 0);
  Settle();

  auto* view = Widget<wxGrid>("grid");
  ASSERT_EQ(view->GetNumberRows(), 1000);
  ASSERT_EQ(view->GetNumberCols(), 3);
  EXPECT_EQ(view->GetColLabelValue(0), wxString(L"标题"));
  EXPECT_EQ(view->GetCellValue(0, 0), wxString(L"书1"));
  EXPECT_EQ(view->GetCellValue(999, 0), wxString(L"书1000"));
  EXPECT_EQ(view->GetColSize(0), 150);
  // A width of 0 hides the column that holds "hidden".
  EXPECT_EQ(view->GetColSize(2), 0);
  EXPECT_TRUE(view->IsInSelection(4, 0));
  EXPECT_FALSE(view->IsInSelection(5, 0));
  // GetAttr hands over a reference, released by the DecRef calls below.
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
  // Clearing the model also drops the toolkit's selection.
  EXPECT_FALSE(view->IsSelection());
}

TEST_F(WxBackendTest, ListViewFollowsTheModel) {
  ui::Window& main = Main();
  auto& list = main.Get<ui::ListView>("list");
  for (int i = 1; i <= 3; ++i) {
    int item = list.AddItem();
    // The second column, 0 pixels wide, holds a URL for each item.
    list.SetItemText(item, 0, i == 2 ? kEpisode2 : "x");
    list.SetItemText(item, 1, "http://127.0.0.1/" + std::to_string(i));
  }
  // List items count from 0 in both the model and the toolkit, so item 2 is selected as is.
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
  // An activated item becomes the model's current item before the handler runs.
  EXPECT_EQ(list.CurrentItem(), 0);
  EXPECT_EQ(calls_["OnChapter"], 1);
  Settle();
  // After settling, the widget's selection follows the model to item 0.
  EXPECT_EQ(view->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
}

// A page of numbered paragraphs, "<p>段落N ...</p>", of at least `bytes` bytes.
std::string Paragraphs(size_t bytes) {
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
  // Size is counted in UTF-8 bytes (段落 takes 6), and the closing tags are added after the check,
  // so the page always exceeds `bytes`.
  for (int n = 1; page.size() < bytes; ++n)
    page += "<p>" + std::string(u8"段落") + std::to_string(n) + " <a href=\"/p" + std::to_string(n) + "\">link</a></p>\n";
  return page + "</body></html>";
}

TEST(HtmlViewPage, OnlyThePagesBeginningIsLaidOutCutBeforeATag) {
  using ui::wxui::HtmlView;
  const std::string small = Paragraphs(1000);
  // A small page is shown whole.
  EXPECT_EQ(HtmlView::PageToShow(small), wxString::FromUTF8(small));

  const std::string big = Paragraphs(1024 * 1024);
  const wxString whole = wxString::FromUTF8(big);
  const wxString shown = HtmlView::PageToShow(big);
  EXPECT_LE(shown.length(), HtmlView::kMaxLaidOutChars);
  // A large page is cut to fewer than kMaxLaidOutChars characters, at most 100 short of it.
  EXPECT_GT(shown.length(), HtmlView::kMaxLaidOutChars - 100);
  EXPECT_TRUE(whole.StartsWith(shown));
  // The character right after the cut is '<': the cut falls before a tag, never inside one.
  EXPECT_EQ(whole[shown.length()], L'<');

  // A page declared in GB: decoded as such, cut all the same.
  std::string gb = "<html><head><meta charset=gb2312></head><body>";
  while (gb.size() < 512 * 1024) gb += "<p>\xB6\xCE\xC2\xE4</p>";  // 段落
  const wxString gbShown = HtmlView::PageToShow(gb);
  EXPECT_LE(gbShown.length(), HtmlView::kMaxLaidOutChars);
  // The GB2312 bytes are decoded to the same text as the UTF-8 form.
  EXPECT_NE(gbShown.find(wxString::FromUTF8(u8"<p>段落</p>")), wxString::npos);
}

TEST_F(WxBackendTest, TheHtmlViewShowsTheBeginningOfAFetchedPage) {
  httplib::Server server;
  const std::string page = Paragraphs(2 * 1024 * 1024);
  server.Get("/big.html", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
  // bind_to_any_port returns -1 when no port could be bound.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until stop(), so it runs on its own thread.
  std::thread serving([&] { server.listen_after_bind(); });
  static ui::FormDesc form;
  // The static form is reset, so no earlier run's controls remain in it.
  form = ui::FormDesc{};
  form.name = "web";
  form.rect = {60, 60, 200, 400};
  ui::Add(form, "view", Kind::HtmlView, "", {0, 0, 159, 366}).text =
      "http://127.0.0.1:" + std::to_string(port) + "/big.html";
  ui::Window& w = Rt().Load(form);
  auto* view = dynamic_cast<ui::wxui::HtmlView*>(backend_.WidgetOf(w["view"]));
  ASSERT_NE(view, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Events are processed while waiting, so the fetched page can reach the view; the wait gives up
  // after 30 seconds.
  while (view->ToText().empty() && std::chrono::steady_clock::now() < until) {
    Settle();
    wxMilliSleep(10);
  }
  const wxString text = view->ToText();
  EXPECT_NE(text.find(wxString::FromUTF8(u8"段落1 link")), wxString::npos);
  // A paragraph this far into the 2 MB page lies beyond the cut.
  EXPECT_EQ(text.find(wxString::FromUTF8(u8"段落9000 link")), wxString::npos);
  EXPECT_LT(text.length(), ui::wxui::HtmlView::kMaxLaidOutChars);
  // The window goes before the server stops, and join returns once listen_after_bind has returned.
  w.Destroy();
  server.stop();
  serving.join();
}

}  // namespace
