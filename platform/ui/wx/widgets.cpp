/*
 * Adapts the model's GB18030 text, colours and data to the toolkit, and draws the controls it has
 * no ready equivalent for. The label and picture boxes paint their parent's colour under their
 * content so they seem to sit on it. The grid table and the list view answer the toolkit's cell
 * and item queries straight from the model, and only Sync tells the toolkit that the grid's size
 * changed. The balloon, the HTML view and the media bar each own their lifetime or callbacks: a
 * one-shot timer, a registry of live views that late fetch results are checked against, and a
 * command function that receives the button and slider input.
 */
#include "platform/ui/wx/widgets.h"

#include "platform/ui/colour.h"

#include <wx/display.h>
#include <wx/mstream.h>
#include <wx/uri.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <thread>

#include "platform/net/net.h"
#include "platform/ui/form.h"

namespace ui::wxui {

namespace {

// Built once, on first use, and shared by both directions of conversion.
const wxCSConv& Gbk() {
  static const wxCSConv conv(L"GB18030");
  return conv;
}

}  // namespace

// A failed conversion leaves the string empty, and Latin-1 is the fallback because it maps each
// byte to one character, so a stray byte such as 0x81 still shows up as something.
wxString ToWx(const std::string& gbk) {
  if (gbk.empty()) return wxString();
  wxString out(gbk.data(), Gbk(), gbk.size());
  // Bytes that are not GBK must not make a whole text vanish.
  if (out.empty()) out = wxString(gbk.data(), wxConvISO8859_1, gbk.size());
  return out;
}

std::string FromWx(const wxString& text) {
  if (text.empty()) return std::string();
  // The string is built from the buffer's length, not from a search for its terminating zero.
  const wxCharBuffer bytes = text.mb_str(Gbk());
  return std::string(bytes.data(), bytes.length());
}

// "\r\n" must be replaced before a lone "\r", or each Windows break would turn into two:
// "a\r\nb\rc" becomes "a\nb\nc".
wxString Lines(const wxString& text) {
  wxString out = text;
  out.Replace(L"\r\n", L"\n");
  out.Replace(L"\r", L"\n");
  return out;
}

// Red is in the low byte: 0x00FF8000 gives R 0x00, G 0x80, B 0xFF.
wxColour FromColorRef(uint32_t colour) {
  return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The same 0x00FF8000 gives R 0xFF, G 0x80, B 0x00 here, the reverse of FromColorRef.
wxColour FromRgb(uint32_t colour) {
  return wxColour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

namespace {

// Packs a colour back into the 0x00RRGGBB layout that FromRgb reads.
uint32_t ToRgb(const wxColour& c) {
  return static_cast<uint32_t>(c.Red()) << 16 | static_cast<uint32_t>(c.Green()) << 8 | c.Blue();
}

double Contrast(const wxColour& a, const wxColour& b) { return ui::ContrastRatio(ToRgb(a), ToRgb(b)); }

}  // namespace

wxColour ReadableOn(const wxColour& ink, const wxColour& back) {
  // An invalid ink skips the contrast test and goes straight to black or white.
  if (ink.IsOk() && Contrast(ink, back) >= ui::kReadableContrast) return ink;
  // A tie goes to black.
  return Contrast(*wxBLACK, back) >= Contrast(*wxWHITE, back) ? *wxBLACK : *wxWHITE;
}

// ---------------------------------------------------------------- LabelView

namespace {

// Fills the window with its parent's colour: the text or picture seems to
// lie on the parent.
void FillBackground(wxWindow& self, wxDC& dc) {
  wxWindow* parent = self.GetParent();
  // A window without a parent falls back to its own background colour.
  dc.SetBackground(wxBrush(parent ? parent->GetBackgroundColour() : self.GetBackgroundColour()));
  dc.Clear();
}

}  // namespace

LabelView::LabelView(wxWindow* parent, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), text_(Lines(text)) {
  // With this style the toolkit erases nothing before painting, so OnPaint must cover the whole
  // area itself, which FillBackground does.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LabelView::OnPaint, this);
}

void LabelView::SetText(const wxString& text) {
  wxString lines = Lines(text);
  // The comparison is made after normalising, so "a\r\nb" equals a stored "a\nb" and causes no
  // repaint.
  if (lines == text_) return;
  text_ = lines;
  Refresh();
}

void LabelView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  FillBackground(*this, dc);
  dc.SetFont(GetFont());
  // A disabled label is drawn in the system's grey-text colour, whatever its own foreground colour
  // is.
  dc.SetTextForeground(IsEnabled() ? GetForegroundColour()
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  dc.DrawLabel(text_, wxRect(GetClientSize()), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// ---------------------------------------------------------------- ShapeView

ShapeView::ShapeView(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  // OnPaint draws only the outline with a transparent brush, so the inside shows the panel's own
  // background, which is set to the parent's.
  SetBackgroundColour(parent->GetBackgroundColour());
  Bind(wxEVT_PAINT, &ShapeView::OnPaint, this);
}

void ShapeView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const wxSize size = GetClientSize();
  // Drawn at the client size, the one-pixel frame runs along the box's outer edges.
  dc.DrawRectangle(0, 0, size.x, size.y);
}

// ---------------------------------------------------------------- PictureView

PictureView::PictureView(wxWindow* parent, const std::string& bytes, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!bytes.empty()) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxLogNull quiet;  // a picture that does not decode leaves the box empty
    wxImage image(in, wxBITMAP_TYPE_ANY);
    // The bitmap stays invalid when the bytes are empty or do not decode, so HasPicture is false
    // and OnPaint only fills the box.
    if (image.IsOk()) bitmap_ = wxBitmap(image);
  }
  Bind(wxEVT_PAINT, &PictureView::OnPaint, this);
}

void PictureView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  FillBackground(*this, dc);
  // The bitmap is drawn unscaled from the top-left corner, and any part beyond the client area is
  // cut off.
  if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0);
}

