// The HTML view: a page fetched in the background and shown when it comes,
// links followed inside the view.
#include "platform/ui/wx/backend_impl.h"

#include <wx/uri.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>

#include "platform/net/net.h"

namespace ui {

namespace wxui {

namespace {

// Live HTML views by number: a page fetched off the UI thread finds its view
// here, or finds that the view has gone. Touched on the UI thread only.
std::map<int, HtmlView*>& LiveViews() {
  static auto* views = new std::map<int, HtmlView*>;
  return *views;
}
int gNextViewId = 1;

bool IsWebAddress(const std::string& address) {
  std::string lower = address.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// A page in UTF-8 unless it declares a GB charset or is not valid UTF-8.
wxString DecodePage(const std::string& body) {
  std::string head = body.substr(0, 2048);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool gb = head.find("charset=gb") != std::string::npos || head.find("charset=\"gb") != std::string::npos;
  if (!gb) {
    wxString text = wxString::FromUTF8(body.data(), body.size());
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
  SetPage(L"<html><body></body></html>");
  if (!IsWebAddress(address)) return;
  const int id = id_;
  std::thread([id, address] {
    const std::string body = net::Get(address);
    if (!wxTheApp || body.empty()) return;
    // Decoded and cut here, off the UI thread.
    wxTheApp->CallAfter([id, address, page = PageToShow(body)] {
      auto it = LiveViews().find(id);
      if (it == LiveViews().end() || it->second->Address() != address) return;
      wxLogNull quiet;  // pictures the page refers to are not fetched
      it->second->SetPage(page);
    });
  }).detach();
}

wxString HtmlView::PageToShow(const std::string& body) {
  const wxString page = DecodePage(body);
  if (page.length() <= kMaxLaidOutChars) return page;
  size_t cut = page.rfind(L'<', kMaxLaidOutChars);
  if (cut == wxString::npos || cut == 0) cut = kMaxLaidOutChars;
  return page.Left(cut);
}

void HtmlView::OnLinkClicked(const wxHtmlLinkInfo& link) {
  const wxURI base(ToWx(address_));
  wxURI target(link.GetHref());
  target.Resolve(base);
  Open(FromWx(target.BuildURI()));
}

}  // namespace wxui

wxWindow* WxBackend::Impl::CreateHtmlView(Control& c, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
  auto* html = new wxui::HtmlView(parent, pos, size);
  html->Open(c.Text());
  return html;
}

}  // namespace ui
