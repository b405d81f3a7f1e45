// Where a balloon tip should point for a given tray icon: the buttons of the
// notification area's toolbar are read inside the shell's process, the first
// button carrying the tip is taken, and its place among the visible buttons
// gives a point just inside the toolbar's top edge.
#include <array>
#include <cstring>

#include "catalogue/globals.h"
#include "platform/win32/win32.h"
#include "tray/tray.h"

using namespace win32;

namespace {

// A balloon text as the player builds it, with a sample title and chapter.
constexpr char kSampleBalloonText[] = "鼠标左键双击显示窗口\r\n正在播放:示例小说\r\n第1章";

constexpr uint32_t kInfoSize = 32;
constexpr uint32_t kInfoMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STATE | TBIF_STYLE | TBIF_IMAGE | TBIF_LPARAM |
                               TBIF_SIZE;  // 0x8000007D, no text
constexpr SIZE_T kTextSize = 255;

}  // namespace

HWND FindTrayToolbar() {
  // Each search takes the last result as its parent, null included.
  HWND w = FindWindowA("Shell_TrayWnd", nullptr);
  w = FindWindowExA(w, 0, "TrayNotifyWnd", nullptr);
  if (HWND pager = FindWindowExA(w, 0, "SysPager", nullptr)) w = pager;
  const HWND toolbar = FindWindowExA(w, 0, "ToolbarWindow32", nullptr);
  return toolbar ? toolbar : w;
}

HWND FindTrayChevronButton() {
  HWND w = FindWindowA("Shell_TrayWnd", nullptr);
  w = FindWindowExA(w, 0, "TrayNotifyWnd", nullptr);
  return FindWindowExA(w, 0, "Button", nullptr);
}

void ReadTrayButtons(HWND toolbar) {
  // A lookup made before start-up has created the list (a handler run on
  // its own) gets one all the same.
  if (!gTrayButtons) InitTrayButtonList();
  TrayButtonList& list = *gTrayButtons;
  list.clear();

  DWORD processId = 0;
  GetWindowThreadProcessId(toolbar, &processId);
  const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, false, processId);
  if (!process) return;
  HANDLE shell = 0;
  if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &shell, PROCESS_ALL_ACCESS, false, 0)) {
    CloseHandle(process);
    return;
  }
  const LPVOID remoteInfo = VirtualAllocEx(shell, 0, kInfoSize, MEM_COMMIT, PAGE_READWRITE);
  const LPVOID remoteText = VirtualAllocEx(shell, 0, kTextSize, MEM_COMMIT, PAGE_READWRITE);
  if (!remoteInfo || !remoteText) {
    if (remoteInfo) VirtualFreeEx(shell, remoteInfo, 0, MEM_RELEASE);
    if (remoteText) VirtualFreeEx(shell, remoteText, 0, MEM_RELEASE);
    CloseHandle(shell);
    CloseHandle(process);
    return;
  }

  const LRESULT count = SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
  // One structure serves the whole scan: a failed answer leaves the last
  // button's fields in place.
  TBBUTTONINFOA32 info{};
  int32_t visible = 0;
  for (LRESULT i = 1; i <= count; ++i) {
    info.cbSize = kInfoSize;
    info.dwMask = kInfoMask;
    WriteProcessMemory(shell, remoteInfo, &info, sizeof info, nullptr);
    SendMessageA(toolbar, TB_GETBUTTONINFOA, static_cast<WPARAM>(i - 1), static_cast<LPARAM>(remoteInfo));
    ReadProcessMemory(shell, remoteInfo, &info, sizeof info, nullptr);

    std::array<char, kTextSize> text{};
    WriteProcessMemory(shell, remoteText, text.data(), text.size(), nullptr);
    // The command id travels as the 32-bit shell sees it.
    const LRESULT length = SendMessageA(toolbar, TB_GETBUTTONTEXTA,
                                        static_cast<WPARAM>(static_cast<uint32_t>(info.idCommand)),
                                        static_cast<LPARAM>(remoteText));
    ReadProcessMemory(shell, remoteText, text.data(), text.size(), nullptr);

    // Only the state "hidden" alone counts as hidden; a visible button
    // without a text still takes a slot.
    if (info.fsState != TBSTATE_HIDDEN) ++visible;
    if (length > 0) list.push_back({std::string(text.data(), strnlen(text.data(), text.size())), visible});
  }

  VirtualFreeEx(shell, remoteInfo, 0, MEM_RELEASE);
  VirtualFreeEx(shell, remoteText, 0, MEM_RELEASE);
  CloseHandle(shell);
  CloseHandle(process);
}

BalloonPoint LocateTrayBalloonPoint(const std::string& tip) {
  ReadTrayButtons(FindTrayToolbar());
  const TrayButtonEntry* match = nullptr;
  for (const TrayButtonEntry& entry : *gTrayButtons) {
    if (entry.tipText == tip) {
      match = &entry;
      break;
    }
  }
  if (!match) {
    const ui::Size screen = ui::Rt().ScreenSize();
    return {screen.width - 30, screen.height - 15};
  }
  const int32_t visibleCount = match->visibleCount;

  // The chevron opens the overflow of hidden icons; the toolbar is looked
  // up again after the click, which may have changed it.
  if (const HWND chevron = FindTrayChevronButton()) SendMessageA(chevron, BM_CLICK, 0, 0);
  RECT rect{};
  GetWindowRect(FindTrayToolbar(), &rect);
  // Each visible button is taken as 16 pixels wide.
  return {rect.left + 16 * visibleCount - 5, rect.top + 5};
}

void TrayModule_Init() { (void)LocateTrayBalloonPoint(kSampleBalloonText); }