// ---------------------------------------------------------------- GridTable

namespace {

// The toolkit draws a selected cell of a grid without the focus in its own
// grey with the selection's text colour, which a skin's light text would not
// read on: here a selected row always takes the selection colours.
class RowRenderer : public wxGridCellStringRenderer {
 public:
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override {
    // Unselected cells, and every cell of a disabled grid, take the stock drawing.
    if (!isSelected || !grid.IsThisEnabled())
      return wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    // The attribute is cloned so the one the grid shares stays unchanged, and false is passed
    // below so the base class does not apply its own selection colours over these.
    wxGridCellAttrPtr selected(attr.Clone());
    selected->SetBackgroundColour(grid.GetSelectionBackground());
    selected->SetTextColour(grid.GetSelectionForeground());
    wxGridCellStringRenderer::Draw(grid, *selected, dc, rect, row, col, false);
  }
  wxGridCellRenderer* Clone() const override { return new RowRenderer; }
};

}  // namespace

// The table holds one reference to the shared renderer and releases it in the destructor.
GridTable::GridTable(const Grid& grid) : grid_(grid), renderer_(new RowRenderer) {}

GridTable::~GridTable() { renderer_->DecRef(); }

wxGridCellAttr* GridTable::GetAttr(int row, int /*col*/, wxGridCellAttr::wxAttrKind /*kind*/) {
  // A fresh attribute is made on every call, and the grid releases it once done.
  auto* attr = new wxGridCellAttr;
  // The toolkit's row r is model row r + 1, because model row 0 is the header.
  const wxColour back = FromColorRef(grid_.RowColour(row + 1));
  attr->SetBackgroundColour(back);
  const wxGrid* view = GetView();
  // The ink is the colour given to SetInk, else the grid's default cell text colour, else black
  // when no grid is attached yet.
  const wxColour ink = ink_.IsOk() ? ink_ : view ? view->GetDefaultCellTextColour() : *wxBLACK;
  attr->SetTextColour(ReadableOn(ink, back));
  // The attribute takes over one reference of the renderer, so one is added for each attribute, or
  // the shared renderer would be freed with the first attribute.
  renderer_->IncRef();
  attr->SetRenderer(renderer_);
  return attr;
}

void GridTable::Sync(wxGrid& view) {
  const int cols = grid_.ColumnCount();
  // Model row 0 is the header, so a model holding only the header, or nothing at all, gives 0
  // rows, never -1.
  const int rows = std::max(0, grid_.RowCount() - 1);
  if (cols > cols_) {
    const int added = cols - cols_;
    // The count is stored before the message is sent, so GetNumberCols already returns the new
    // count while the view handles the message.
    cols_ = cols;
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, added);
    view.ProcessTableMessage(msg);
  } else if (cols < cols_) {
    const int removed = cols_ - cols;
    cols_ = cols;
    // Only trailing columns are removed, starting at the new count: going from 5 columns to 3
    // deletes 2 starting at index 3.
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, removed);
    view.ProcessTableMessage(msg);
  }
  if (rows > rows_) {
    const int added = rows - rows_;
    rows_ = rows;
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, added);
    view.ProcessTableMessage(msg);
  } else if (rows < rows_) {
    const int removed = rows_ - rows;
    rows_ = rows;
    // Rows shrink from the end the same way: going from 10 rows to 7 deletes 3 starting at row 7.
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, removed);
    view.ProcessTableMessage(msg);
  }
}

