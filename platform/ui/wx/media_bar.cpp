// The media player's transport bar: play or pause, stop, the volume and a
// status line, its commands passed to the control as numbers.
#include "platform/ui/wx/backend_impl.h"

#include <cmath>

#include "platform/ui/form.h"

namespace ui {

namespace wxui {

namespace {

// A button's symbol drawn from shapes rather than taken from a font: the
// symbols' characters are missing from many desktops' fonts. `inside` says
// whether a point (in pixels) is covered; edges are smoothed by sampling.
wxBitmap Symbol(int width, int height, const wxColour& ink, const std::function<bool(double, double)>& inside) {
  wxImage image(width, height);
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
  const double half = (bottom - top) / 2 * (right - x) / (right - left);
  return std::abs(y - middle) <= half;
}

bool InBox(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}

wxButton* SymbolButton(wxWindow* parent, const wxString& tip, const wxPoint& pos, const wxSize& size) {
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

  playPause_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { command_(ui::kMediaPlayPause, 0); });
  stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { command_(ui::kMediaStop, 0); });
  volume_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { command_(ui::kMediaVolume, volume_->GetValue()); });
}

void MediaBar::DrawSymbols(const wxColour& ink) {
  playPause_->SetBitmap(Symbol(20, 14, ink, [](double x, double y) {
    return InTriangle(x, y, 1, 1, 9, 13) || InBox(x, y, 12, 1.5, 14.5, 12.5) || InBox(x, y, 17, 1.5, 19.5, 12.5);
  }));
  stop_->SetBitmap(Symbol(12, 12, ink, [](double x, double y) { return InBox(x, y, 1, 1, 11, 11); }));
}

void MediaBar::SetColours(const wxColour& window, const wxColour& text, const wxColour& button,
                          const wxColour& buttonText) {
  // The bar was given its parent's colour, the plain window face.
  SetBackgroundColour(window.IsOk() ? window : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  for (LabelView* label : {status_, speaker_}) {
    label->SetBackgroundColour(window);
    label->SetForegroundColour(text);
  }
  for (wxButton* b : {playPause_, stop_}) {
    b->SetBackgroundColour(button);
    b->SetForegroundColour(buttonText);
  }
  DrawSymbols(buttonText.IsOk() ? buttonText : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  volume_->SetBackgroundColour(window);
  Refresh();
}

}  // namespace wxui

using wxui::ToWx;

wxWindow* WxBackend::Impl::CreateMediaBar(Control& c, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
  // The control's own transport bar. Its commands are the user's, sent
  // as numbers (ui::kMedia*): this layer knows no media library.
  auto* bar = new wxui::MediaBar(parent, pos, size, ToWx(c.Text()), [this, &c](int command, int value) {
    if (muted) return;
    Counter depth(inWidgetHandler);
    c.UserCommand(command, value);
  });
  return bar;
}

}  // namespace ui
