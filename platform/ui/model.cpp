/*
 * Implements the window and control model. A setter changes a field and, only when the value
 * differs, reports a Change through Window::Notify, which forwards nothing to the backend once the
 * window no longer exists. User* methods first check Reachable, then apply the change and fire the
 * bound event through Runtime::Dispatch. Grid and list view keep their cells as vectors of rows;
 * out-of-range indexes are ignored or turned into "nothing current". Window::Destroy fires the
 * destroying event before marking the window gone and telling the run time.
 */
#include "platform/ui/model.h"

#include <algorithm>

#include "platform/ui/runtime.h"

namespace ui {

namespace {
// A negative index fails before the cast, so -1 never wraps to a huge unsigned value.
bool ValidIndex(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }
}  // namespace

// ---------------------------------------------------------------- Control

Control::Control(Window& owner, const ControlDesc& desc)
    : owner_(owner), desc_(desc), text_(desc.text), visible_(desc.visible), disabled_(desc.disabled) {}

void Control::SetText(const std::string& text) {
  // Equal values return early, so setting the same value again sends nothing to the backend.
  if (text_ == text) return;
  text_ = text;
  Notify({Prop::Text});
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Notify({Prop::Visible});
}

void Control::SetDisabled(bool disabled) {
  if (disabled_ == disabled) return;
  disabled_ = disabled;
  Notify({Prop::Disabled});
}

bool Control::Reachable() const {
  const Window& w = owner_;
  // The window checks come first: a hidden or minimised window blocks every control on it, and
  // AcceptsInput refuses windows beneath a modal one.
  if (!w.Exists() || !w.Visible() || w.State() == WindowState::Minimised) return false;
  if (!w.GetRuntime().AcceptsInput(w)) return false;
  if (!visible_ || disabled_) return false;
  // Only one level of container is checked. The container is looked up by name, and a missing name
  // ends in Fatal through operator[].
  if (!desc_.container.empty()) {
    const Control& box = w[desc_.container];
    if (!box.Visible() || box.Disabled()) return false;
  }
  return true;
}

bool Control::UserClick() {
  if (!Reachable()) return false;
  // A checkbox toggles before the clicked handler runs, so the handler reads the new state.
  if (auto* box = dynamic_cast<CheckBox*>(this)) box->SetChecked(!box->Checked());
  Fire(Event::Clicked);
  return true;
}

bool Control::UserMouseDown() {
  if (!Reachable()) return false;
  Fire(Event::MouseDown, 1);
  return true;
}

bool Control::UserType(const std::string& text) {
  if (!Reachable()) return false;
  // Typing goes through SetText, so it notifies the backend but fires no handler.
  SetText(text);
  return true;
}

void Control::Notify(Change change) { owner_.Notify(this, change); }

// Returns what the bound handler returns, or the run time's default when nothing is bound.
int Control::Fire(Event event, int arg) {
  return owner_.GetRuntime().Dispatch(owner_, desc_.events, event, arg);
}

void CheckBox::SetChecked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Notify({Prop::Checked});
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Window& owner, const ControlDesc& desc) : Control(owner, desc), items_(desc.items) {
  // An out-of-range initial index leaves nothing selected (-1).
  if (ValidIndex(desc.current, items_.size())) current_ = desc.current;
}

void ComboBox::SetCurrentIndex(int index) {
  // Any index outside the items clears the selection; for example, 5 with three items becomes -1.
  if (!ValidIndex(index, items_.size())) index = -1;
  if (current_ == index) return;
  current_ = index;
  Notify({Prop::CurrentIndex});
}

std::string ComboBox::CurrentText() const { return current_ < 0 ? std::string() : items_[current_]; }

bool ComboBox::UserPick(int index) {
  if (!Reachable() || !ValidIndex(index, items_.size())) return false;
  SetCurrentIndex(index);
  // The event fires even when the pick equals the current item, although SetCurrentIndex then
  // sends no change.
  Fire(Event::SelectionChanged);
  return true;
}

// ---------------------------------------------------------------- Timer

Timer::Timer(Window& owner, const ControlDesc& desc) : Control(owner, desc) {
  // A negative interval clamps to 0, which means stopped. The constructor schedules nothing:
  // Runtime::Load calls TimerChanged for positive intervals.
  interval_ = std::max(0, desc.interval);
}

void Timer::SetInterval(int ms) {
  interval_ = std::max(0, ms);
  // TimerChanged reschedules from now, so setting the same positive interval again pushes the next
  // tick back by a full interval.
  Owner().GetRuntime().TimerChanged(*this);
  Notify({Prop::Interval});
}