// ---------------------------------------------------------------- ListView

ListView::ListView(wxWindow* parent, const ui::ListView& model, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, wxID_ANY, pos, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_THEME), model_(model) {
  long column = 0;
  // Columns are inserted in the model's order, with the model's widths.
  for (const auto& c : model.Desc().columns) InsertColumn(column++, ToWx(c.title), wxLIST_FORMAT_LEFT, c.width);
  // The header is a child window of the toolkit's own class, declared only
  // inside the toolkit: found among the children by its address.
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == static_cast<const void*>(m_headerWin)) header_ = child;
  // If no header was found, SetHeaderColours has no visible effect.
  if (header_) header_->Bind(wxEVT_PAINT, &ListView::OnHeaderPaint, this);
}

void ListView::SetHeaderColours(const wxColour& back, const wxColour& text) {
  headerBack_ = back;
  headerText_ = text;
  if (header_) header_->Refresh();
}

void ListView::OnHeaderPaint(wxPaintEvent& event) {
  // When either colour is invalid, Skip lets the toolkit paint its own header.
  if (!headerBack_.IsOk() || !headerText_.IsOk() || !header_) return event.Skip();
  wxPaintDC dc(header_);
  dc.SetBackground(wxBrush(headerBack_));
  dc.Clear();
  const wxSize size = header_->GetClientSize();
  // Mixed from the two colours: a line that shows on either kind of skin.
  const wxColour line((headerBack_.Red() * 2 + headerText_.Red()) / 3,
                      (headerBack_.Green() * 2 + headerText_.Green()) / 3,
                      (headerBack_.Blue() * 2 + headerText_.Blue()) / 3);
  // With a white back (255) and black text (0), each component of the line is (510 + 0) / 3 = 170,
  // a mid grey.
  dc.SetPen(wxPen(line));
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
  dc.SetFont(header_->GetFont());
  dc.SetTextForeground(headerText_);
  // The header scrolls sideways with the rows.
  int unit = 0;
  int start = 0;
  GetScrollPixelsPerUnit(&unit, nullptr);
  GetViewStart(&start, nullptr);
  // Starts at the negative scroll offset: a view start of 3 units at 10 pixels each puts column 0
  // at x = -30.
  int x = -start * unit;
  for (int col = 0; col < GetColumnCount() && x < size.x; ++col) {
    const int width = GetColumnWidth(col);
    // Zero-width columns are hidden ones, and they take up no space.
    if (width <= 0) continue;
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    GetColumn(col, item);
    const wxRect cell(x, 0, width, size.y);
    {
      // The clip keeps a long title from spilling into the next column, and it keeps 4 pixels of
      // padding on each side.
      wxDCClipper clip(dc, wxRect(cell).Deflate(4, 0));
      dc.DrawLabel(item.GetText(), wxRect(cell).Deflate(4, 0), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
    // The separator sits at the column's right edge, 3 pixels short of the top and bottom.
    dc.DrawLine(cell.GetRight(), 3, cell.GetRight(), size.y - 3);
    x += width;
  }
}

// The list is virtual: the toolkit asks for each cell's text when it draws it, and the long
// indices are narrowed to int.
wxString ListView::OnGetItemText(long item, long column) const {
  return ToWx(model_.ItemText(static_cast<int>(item), static_cast<int>(column)));
}

// ---------------------------------------------------------------- BalloonPopup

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
  // The text gets 10 pixels of padding left and right and 8 top and bottom, the same amounts
  // OnPaint deflates by.
  const wxSize size(w + 20, h + 16);
  SetSize(size);
  // The note sits above the point it tells about, inside the screen.
  const wxRect screen = wxDisplay(wxDisplay::GetFromPoint(point) == wxNOT_FOUND
                                      ? 0u
                                      : static_cast<unsigned>(wxDisplay::GetFromPoint(point)))
                            .GetGeometry();
  // The upper bound is never below the lower one, even when the note is wider than the screen. On
  // a screen 1920 wide at x 0, a 200-pixel-wide note for point.x 50 would start at -50 and is
  // clamped to 0.
  int x = std::clamp(point.x - size.x / 2, screen.x, std::max(screen.x, screen.GetRight() - size.x));
  int y = point.y - size.y;
  // Without room above the point, the note starts at the point and hangs below it.
  if (y < screen.y) y = point.y;
  y = std::clamp(y, screen.y, std::max(screen.y, screen.GetBottom() - size.y));
  Move(x, y);
  Bind(wxEVT_PAINT, &BalloonPopup::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Dismiss(); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Dismiss(); });
  // The timer's owner is the popup, so its one-shot event after kLifeMs reaches the handler bound
  // above.
  life_.StartOnce(kLifeMs);
}

