// The widgets of the wx backend that the toolkit does not offer as such: the
// text conversion at the toolkit's edge, a label and a shape box that stack
// like the other controls, a picture box, a grid and a list view that read
// their rows straight from the model, the balloon popup, the HTML view and a
// media player's transport bar. Private to platform/ui/wx.
#pragma once

#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <functional>
#include <string>

#include "platform/ui/model.h"

namespace ui::wxui {

// The model's texts are GBK bytes; the toolkit's are Unicode.
wxString ToWx(const std::string& gbk);
std::string FromWx(const wxString& text);
// Windows line breaks to the toolkit's.
wxString Lines(const wxString& text);
// A COLORREF (0x00BBGGRR) as a toolkit colour.
wxColour FromColorRef(uint32_t colour);
// A skin's 0x00RRGGBB as a toolkit colour.
wxColour FromRgb(uint32_t colour);
// `ink` where it reads well on `back` (a contrast ratio of at least 4.5),
// otherwise black or white, whichever reads better there.
wxColour ReadableOn(const wxColour& ink, const wxColour& back);

// A text drawn in a window of its own, so that it stacks above or below its
// siblings in the order the form creates them (a plain static text has no
// window of its own on GTK and would be hidden by any sibling that has one).
class LabelView : public wxWindow {
 public:
  LabelView(wxWindow* parent, const wxString& text, const wxPoint& pos, const wxSize& size);
  void SetText(const wxString& text);
  const wxString& Text() const { return text_; }

 private:
  void OnPaint(wxPaintEvent&);
  wxString text_;
};

// A plain box with a one-pixel frame; the controls it contains are its
// children, so it is always drawn behind them.
class ShapeView : public wxPanel {
 public:
  ShapeView(wxWindow* parent, const wxPoint& pos, const wxSize& size);

 private:
  void OnPaint(wxPaintEvent&);
};

// A picture decoded from the form's bytes, drawn at its natural size.
class PictureView : public wxWindow {
 public:
  PictureView(wxWindow* parent, const std::string& bytes, const wxPoint& pos, const wxSize& size);
  bool HasPicture() const { return bitmap_.IsOk(); }

 private:
  void OnPaint(wxPaintEvent&);
  wxBitmap bitmap_;
};

// The grid's rows from the model. Model row 0 is the header: it gives the
// column labels, and model row r is the toolkit's row r - 1. The row and
// column counts are the ones last told to the toolkit, which lags behind the
// model until the next flush.
//
// Every cell's colours come from here: the row's background from the model,
// and a text colour that reads on it. A selected row is drawn in the grid's
// selection colours whether or not the grid has the focus.
class GridTable : public wxGridTableBase {
 public:
  explicit GridTable(const Grid& grid);
  ~GridTable() override;
  GridTable(const GridTable&) = delete;
  GridTable& operator=(const GridTable&) = delete;
  int GetNumberRows() override { return rows_; }
  int GetNumberCols() override { return cols_; }
  wxString GetValue(int row, int col) override { return ToWx(grid_.Cell(row + 1, col)); }
  void SetValue(int, int, const wxString&) override {}
  wxString GetColLabelValue(int col) override { return ToWx(grid_.Cell(0, col)); }
  wxString GetRowLabelValue(int row) override { return wxString::Format(L"%d", row + 1); }
  wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

  // Brings the toolkit's counts to the model's.
  void Sync(wxGrid& view);
  // The cells' text colour (invalid: the grid's own). The rows keep the
  // model's colours, so a row it would not read on gets black or white.
  void SetInk(const wxColour& ink) { ink_ = ink; }

 private:
  const Grid& grid_;
  int rows_ = 0;
  int cols_ = 0;
  wxColour ink_;
  wxGridCellRenderer* renderer_;
};

// A report view whose items the model holds.
class ListView : public wxListCtrl {
 public:
  ListView(wxWindow* parent, const ui::ListView& model, const wxPoint& pos, const wxSize& size);
  // The column headers drawn flat in these colours; an invalid colour gives
  // back the toolkit's own headers (which draw in the desktop theme's
  // colours and ignore a background colour).
  void SetHeaderColours(const wxColour& back, const wxColour& text);
  wxWindow* Header() const { return header_; }

 private:
  wxString OnGetItemText(long item, long column) const override;
  void OnHeaderPaint(wxPaintEvent& event);
  const ui::ListView& model_;
  wxWindow* header_ = nullptr;
  wxColour headerBack_;
  wxColour headerText_;
};

// A small note at a screen point that goes away by itself or on a click.
class BalloonPopup : public wxPopupWindow {
 public:
  BalloonPopup(wxWindow* parent, const wxPoint& point, const wxString& text);
  ~BalloonPopup() override;
  static constexpr int kLifeMs = 5000;
  // Hides the note now and deletes it once no handler of it runs.
  void Dismiss();

 private:
  void OnPaint(wxPaintEvent&);
  wxString text_;
  wxTimer life_;
};

// The HTML view: an http(s) address is fetched off the UI thread and shown
// when it arrives; anything else shows a blank page.
class HtmlView : public wxHtmlWindow {
 public:
  // The toolkit lays a page out on the UI thread at about a millisecond per
  // kilobyte: only a page's beginning, far more than the small view shows,
  // is laid out. (Pages over net::kMaxBodyBytes never arrive at all.)
  static constexpr size_t kMaxLaidOutChars = 64 * 1024;

  HtmlView(wxWindow* parent, const wxPoint& pos, const wxSize& size);
  ~HtmlView() override;
  void Open(const std::string& address);
  const std::string& Address() const { return address_; }
  // The text of a fetched page as it is laid out: decoded, and cut before
  // the first tag that does not begin within kMaxLaidOutChars.
  static wxString PageToShow(const std::string& body);

 private:
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;
  int id_;
  std::string address_;
};

// A media player's own transport bar: a play/pause button, a stop button, a
// volume slider and the control's status line (its Text()). The buttons and
// the slider hand the control's commands (ui::kMediaPlayPause, kMediaStop,
// kMediaVolume with 0..100) to `command`. The slider starts at 100, the
// control's own starting volume.
class MediaBar : public wxPanel {
 public:
  using Command = std::function<void(int command, int value)>;
  MediaBar(wxWindow* parent, const wxPoint& pos, const wxSize& size, const wxString& status, Command command);
  void SetStatus(const wxString& text) { status_->SetText(text); }
  // A skin's colours for the bar and its parts; invalid colours give back
  // the toolkit's own.
  void SetColours(const wxColour& window, const wxColour& text, const wxColour& button, const wxColour& buttonText);

  wxButton* PlayPauseButton() const { return playPause_; }
  wxButton* StopButton() const { return stop_; }
  wxSlider* VolumeSlider() const { return volume_; }
  LabelView* StatusLine() const { return status_; }

 private:
  // The buttons' symbols in this ink.
  void DrawSymbols(const wxColour& ink);
  Command command_;
  LabelView* status_;
  LabelView* speaker_;
  wxButton* playPause_;
  wxButton* stop_;
  wxSlider* volume_;
};

}  // namespace ui::wxui
