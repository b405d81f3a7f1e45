// The grid: its table on the model's rows (row 0 of the model is the
// header), the widget made and fed back, its batched changes and its colours.
#include "platform/ui/wx/backend_impl.h"

namespace ui {

namespace wxui {

namespace {

// The toolkit draws a selected cell of a grid without the focus in its own
// grey with the selection's text colour, which a skin's light text would not
// read on: here a selected row always takes the selection colours.
class RowRenderer : public wxGridCellStringRenderer {
 public:
  // A selected cell in an enabled grid is drawn from a clone of its attribute that carries the
  // grid's selection colours, so a skin's selection shows even when the grid has no focus; any
  // other cell is drawn as given.
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override {
    if (!isSelected || !grid.IsThisEnabled())
      return wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
    // The clone is recoloured, so the attribute handed in is left with its row colours; the smart
    // pointer releases the clone when Draw returns.
    wxGridCellAttrPtr selected(attr.Clone());
    selected->SetBackgroundColour(grid.GetSelectionBackground());
    selected->SetTextColour(grid.GetSelectionForeground());
    // Passing false makes the base renderer use the clone's colours instead of its own selection
    // colours.
    wxGridCellStringRenderer::Draw(grid, *selected, dc, rect, row, col, false);
  }
  wxGridCellRenderer* Clone() const override { return new RowRenderer; }
};

}  // namespace

// One renderer serves every cell; the table holds one reference to it from here on.
GridTable::GridTable(const Grid& grid) : grid_(grid), renderer_(new RowRenderer) {}

// Releases only the table's own reference; each attribute from GetAttr took a reference of its
// own.
GridTable::~GridTable() { renderer_->DecRef(); }

// Each call builds a fresh attribute for the whole row, whatever the column. Table row 0 is model
// row 1, because model row 0 is the header; so table row 4 takes the colour of model row 5.
wxGridCellAttr* GridTable::GetAttr(int row, int /*col*/, wxGridCellAttr::wxAttrKind /*kind*/) {
  auto* attr = new wxGridCellAttr;
  const wxColour back = FromColorRef(grid_.RowColour(row + 1));
  attr->SetBackgroundColour(back);
  const wxGrid* view = GetView();
  // Uses the skin's ink if SetInk gave a valid one, else the view's default text colour, else
  // black when no view is attached yet; ReadableOn then chooses the text colour against the row's
  // background.
  const wxColour ink = ink_.IsOk() ? ink_ : view ? view->GetDefaultCellTextColour() : *wxBLACK;
  attr->SetTextColour(ReadableOn(ink, back));
  // Taken for the attribute's reference, so the table's own reference survives.
  renderer_->IncRef();
  attr->SetRenderer(renderer_);
  return attr;
}

// Tells the view only the difference from the counts it last reported, and removes from the end.
// With 10 rows known and a model of 8 rows (header included), 7 remain, so 3 are deleted from
// position 7; an empty model gives 0 rows, not -1.
void GridTable::Sync(wxGrid& view) {
  const int cols = grid_.ColumnCount();
  const int rows = std::max(0, grid_.RowCount() - 1);
  if (cols > cols_) {
    const int added = cols - cols_;
    cols_ = cols;
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, added);
    view.ProcessTableMessage(msg);
  } else if (cols < cols_) {
    const int removed = cols_ - cols;
    cols_ = cols;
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
    wxGridTableMessage msg(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, removed);
    view.ProcessTableMessage(msg);
  }
}

}  // namespace wxui

