// The list view: a virtual list on the model's items with flat headers in
// a skin's colours, the widget made and fed back, its batched changes.
#include "platform/ui/wx/backend_impl.h"

namespace ui {

namespace wxui {

ListView::ListView(wxWindow* parent, const ui::ListView& model, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, wxID_ANY, pos, size, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_THEME), model_(model) {
  long column = 0;
  for (const auto& c : model.Desc().columns) InsertColumn(column++, ToWx(c.title), wxLIST_FORMAT_LEFT, c.width);
  // The header is a child window of the toolkit's own class, declared only
  // inside the toolkit: found among the children by its address.
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == static_cast<const void*>(m_headerWin)) header_ = child;
  if (header_) header_->Bind(wxEVT_PAINT, &ListView::OnHeaderPaint, this);
}

void ListView::SetHeaderColours(const wxColour& back, const wxColour& text) {
  headerBack_ = back;
  headerText_ = text;
  if (header_) header_->Refresh();
}

void ListView::OnHeaderPaint(wxPaintEvent& event) {
  if (!headerBack_.IsOk() || !headerText_.IsOk() || !header_) return event.Skip();
  wxPaintDC dc(header_);
  dc.SetBackground(wxBrush(headerBack_));
  dc.Clear();
  const wxSize size = header_->GetClientSize();
  // Mixed from the two colours: a line that shows on either kind of skin.
  const wxColour line((headerBack_.Red() * 2 + headerText_.Red()) / 3,
                      (headerBack_.Green() * 2 + headerText_.Green()) / 3,
                      (headerBack_.Blue() * 2 + headerText_.Blue()) / 3);
  dc.SetPen(wxPen(line));
  dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
  dc.SetFont(header_->GetFont());
  dc.SetTextForeground(headerText_);
  // The header scrolls sideways with the rows.
  int unit = 0;
  int start = 0;
  GetScrollPixelsPerUnit(&unit, nullptr);
  GetViewStart(&start, nullptr);
  int x = -start * unit;
  for (int col = 0; col < GetColumnCount() && x < size.x; ++col) {
    const int width = GetColumnWidth(col);
    if (width <= 0) continue;
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    GetColumn(col, item);
    const wxRect cell(x, 0, width, size.y);
    {
      wxDCClipper clip(dc, wxRect(cell).Deflate(4, 0));
      dc.DrawLabel(item.GetText(), wxRect(cell).Deflate(4, 0), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
    dc.DrawLine(cell.GetRight(), 3, cell.GetRight(), size.y - 3);
    x += width;
  }
}

wxString ListView::OnGetItemText(long item, long column) const {
  return ToWx(model_.ItemText(static_cast<int>(item), static_cast<int>(column)));
}

}  // namespace wxui

wxWindow* WxBackend::Impl::CreateList(ui::ListView& model, wxWindow* parent, const wxPoint& pos, const wxSize& size) {
  auto* list = new wxui::ListView(parent, model, pos, size);
  list->Bind(wxEVT_LIST_ITEM_SELECTED, [this, &model](wxListEvent& e) {
    if (muted) return;
    Counter depth(inWidgetHandler);
    if (!model.UserSelect(static_cast<int>(e.GetIndex()))) MarkDirty(&model, false);
  });
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this, &model, list](wxListEvent&) {
    if (muted) return;
    // Moving the selection deselects the old item first: only a list
    // left with no selected item is a deselection.
    if (list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) >= 0) return;
    Counter depth(inWidgetHandler);
    if (!model.UserDeselect()) MarkDirty(&model, false);
  });
  list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, &model](wxListEvent& e) {
    if (muted) return;
    Counter depth(inWidgetHandler);
    if (!model.UserDoubleClick(static_cast<int>(e.GetIndex()))) MarkDirty(&model, false);
  });
  return list;
}

void WxBackend::Impl::FlushList(ControlView& view, Pending pending) {
  auto& model = static_cast<ui::ListView&>(*view.model);
  auto* list = static_cast<wxui::ListView*>(view.widget);
  Counter mute(muted);
  if (list->GetItemCount() != model.ItemCount()) list->SetItemCount(model.ItemCount());
  const long current = model.CurrentItem();
  const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (selected != current) {
    if (selected >= 0) list->SetItemState(selected, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (current >= 0)
      list->SetItemState(current, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  if (pending.current && current >= 0) list->EnsureVisible(current);
  list->Refresh();
}

void WxBackend::Impl::ThemeList(ControlView& cv, const Palette& p) {
  wxWindow* widget = cv.widget;
  auto* list = static_cast<wxui::ListView*>(widget);
  Paint(list, p.edit, p.editText);
  list->SetHeaderColours(p.header, p.text);
}

}  // namespace ui