// ---------------------------------------------------------------- Grid

void Grid::Clear() {
  // Clear drops rows and columns alike but keeps the row colours.
  cells_.clear();
  columns_ = 0;
  widths_.clear();
  kinds_.clear();
  current_ = -1;
  Notify({Prop::Reset});
}

void Grid::SetRowCount(int rows) {
  rows = std::max(0, rows);
  // New rows get the current column count. Shrinking drops rows from the end; for example, current
  // row 5 with 3 rows left becomes -1.
  cells_.resize(rows, std::vector<std::string>(columns_));
  if (current_ >= rows) current_ = -1;
  Notify({Prop::Reset});
}

void Grid::SetColumnCount(int columns) {
  columns_ = std::max(0, columns);
  for (auto& row : cells_) row.resize(columns_);
  // New columns start 64 pixels wide with kind 1; existing widths and kinds stay.
  widths_.resize(columns_, 64);
  kinds_.resize(columns_, 1);
  Notify({Prop::Reset});
}

void Grid::SetColumnWidth(int column, int pixels) {
  if (!ValidIndex(column, widths_.size())) return;
  widths_[column] = std::max(0, pixels);
  Notify({Prop::Columns});
}

int Grid::ColumnWidth(int column) const { return ValidIndex(column, widths_.size()) ? widths_[column] : 0; }

void Grid::SetColumnKind(int column, int kind) {
  if (!ValidIndex(column, kinds_.size())) return;
  kinds_[column] = kind;
  Notify({Prop::Columns});
}

int Grid::ColumnKind(int column) const { return ValidIndex(column, kinds_.size()) ? kinds_[column] : 0; }

void Grid::SetRowColours(uint32_t first, uint32_t second) {
  colours_[0] = first;
  colours_[1] = second;
  Notify({Prop::Columns});
}

// Rows alternate from 1: row 1 takes the first colour, row 2 the second, row 3 the first again.
// Row 0 gives (-1)&1 = 1, so it takes the second.
uint32_t Grid::RowColour(int row) const { return colours_[(row - 1) & 1]; }

void Grid::AddRow(int index) {
  // An index past the end appends: 9 in a 4-row grid inserts at 4. A current row at or after the
  // insertion moves down one, so it keeps naming the same row.
  index = std::clamp(index, 0, RowCount());
  cells_.insert(cells_.begin() + index, std::vector<std::string>(columns_));
  if (current_ >= index) ++current_;
  Notify({Prop::RowAdded, index});
}

void Grid::SetCell(int row, int column, const std::string& text) {
  // Writes outside the existing rows or columns are dropped without notice.
  if (!ValidIndex(row, cells_.size()) || !ValidIndex(column, static_cast<size_t>(columns_))) return;
  cells_[row][column] = text;
  Notify({Prop::Cell, row, column});
}

std::string Grid::Cell(int row, int column) const {
  if (!ValidIndex(row, cells_.size()) || !ValidIndex(column, cells_[row].size())) return {};
  return cells_[row][column];
}

void Grid::SelectCell(int row, int /*column*/) {
  // The header row 0 never becomes current, and the column is ignored. A notification goes out
  // even when the current row did not change.
  current_ = (row >= 1 && row < RowCount()) ? row : -1;
  Notify({Prop::Current, current_});
}

bool Grid::UserSelect(int row) {
  if (!Reachable() || row < 1 || row >= RowCount()) return false;
  SelectCell(row, 0);
  return true;
}

bool Grid::UserDoubleClick(int row) {
  // Selection happens first, so the handler sees the row as current. An unreachable grid or a bad
  // row fires nothing.
  if (!UserSelect(row)) return false;
  Fire(Event::DoubleClick);
  return true;
}

// ---------------------------------------------------------------- ListView

ListView::ListView(Window& owner, const ControlDesc& desc) : Control(owner, desc) {}

void ListView::Clear() {
  items_.clear();
  current_ = -1;
  Notify({Prop::Reset});
}

int ListView::AddItem() {
  // Each new item has one cell per described column, and at least one, so column 0 exists even
  // when no columns are described.
  items_.emplace_back(std::max<size_t>(1, Desc().columns.size()));
  int index = ItemCount() - 1;
  Notify({Prop::RowAdded, index});
  return index;
}

void ListView::SetItemText(int item, int column, const std::string& text) {
  if (!ValidIndex(item, items_.size()) || !ValidIndex(column, items_[item].size())) return;
  items_[item][column] = text;
  Notify({Prop::Cell, item, column});
}

