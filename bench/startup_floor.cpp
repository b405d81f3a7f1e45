// The floor for bench/startup.sh: what the toolkit alone costs to show the
// main window. A bare frame at the main window's size holding the same kinds
// of controls at the same places (shape boxes, labels, a drop-down list,
// buttons, a checkbox, a grid with its header, edit boxes, a group box, the
// banner picture), started with the same toolkit settings as the program,
// and nothing else: no run time, no handlers, no files, no skin.
#include <wx/grid.h>
#include <wx/mstream.h>
#include <wx/wx.h>

#include <cstdlib>

#include "assets/assets.h"

namespace {

class Floor final : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    auto* frame =
        new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(u8"Korvane听书"), wxPoint(50, 50), wxSize(576, 480));
    const std::string_view ico = assets::Find("program.ico");
    wxMemoryInputStream icoStream(ico.data(), ico.size());
    wxIconBundle icons(icoStream, wxBITMAP_TYPE_ICO);
    frame->SetIcons(icons);
    auto* panel = new wxPanel(frame);
    new wxWindow(panel, wxID_ANY, wxPoint(10, 11), wxSize(558, 40));
    auto* top = new wxWindow(panel, wxID_ANY, wxPoint(6, 7), wxSize(558, 41));
    new wxStaticText(top, wxID_ANY, wxString::FromUTF8(u8"听物分类："), wxPoint(10, 8), wxSize(64, 24));
    wxArrayString items;
    for (const char* name : {u8"玄幻小说", u8"文学故事", u8"热门歌曲", u8"英语读物", u8"经典文学", u8"二人转"})
      items.Add(wxString::FromUTF8(name));
    auto* choice = new wxChoice(top, wxID_ANY, wxPoint(77, 10), wxSize(149, -1), items);
    choice->SetSelection(0);
    new wxButton(top, wxID_ANY, wxString::FromUTF8(u8"载入小说列表"), wxPoint(230, 10), wxSize(112, 21));
    new wxCheckBox(top, wxID_ANY, wxString::FromUTF8(u8"继续上次播放"), wxPoint(346, 8), wxSize(208, 25));
    auto* grid = new wxGrid(panel, wxID_ANY, wxPoint(4, 53), wxSize(560, 198), wxWANTS_CHARS | wxBORDER_THEME);
    grid->CreateGrid(0, 5, wxGrid::wxGridSelectRows);
    const char* headers[] = {u8"小说标题", u8"小说类型", u8"小说人气", u8"发布时间", ""};
    const int widths[] = {200, 100, 90, 166, 0};
    for (int i = 0; i < 5; ++i) {
      grid->SetColLabelValue(i, wxString::FromUTF8(headers[i]));
      grid->SetColSize(i, widths[i]);
    }
    grid->HideRowLabels();
    auto* bottom = new wxWindow(panel, wxID_ANY, wxPoint(5, 256), wxSize(560, 40));
    new wxStaticText(bottom, wxID_ANY, wxString::FromUTF8(u8"共  页   当前第  页"), wxPoint(10, 8), wxSize(129, 24));
    const struct {
      const char* text;
      int left, width;
    } buttons[] = {
        {u8"首页", 147, 72}, {u8"上一页", 218, 64}, {u8"下一页", 281, 66}, {u8"尾页", 346, 64}, {u8"转到", 409, 48}};
    for (const auto& b : buttons)
      new wxButton(bottom, wxID_ANY, wxString::FromUTF8(b.text), wxPoint(b.left, 8), wxSize(b.width, 24));
    new wxTextCtrl(bottom, wxID_ANY, wxEmptyString, wxPoint(457, 8), wxSize(48, 24));
    new wxStaticText(bottom, wxID_ANY, wxString::FromUTF8(u8"页"), wxPoint(514, 8), wxSize(24, 24));
    auto* group = new wxStaticBox(panel, wxID_ANY, wxEmptyString, wxPoint(5, 300), wxSize(560, 44));
    new wxTextCtrl(group, wxID_ANY, wxString::FromUTF8(u8"蜀山"), wxPoint(4, 12), wxSize(456, 24));
    new wxButton(group, wxID_ANY, wxString::FromUTF8(u8"搜书"), wxPoint(472, 12), wxSize(80, 24));
    const std::string_view jpeg = assets::Find("banner.jpg");
    wxMemoryInputStream jpegStream(jpeg.data(), jpeg.size());
    new wxStaticBitmap(panel, wxID_ANY, wxBitmap(wxImage(jpegStream, wxBITMAP_TYPE_JPEG)), wxPoint(5, 345),
                       wxSize(560, 104));
    frame->Show();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The program's toolkit settings (see StartToolkit).
  setenv("GTK_OVERLAY_SCROLLING", "0", 0);
  setenv("GDK_GL", "disable", 0);
  wxApp::SetInstance(new Floor);
  return wxEntry(argc, argv);
}
