// The model of windows and controls. Handlers only ever touch this model; a
// backend mirrors every change into real widgets (or into nothing, in tests).
// Setters made from code raise no events: only the User* trigger methods, which
// a backend or a test calls for a user's action, run the bound handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace ui {

class Window;
class Runtime;

// What changed, for the backend's mirror.
enum class Prop {
  Text,
  Visible,
  Disabled,
  Checked,
  Items,
  CurrentIndex,
  Interval,
  // grid and list view
  Reset,         // everything: rows, columns, cells
  RowAdded,      // row (grid) or item (list view) added at `row`
  Cell,          // cell (row, col) written
  Columns,       // column count, widths, kinds or colours
  Current,       // current row or item
  // window only
  Caption,
  State,
  Opacity,
};

struct Change {
  Prop prop;
  int row = -1;
  int col = -1;
};

class Control {
 public:
  Control(Window& owner, const ControlDesc& desc);
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return desc_.name; }
  Kind GetKind() const { return desc_.kind; }
  const ControlDesc& Desc() const { return desc_; }
  Window& Owner() const { return owner_; }

  // Caption of a label, button or checkbox; content of an edit box.
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool disabled);

  // Whether a user's action can reach this control now: its window exists, is
  // shown and accepts input, and the control and its container are shown and
  // enabled.
  bool Reachable() const;

  // User actions common to several kinds. Each returns false when the action
  // could not reach the control (and then nothing happened).
  bool UserClick();          // button, checkbox (toggles first)
  bool UserMouseDown();      // picture box
  bool UserType(const std::string& text);  // edit box

  // A command from the control's own user interface (a media player's
  // transport buttons); false when the control has no such command.
  virtual bool UserCommand(int /*command*/, int /*value*/) { return false; }

  // Its window is being destroyed: a control that holds resources of its own
  // (a media engine) lets them go here.
  virtual void OnWindowDestroyed() {}

 protected:
  void Notify(Change change);
  int Fire(Event event, int arg = 0);

 private:
  Window& owner_;
  const ControlDesc& desc_;
  std::string text_;
  bool visible_;
  bool disabled_;

};

class CheckBox : public Control {
 public:
  CheckBox(Window& owner, const ControlDesc& desc) : Control(owner, desc), checked_(desc.checked) {}
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 private:
  bool checked_;
};

class ComboBox : public Control {
 public:
  ComboBox(Window& owner, const ControlDesc& desc);
  const std::vector<std::string>& Items() const { return items_; }
  int CurrentIndex() const { return current_; }
  // No selection-changed event: only a user's pick raises one.
  void SetCurrentIndex(int index);
  std::string CurrentText() const;
  bool UserPick(int index);

 private:
  std::vector<std::string> items_;
  int current_ = -1;
};

class Timer : public Control {
 public:
  Timer(Window& owner, const ControlDesc& desc);
  int Interval() const { return interval_; }
  // 0 stops the timer; a positive value (re)starts it, the next tick that many
  // milliseconds from now.
  void SetInterval(int ms);
  long long Due() const { return due_; }

 private:
  friend class Runtime;
  int interval_ = 0;
  long long due_ = -1;
};

// A table of text cells with a header row 0, column widths (0 hides a
// column), column kinds, two alternating row colours and a current row.
class Grid : public Control {
 public:
  using Control::Control;
  void Clear();
  void SetRowCount(int rows);
  void SetColumnCount(int columns);
  int RowCount() const { return static_cast<int>(cells_.size()); }
  int ColumnCount() const { return columns_; }
  void SetColumnWidth(int column, int pixels);
  int ColumnWidth(int column) const;
  void SetColumnKind(int column, int kind);
  int ColumnKind(int column) const;
  void SetRowColours(uint32_t first, uint32_t second);
  uint32_t RowColour(int row) const;  // background of a row from 1 on
  // A new empty row at `index` (clamped to the end).
  void AddRow(int index);
  void SetCell(int row, int column, const std::string& text);
  // The empty text for a cell that holds none or does not exist.
  std::string Cell(int row, int column) const;
  // Makes `row` current. The header row and rows the grid does not have
  // leave no row current.
  void SelectCell(int row, int column);
  int CurrentRow() const { return current_; }

  bool UserSelect(int row);
  bool UserDoubleClick(int row);

 private:
  std::vector<std::vector<std::string>> cells_;
  int columns_ = 0;
  std::vector<int> widths_;
  std::vector<int> kinds_;
  uint32_t colours_[2] = {0xFFFFFF, 0xFFFFFF};
  int current_ = -1;
};

class ListView : public Control {
 public:
  ListView(Window& owner, const ControlDesc& desc);
  void Clear();
  int AddItem();  // returns the new item's number
  void SetItemText(int item, int column, const std::string& text);
  std::string ItemText(int item, int column) const;  // empty for a missing item
  int ItemCount() const { return static_cast<int>(items_.size()); }
  int CurrentItem() const { return current_; }
  // An item the list does not have leaves no item current.
  void SetCurrentItem(int item);
  int ColumnCount() const { return static_cast<int>(Desc().columns.size()); }

  bool UserSelect(int item);
  bool UserDoubleClick(int item);

 private:
  std::vector<std::vector<std::string>> items_;
  int current_ = -1;
};

class BalloonTip : public Control {
 public:
  using Control::Control;
  struct Shown {
    int x;
    int y;
    std::string text;
  };
  void Show(int x, int y, const std::string& text, int icon, bool balloon);
  const std::vector<Shown>& History() const { return history_; }

 private:
  std::vector<Shown> history_;
};

class MediaPlayer;  // platform/media gives the media player control

enum class WindowState { Normal, Minimised };

class Window {
 public:
  Window(Runtime& runtime, const FormDesc& desc, int handle, bool modal);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const FormDesc& Desc() const { return desc_; }
  const std::string& Name() const { return desc_.name; }
  Runtime& GetRuntime() const { return runtime_; }
  int Handle() const { return handle_; }
  bool Exists() const { return exists_; }
  bool Modal() const { return modal_; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  WindowState State() const { return state_; }
  void SetState(WindowState state);
  int Opacity() const { return opacity_; }
  void SetOpacity(int alpha);  // 0..255

  // Destroys the window now: the about-to-be-destroyed event runs first. The
  // object itself stays alive (as a window that no longer exists) while any
  // handler is running, so references handlers hold stay valid; the run time
  // releases it later (see Runtime::Pin).
  void Destroy();

  Control& operator[](const std::string& name) const;  // missing: aborts
  template <class T>
  T& Get(const std::string& name) const {
    T* typed = dynamic_cast<T*>(&(*this)[name]);
    if (!typed) WrongKind(name);
    return *typed;
  }
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  // User actions on the window.
  bool UserMinimise();
  bool UserRestore();
  bool UserClose();  // asks the close query; true when the window went away
  bool UserTrayAction(int action);

  int Fire(Event event, int arg = 0);
  void Notify(Control* control, Change change);

 private:
  [[noreturn]] void WrongKind(const std::string& name) const;
  friend class Runtime;

  Runtime& runtime_;
  const FormDesc& desc_;
  int handle_;
  bool modal_;
  bool exists_ = true;
  int pins_ = 0;
  bool visible_ = true;
  std::string caption_;
  WindowState state_ = WindowState::Normal;
  int opacity_ = 255;
  std::vector<std::unique_ptr<Control>> controls_;
};

}  // namespace ui
