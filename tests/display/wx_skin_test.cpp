// A skin's colours on the wx backend's widgets, as the X server shows them.
#include "tests/display/wx_backend_fixture.h"

namespace {

using namespace wxtest;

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


}  // namespace