wxWindow* WxBackend::Impl::CreateGrid(ControlView& cv, Grid& model, wxWindow* parent, const wxPoint& pos,
                                      const wxSize& size) {
  auto* grid = new wxGrid(parent, wxID_ANY, pos, size, wxWANTS_CHARS | wxBORDER_THEME);
  // The grid takes ownership of the table, and clicks select whole rows.
  grid->AssignTable(new wxui::GridTable(model), wxGrid::wxGridSelectRows);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize(grid->GetDefaultRowSize());
  grid->EnableEditing(false);
  grid->DisableDragRowSize();
  grid->SetCellHighlightPenWidth(0);
  grid->SetCellHighlightROPenWidth(0);
  grid->SetDefaultCellOverflow(false);
  // The toolkit's own colours are kept so that ThemeGrid can go back to them when a skin leaves a
  // colour unset.
  cv.labelBack = grid->GetLabelBackgroundColour();
  cv.labelText = grid->GetLabelTextColour();
  cv.selectionBack = grid->GetSelectionBackground();
  cv.selectionText = grid->GetSelectionForeground();
  cv.cellBack = grid->GetDefaultCellBackgroundColour();
  grid->Bind(wxEVT_GRID_SELECT_CELL, [this, &model](wxGridEvent& e) {
    // Skipped first, so the grid still handles the click even when the event is muted or refused.
    e.Skip();
    if (muted) return;
    Counter depth(inWidgetHandler);
    // Grid row r is model row r + 1. When the model does not take the row, MarkDirty is called for
    // it.
    if (!model.UserSelect(e.GetRow() + 1)) MarkDirty(&model, false);
  });
  grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this, &model](wxGridEvent& e) {
    e.Skip();
    if (muted) return;
    Counter depth(inWidgetHandler);
    if (!model.UserDoubleClick(e.GetRow() + 1)) MarkDirty(&model, false);
  });
  return grid;
}

void WxBackend::Impl::FlushGrid(ControlView& view, Pending pending) {
  auto& model = static_cast<Grid&>(*view.model);
  auto* grid = static_cast<wxGrid*>(view.widget);
  auto* table = static_cast<wxui::GridTable*>(grid->GetTable());
  // Muted for the whole flush, so the selection set here is not reported back as the user's.
  Counter mute(muted);
  grid->BeginBatch();
  table->Sync(*grid);
  // New columns start at -1, which never equals a model width, so each new column gets its first
  // size or is hidden.
  view.widths.resize(static_cast<size_t>(model.ColumnCount()), -1);
  for (int col = 0; col < model.ColumnCount(); ++col) {
    const int width = model.ColumnWidth(col);
    if (view.widths[col] == width) continue;
    view.widths[col] = width;
    if (width <= 0)
      grid->HideCol(col);
    else
      grid->SetColSize(col, width);
  }
  const int current = model.CurrentRow();
  // Model row 0 is the header, so only rows 1 and up can be shown; model row 1 is grid row 0.
  if (current >= 1 && current - 1 < grid->GetNumberRows()) {
    const int row = current - 1;
    // A row is selected again only when it is unselected or shares the selection with others.
    if (!grid->IsInSelection(row, 0) || grid->GetSelectedRows().size() != 1) grid->SelectRow(row);
    // The cursor moves, and the row is scrolled into view, only when the current row itself
    // changed.
    if (pending.current) {
      grid->SetGridCursor(row, 0);
      grid->MakeCellVisible(row, 0);
    }
  } else if (grid->IsSelection()) {
    grid->ClearSelection();
  }
  grid->EndBatch();
}

void WxBackend::Impl::ThemeGrid(ControlView& cv, const Palette& p) {
  wxWindow* widget = cv.widget;
  // The rows keep the model's two colours; the skin gives the headers,
  // the selection, the text (where it reads on the rows) and the space
  // below the last row.
  auto* grid = static_cast<wxGrid*>(widget);
  grid->SetLabelBackgroundColour(p.header.IsOk() ? p.header : cv.labelBack);
  grid->SetLabelTextColour(p.text.IsOk() ? p.text : cv.labelText);
  grid->SetSelectionBackground(p.selection.IsOk() ? p.selection : cv.selectionBack);
  grid->SetSelectionForeground(p.editText.IsOk() ? p.editText : cv.selectionText);
  grid->SetDefaultCellBackgroundColour(p.edit.IsOk() ? p.edit : cv.cellBack);
  // An invalid editText makes GetAttr fall back to the view's default text colour.
  static_cast<wxui::GridTable*>(grid->GetTable())->SetInk(p.editText);
  // Attributes are built as cells are drawn, so every cell is redrawn to pick up the new colours.
  grid->ForceRefresh();
}

}  // namespace ui