// Stopping the timer keeps a pending tick from reaching a window that is being destroyed.
BalloonPopup::~BalloonPopup() { life_.Stop(); }

void BalloonPopup::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.SetTextForeground(GetForegroundColour());
  dc.DrawLabel(text_, wxRect(GetClientSize()).Deflate(10, 8), wxALIGN_LEFT | wxALIGN_TOP);
}

void BalloonPopup::Dismiss() {
  // Stopping the timer first keeps a later tick from calling Dismiss a second time.
  life_.Stop();
  Hide();
  // Never delete a window from inside its own event handler.
  if (wxTheApp) wxTheApp->ScheduleForDestruction(this);
}

// ---------------------------------------------------------------- HtmlView

namespace {

// Live HTML views by number: a page fetched off the UI thread finds its view
// here, or finds that the view has gone. Touched on the UI thread only.
std::map<int, HtmlView*>& LiveViews() {
  // Allocated and never freed, so the map stays usable for views destroyed during static teardown.
  static auto* views = new std::map<int, HtmlView*>;
  return *views;
}
// Ids only increase, so a late fetch result for a destroyed view never matches a newer view.
int gNextViewId = 1;

bool IsWebAddress(const std::string& address) {
  std::string lower = address.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// A page in UTF-8 unless it declares a GB charset or is not valid UTF-8.
wxString DecodePage(const std::string& body) {
  // Only the first 2048 bytes, lowercased, are searched. This matches charset=gb2312, charset=gbk
  // and charset="gb18030".
  std::string head = body.substr(0, 2048);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool gb = head.find("charset=gb") != std::string::npos || head.find("charset=\"gb") != std::string::npos;
  if (!gb) {
    wxString text = wxString::FromUTF8(body.data(), body.size());
    // FromUTF8 gives an empty string for invalid UTF-8. An empty body is returned as is, and a
    // non-empty invalid one falls through to GB decoding.
    if (!text.empty() || body.empty()) return text;
  }
  return ToWx(body);
}

}  // namespace

HtmlView::HtmlView(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxHtmlWindow(parent, wxID_ANY, pos, size, wxHW_SCROLLBAR_AUTO), id_(gNextViewId++) {
  LiveViews()[id_] = this;
}

HtmlView::~HtmlView() { LiveViews().erase(id_); }

void HtmlView::Open(const std::string& address) {
  address_ = address;
  // The previous page is cleared at once, so it does not stay on view while the new one is
  // fetched.
  SetPage(L"<html><body></body></html>");
  if (!IsWebAddress(address)) return;
  const int id = id_;
  // The thread captures the id and the address by value, never this, because the view may be gone
  // before the fetch returns.
  std::thread([id, address] {
    const std::string body = net::Get(address);
    // An empty body leaves the blank page in place.
    if (!wxTheApp || body.empty()) return;
    // Decoded and cut here, off the UI thread.
    wxTheApp->CallAfter([id, address, page = PageToShow(body)] {
      auto it = LiveViews().find(id);
      // A result is dropped if the view has been destroyed, or if it has opened another address
      // since the fetch began.
      if (it == LiveViews().end() || it->second->Address() != address) return;
      wxLogNull quiet;  // pictures the page refers to are not fetched
      it->second->SetPage(page);
    });
  }).detach();
}

wxString HtmlView::PageToShow(const std::string& body) {
  const wxString page = DecodePage(body);
  // rfind starting at kMaxLaidOutChars finds the last '<' at or before that index. With a
  // 70000-character page whose last such '<' is at 65000, the first 65000 characters are kept.
  if (page.length() <= kMaxLaidOutChars) return page;
  size_t cut = page.rfind(L'<', kMaxLaidOutChars);
  // Without a usable '<', the page is cut at exactly kMaxLaidOutChars characters.
  if (cut == wxString::npos || cut == 0) cut = kMaxLaidOutChars;
  return page.Left(cut);
}

void HtmlView::OnLinkClicked(const wxHtmlLinkInfo& link) {
  const wxURI base(ToWx(address_));
  wxURI target(link.GetHref());
  target.Resolve(base);
  Open(FromWx(target.BuildURI()));
}

// ---------------------------------------------------------------- MediaBar

namespace {

// A button's symbol drawn from shapes rather than taken from a font: the
// symbols' characters are missing from many desktops' fonts. `inside` says
// whether a point (in pixels) is covered; edges are smoothed by sampling.
wxBitmap Symbol(int width, int height, const wxColour& ink, const std::function<bool(double, double)>& inside) {
  wxImage image(width, height);
  // Every pixel takes the ink's colour, and only its alpha varies with coverage.
  image.InitAlpha();
  constexpr int kSamples = 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          covered += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
      image.SetRGB(x, y, ink.Red(), ink.Green(), ink.Blue());
      image.SetAlpha(x, y, static_cast<unsigned char>(255 * covered / (kSamples * kSamples)));
    }
  return wxBitmap(image);
}

bool InTriangle(double x, double y, double left, double top, double right, double bottom) {
  if (x < left || x > right) return false;
  const double middle = (top + bottom) / 2;
  // The triangle points right: its base is the left edge and its apex is at the middle of the
  // right edge. For (1, 1, 9, 13) the middle is 7, and at x = 5 the half-height is 6 * 4 / 8 = 3,
  // so y runs from 4 to 10.
  const double half = (bottom - top) / 2 * (right - x) / (right - left);
  return std::abs(y - middle) <= half;
}

bool InBox(double x, double y, double left, double top, double right, double bottom) {
  // All four edges are inclusive.
  return x >= left && x <= right && y >= top && y <= bottom;
}

wxButton* SymbolButton(wxWindow* parent, const wxString& tip, const wxPoint& pos, const wxSize& size) {
  // The label is left empty because DrawSymbols sets a bitmap instead.
  auto* button = new wxButton(parent, wxID_ANY, wxEmptyString, pos, size, wxBU_EXACTFIT);
  button->SetToolTip(tip);
  return button;
}

}  // namespace

MediaBar::MediaBar(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& status,
                   Command command)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL), command_(std::move(command)) {
  SetBackgroundColour(parent->GetBackgroundColour());
  // Laid out for the form's 250 x 65, with the first and last few pixels
  // left free: the form lets the bar's edges run under its neighbours.
  status_ = new LabelView(this, status, wxPoint(10, 4), wxSize(226, 16));
  playPause_ = SymbolButton(this, L"播放/暂停", wxPoint(10, 28), wxSize(40, 28));
  stop_ = SymbolButton(this, L"停止", wxPoint(54, 28), wxSize(32, 28));
  DrawSymbols(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  speaker_ = new LabelView(this, L"音量", wxPoint(94, 28), wxSize(30, 28));
  speaker_->SetToolTip(L"音量");
  volume_ = new wxSlider(this, wxID_ANY, 100, 0, 100, wxPoint(124, 28), wxSize(112, 28), wxSL_HORIZONTAL);
  volume_->SetToolTip(L"音量");

  // The buttons send a value of 0, and the slider sends its current position, 0 to 100.
  playPause_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { command_(ui::kMediaPlayPause, 0); });
  stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { command_(ui::kMediaStop, 0); });
  volume_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { command_(ui::kMediaVolume, volume_->GetValue()); });
}

