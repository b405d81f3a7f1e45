#include "platform/ui/wx/widgets.h"

#include "platform/ui/colour.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cmath>

namespace ui::wxui {

namespace {

const wxCSConv& Gbk() {
  static const wxCSConv conv(L"GB18030");
  return conv;
}

}  // namespace

wxString ToWx(const std::string& gbk) {
  if (gbk.empty()) return wxString();
  wxString out(gbk.data(), Gbk(), gbk.size());
  // Bytes that are not GBK must not make a whole text vanish.
  if (out.empty()) out = wxString(gbk.data(), wxConvISO8859_1, gbk.size());
  return out;
}

std::string FromWx(const wxString& text) {
  if (text.empty()) return std::string();
  const wxCharBuffer bytes = text.mb_str(Gbk());
  return std::string(bytes.data(), bytes.length());
}

wxString Lines(const wxString& text) {
  wxString out = text;
  out.Replace(L"\r\n", L"\n");
  out.Replace(L"\r", L"\n");
  return out;
}

wxColour FromColorRef(uint32_t colour) {
  return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

wxColour FromRgb(uint32_t colour) {
  return wxColour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

namespace {

uint32_t ToRgb(const wxColour& c) {
  return static_cast<uint32_t>(c.Red()) << 16 | static_cast<uint32_t>(c.Green()) << 8 | c.Blue();
}

double Contrast(const wxColour& a, const wxColour& b) { return ui::ContrastRatio(ToRgb(a), ToRgb(b)); }

}  // namespace

wxColour ReadableOn(const wxColour& ink, const wxColour& back) {
  if (ink.IsOk() && Contrast(ink, back) >= ui::kReadableContrast) return ink;
  return Contrast(*wxBLACK, back) >= Contrast(*wxWHITE, back) ? *wxBLACK : *wxWHITE;
}

// ---------------------------------------------------------------- LabelView

namespace {

// Fills the window with its parent's colour: the text or picture seems to
// lie on the parent.
void FillBackground(wxWindow& self, wxDC& dc) {
  wxWindow* parent = self.GetParent();
  dc.SetBackground(wxBrush(parent ? parent->GetBackgroundColour() : self.GetBackgroundColour()));
  dc.Clear();
}

}  // namespace

LabelView::LabelView(wxWindow* parent, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), text_(Lines(text)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LabelView::OnPaint, this);
}

void LabelView::SetText(const wxString& text) {
  wxString lines = Lines(text);
  if (lines == text_) return;
  text_ = lines;
  Refresh();
}

void LabelView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  FillBackground(*this, dc);
  dc.SetFont(GetFont());
  dc.SetTextForeground(IsEnabled() ? GetForegroundColour()
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  dc.DrawLabel(text_, wxRect(GetClientSize()), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// ---------------------------------------------------------------- ShapeView

ShapeView::ShapeView(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundColour(parent->GetBackgroundColour());
  Bind(wxEVT_PAINT, &ShapeView::OnPaint, this);
}

void ShapeView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const wxSize size = GetClientSize();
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
    if (image.IsOk()) bitmap_ = wxBitmap(image);
  }
  Bind(wxEVT_PAINT, &PictureView::OnPaint, this);
}

void PictureView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  FillBackground(*this, dc);
  if (bitmap_.IsOk()) dc.DrawBitmap(bitmap_, 0, 0);
}

}  // namespace ui::wxui
