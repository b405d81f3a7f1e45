// A model of the shell's taskbar for tests: its windows, the notification
// area's toolbar with its buttons, and the shell's process with its memory.
// While a ShellModel object lives, the stand-ins of win32.h see it: the
// finders find its windows, SendMessageA reaches its toolbar and chevron
// button, and the process calls work on its process (and on no other).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace win32 {

struct ToolbarButton {
  std::string text;  // the icon's tip; empty for a button without one
  int32_t idCommand = 0;
  uint8_t fsState = TBSTATE_ENABLED;
};

class ShellModel {
 public:
  // Which windows exist. A window whose parent is missing sits in the
  // nearest ancestor that exists, or among the top-level windows.
  struct Layout {
    bool taskbar = true;       // "Shell_TrayWnd", top-level
    bool notifyWindow = true;  // "TrayNotifyWnd" in the taskbar
    bool chevron = true;       // "Button" in the notification window
    bool pager = true;         // "SysPager" in the notification window
    bool toolbar = true;       // "ToolbarWindow32" in the pager
  };

  ShellModel();
  explicit ShellModel(const Layout& layout);
  ~ShellModel();
  ShellModel(const ShellModel&) = delete;
  ShellModel& operator=(const ShellModel&) = delete;

  // The installed model, or null.
  static ShellModel* Current();

  // --- windows (0 when absent)
  HWND Taskbar() const { return taskbar_; }
  HWND NotifyWindow() const { return notify_; }
  HWND Chevron() const { return chevron_; }
  HWND Pager() const { return pager_; }
  HWND Toolbar() const { return toolbar_; }
  void SetToolbarRect(const RECT& rect);

  // --- the toolbar's buttons, in order. The run time's own tray icons follow
  // them, as the shell adds a program's icon at the end (unless turned off).
  std::vector<ToolbarButton>& Buttons() { return buttons_; }
  void SetButtons(std::vector<ToolbarButton> buttons) { buttons_ = std::move(buttons); }
  void SetShowProgramIcons(bool show) { showProgramIcons_ = show; }
  std::vector<ToolbarButton> CurrentButtons() const;

  // --- the chevron button
  int ChevronClicks() const { return chevronClicks_; }
  // Runs on every click, before SendMessageA returns.
  void OnChevronClick(std::function<void()> action) { onChevronClick_ = std::move(action); }

  // --- the shell's process
  DWORD ProcessId() const { return processId_; }
  int HandlesOpened() const { return handlesOpened_; }
  int LiveHandles() const { return static_cast<int>(handles_.size()); }
  int Allocations() const { return allocations_; }
  int LiveAllocations() const { return static_cast<int>(memory_.size()); }
  // Calls with a handle or address that is not (or no longer) valid, a
  // wrong size or wrong flags: a correct caller makes none.
  int Misuses() const { return misuses_; }

  // --- failure injection
  void FailOpenProcess(bool fail) { failOpen_ = fail; }
  void FailDuplicateHandle(bool fail) { failDuplicate_ = fail; }
  // The n-th VirtualAllocEx from now (1 = the next one) fails, once; 0: none.
  void FailAllocation(int n) { failAllocation_ = n; }

 private:
  friend struct ShellAccess;
  struct Window {
    HWND handle;
    HWND parent;
    std::string className;
    RECT rect;
  };
  struct Handle {
    DWORD access;
  };

  HWND taskbar_ = 0, notify_ = 0, chevron_ = 0, pager_ = 0, toolbar_ = 0;
  std::vector<Window> windows_;
  std::vector<ToolbarButton> buttons_;
  bool showProgramIcons_ = true;
  int chevronClicks_ = 0;
  std::function<void()> onChevronClick_;
  DWORD processId_ = 4242;
  std::map<HANDLE, Handle> handles_;
  HANDLE nextHandle_ = 0x104;
  std::map<uint32_t, std::vector<uint8_t>> memory_;  // blocks by base address
  uint32_t nextBlock_ = 0x00A10000;
  int handlesOpened_ = 0;
  int allocations_ = 0;
  int misuses_ = 0;
  bool failOpen_ = false;
  bool failDuplicate_ = false;
  int failAllocation_ = 0;
  ShellModel* previous_;
};

}  // namespace win32