void MediaBar::DrawSymbols(const wxColour& ink) {
  // On a 20 x 14 bitmap: the triangle spans x 1 to 9, followed by two bars at 12 to 14.5 and 17 to
  // 19.5.
  playPause_->SetBitmap(Symbol(20, 14, ink, [](double x, double y) {
    return InTriangle(x, y, 1, 1, 9, 13) || InBox(x, y, 12, 1.5, 14.5, 12.5) || InBox(x, y, 17, 1.5, 19.5, 12.5);
  }));
  // A 10-pixel square inset by one pixel in a 12 x 12 bitmap.
  stop_->SetBitmap(Symbol(12, 12, ink, [](double x, double y) { return InBox(x, y, 1, 1, 11, 11); }));
}

void MediaBar::SetColours(const wxColour& window, const wxColour& text, const wxColour& button,
                          const wxColour& buttonText) {
  // The bar was given its parent's colour, the plain window face.
  SetBackgroundColour(window.IsOk() ? window : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  for (LabelView* label : {status_, speaker_}) {
    // The labels take the colours as given, but LabelView paints its background from its parent,
    // so the bar's colour is the one that shows.
    label->SetBackgroundColour(window);
    label->SetForegroundColour(text);
  }
  for (wxButton* b : {playPause_, stop_}) {
    b->SetBackgroundColour(button);
    b->SetForegroundColour(buttonText);
  }
  // The ink is baked into the bitmaps, so the symbols are redrawn whenever the colours change. An
  // invalid button text colour falls back to the system's.
  DrawSymbols(buttonText.IsOk() ? buttonText : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  volume_->SetBackgroundColour(window);
  // Repaints the bar so the new colours show at once.
  Refresh();
}

}  // namespace ui::wxui