std::string ListView::ItemText(int item, int column) const {
  if (!ValidIndex(item, items_.size()) || !ValidIndex(column, items_[item].size())) return {};
  return items_[item][column];
}

void ListView::SetCurrentItem(int item) {
  current_ = ValidIndex(item, items_.size()) ? item : -1;
  Notify({Prop::Current, current_});
}

bool ListView::UserSelect(int item) {
  if (!Reachable() || !ValidIndex(item, items_.size())) return false;
  SetCurrentItem(item);
  return true;
}

bool ListView::UserDeselect() {
  // Deselecting needs only reachability and succeeds even with nothing selected.
  if (!Reachable()) return false;
  SetCurrentItem(-1);
  return true;
}

bool ListView::UserDoubleClick(int item) {
  if (!UserSelect(item)) return false;
  Fire(Event::DoubleClick);
  return true;
}

// ---------------------------------------------------------------- BalloonTip

void BalloonTip::Show(int x, int y, const std::string& text, int /*icon*/, bool /*balloon*/) {
  // Every show is recorded, even for a window that is gone; only the backend call is skipped then.
  history_.push_back({x, y, text});
  if (Owner().Exists()) Owner().GetRuntime().GetBackend().DoShowBalloon(*this, x, y, text);
}

// ---------------------------------------------------------------- Window

Window::Window(Runtime& runtime, const FormDesc& desc, int handle, bool modal)
    : runtime_(runtime), desc_(desc), handle_(handle), modal_(modal), caption_(desc.caption) {}

Window::~Window() = default;

void Window::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Notify(nullptr, {Prop::Visible});
}

void Window::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Notify(nullptr, {Prop::Caption});
}

void Window::SetState(WindowState state) {
  if (state_ == state) return;
  state_ = state;
  Notify(nullptr, {Prop::State});
}

void Window::SetOpacity(int alpha) {
  // Values outside 0..255 clamp, so 300 becomes 255. The clamped value is what gets compared, so
  // 300 on an opaque window sends nothing.
  alpha = std::clamp(alpha, 0, 255);
  if (opacity_ == alpha) return;
  opacity_ = alpha;
  Notify(nullptr, {Prop::Opacity});
}

void Window::Destroy() {
  if (!exists_) return;
  // The destroying handler runs while the window still exists, so it can still read its controls
  // and mirror changes.
  Fire(Event::Destroying);
  // If the handler destroyed the window, Runtime::Destroyed has already run, and returning here
  // keeps it from running twice.
  if (!exists_) return;  // destroyed from inside its own event
  exists_ = false;
  runtime_.Destroyed(*this);
}

Control& Window::operator[](const std::string& name) const {
  // A linear search by name; with duplicate names the first control wins.
  for (const auto& c : controls_)
    if (c->Name() == name) return *c;
  Fatal("window " + desc_.name + " has no control " + name);
}

void Window::WrongKind(const std::string& name) const {
  Fatal("control " + name + " of window " + desc_.name + " is not of the kind asked for");
}

bool Window::UserMinimise() {
  // A hidden, destroyed or already minimised window does nothing and fires no size-changed event.
  if (!exists_ || !visible_ || state_ == WindowState::Minimised) return false;
  SetState(WindowState::Minimised);
  Fire(Event::SizeChanged);
  return true;
}

bool Window::UserRestore() {
  if (!exists_ || !visible_ || state_ == WindowState::Normal) return false;
  SetState(WindowState::Normal);
  Fire(Event::SizeChanged);
  return true;
}

bool Window::UserClose() {
  if (!exists_ || !visible_) return false;
  bool hasQuery = false;
  // With no close query bound, the window closes without asking any handler.
  for (const auto& b : desc_.events) hasQuery |= b.event == Event::CloseQuery;
  // A close-query handler that returns 0 vetoes the close; any other value lets it go on.
  if (hasQuery && Fire(Event::CloseQuery) == 0) return false;
  Destroy();
  return true;
}

bool Window::UserTrayAction(int action) {
  // Tray actions reach only a window whose tray icon the run time shows.
  if (!exists_ || !runtime_.Tray(*this).shown) return false;
  Fire(Event::TrayEvent, action);
  return true;
}

int Window::Fire(Event event, int arg) { return runtime_.Dispatch(*this, desc_.events, event, arg); }

void Window::Notify(Control* control, Change change) {
  // Once a window no longer exists, no change to it or its controls reaches the backend.
  if (!exists_) return;
  if (control)
    runtime_.GetBackend().DoControlChanged(*control, change);
  else
    runtime_.GetBackend().DoWindowChanged(*this, change);
}

}  // namespace ui
