/*
 * Builds the taskbar's window tree from a Layout and installs the object as the current model,
 * keeping whichever model was current before so that the destructor can put it back. Each window
 * that is present gets a handle 0x10 above the one before it. A window that is absent hands its
 * place to its children, which then hang from the nearest window that exists. CurrentButtons gives
 * the buttons that were set, followed by one button for each run-time window whose tray icon is
 * shown.
 */
#include "platform/win32/shell_model.h"

#include "platform/ui/runtime.h"

namespace win32 {

namespace {
ShellModel* gModel = nullptr;
// Far above the run time's handles, so that the two never meet.
constexpr HWND kFirstShellWindow = 0x40000010;
}  // namespace

ShellModel::ShellModel() : ShellModel(Layout{}) {}

ShellModel::ShellModel(const Layout& layout) : previous_(gModel) {
  HWND next = kFirstShellWindow;
  // Returns the new window's handle, or the parent's handle when the window is absent. With
  // notifyWindow false, the chevron and the pager get the taskbar as their parent. With everything
  // present, the handles are 0x40000010, 0x40000020 and so on, up to 0x40000050 for the toolbar.
  auto add = [&](bool present, HWND parent, const char* className, RECT rect) -> HWND {
    if (!present) return parent;  // its children move up to the nearest ancestor
    windows_.push_back({next, parent, className, rect});
    next += 0x10;
    return windows_.back().handle;
  };
  const HWND taskbarOrTop = add(layout.taskbar, 0, "Shell_TrayWnd", {0, 994, 1280, 1024});
  // An absent window leaves its member at 0, because add returned the parent's handle instead.
  taskbar_ = layout.taskbar ? taskbarOrTop : 0;
  const HWND notifyOrUp = add(layout.notifyWindow, taskbarOrTop, "TrayNotifyWnd", {1080, 996, 1278, 1022});
  notify_ = layout.notifyWindow ? notifyOrUp : 0;
  const HWND chevronOrUp = add(layout.chevron, notifyOrUp, "Button", {1082, 998, 1098, 1020});
  chevron_ = layout.chevron ? chevronOrUp : 0;
  const HWND pagerOrUp = add(layout.pager, notifyOrUp, "SysPager", {1100, 998, 1220, 1020});
  pager_ = layout.pager ? pagerOrUp : 0;
  const HWND toolbarOrUp = add(layout.toolbar, pagerOrUp, "ToolbarWindow32", {1100, 998, 1220, 1020});
  toolbar_ = layout.toolbar ? toolbarOrUp : 0;
  gModel = this;
}

// Models nest, so they must be destroyed in the reverse order of their construction for Current to
// stay right.
ShellModel::~ShellModel() { gModel = previous_; }

ShellModel* ShellModel::Current() { return gModel; }

void ShellModel::SetToolbarRect(const RECT& rect) {
  for (auto& w : windows_)
    if (w.handle == toolbar_) w.rect = rect;
}

std::vector<ToolbarButton> ShellModel::CurrentButtons() const {
  std::vector<ToolbarButton> all = buttons_;
  // With program icons turned off, or with no run time, only the buttons that were set are
  // returned.
  if (!showProgramIcons_ || !ui::HasRuntime()) return all;
  for (ui::Window* w : ui::Rt().Windows()) {
    const ui::TrayIcon icon = ui::Rt().Tray(*w);
    // The command id is the window's handle, so a query by command id leads back to that window.
    if (icon.shown) all.push_back({icon.tip, w->Handle(), TBSTATE_ENABLED});
  }
  return all;
}

}  // namespace win32
