// Stand-ins for the user32 and kernel32 calls that the tray and skin code
// makes, over the form run time's windows and a model of the shell's
// notification area. On a Linux desktop there is no shell taskbar: the
// finders then find nothing and the callers take their fallbacks. Tests
// install a model of the shell (its windows, toolbar buttons and process
// memory, see shell_model.h) to exercise the full paths.
//
// The run time's windows are top-level windows of the class "KorvaneForm"
// with their caption as window name. Each keeps a window procedure (at first
// DefWindowProcA, which answers 0) and an extended style. Another process is
// never touched: only the modelled shell process can be opened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

namespace win32 {

using BOOL = int;
using DWORD = uint32_t;
using HANDLE = intptr_t;   // 0 is "no handle"
using LPVOID = uintptr_t;  // an address in some process's memory
using LONG = int32_t;
using SIZE_T = std::size_t;

struct RECT {
  LONG left, top, right, bottom;
};

constexpr const char* kFormClassName = "KorvaneForm";

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_EXSTYLE = -20;
constexpr LONG WS_EX_LAYERED = 0x80000;
constexpr DWORD LWA_ALPHA = 2;
constexpr DWORD PROCESS_VM_OPERATION = 0x0008;
constexpr DWORD PROCESS_VM_READ = 0x0010;
constexpr DWORD PROCESS_VM_WRITE = 0x0020;
constexpr DWORD PROCESS_ALL_ACCESS = 0x1F0FFF;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr UINT TB_BUTTONCOUNT = 1048;
constexpr UINT TB_GETBUTTONINFOA = 1089;
constexpr UINT TB_GETBUTTONTEXTA = 1069;
constexpr UINT BM_CLICK = 0xF5;

// TBBUTTONINFOA in its 32-bit layout, as a toolbar of a 32-bit shell reads
// and writes it.
constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;
constexpr uint8_t TBSTATE_ENABLED = 0x04;
constexpr uint8_t TBSTATE_HIDDEN = 0x08;

struct TBBUTTONINFOA32 {
  uint32_t cbSize;
  uint32_t dwMask;
  int32_t idCommand;
  int32_t iImage;
  uint8_t fsState;
  uint8_t fsStyle;
  uint16_t cx;
  uint32_t lParam;   // a 32-bit DWORD_PTR
  uint32_t pszText;  // a 32-bit pointer
  int32_t cchText;
};
static_assert(sizeof(TBBUTTONINFOA32) == 32, "the 32-bit TBBUTTONINFOA is 32 bytes");

HWND FindWindowA(const char* className, const char* windowName);
HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetWindowRect(HWND window, RECT* rect);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
LONG GetWindowLongA(HWND window, int index);
// A window procedure does not fit a LONG here: GWL_WNDPROC takes and returns
// the procedure's token (WindowProcToLong). SetWindowProcA is the same call
// with the procedure itself.
LONG SetWindowLongA(HWND window, int index, LONG value);
WNDPROC SetWindowProcA(HWND window, WNDPROC procedure);  // SetWindowLongA(window, GWL_WNDPROC, ...)
BOOL SetLayeredWindowAttributes(HWND window, DWORD colourKey, uint8_t alpha, DWORD flags);
UINT RegisterWindowMessageA(const char* name);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure every run-time window starts with: it handles nothing and answers 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The LONG that stands for a window procedure in Get/SetWindowLongA, and back
// (null for a value that stands for none).
LONG WindowProcToLong(WNDPROC procedure);
WNDPROC WindowProcFromLong(LONG value);

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
BOOL CloseHandle(HANDLE handle);
LPVOID VirtualAllocEx(HANDLE process, LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFreeEx(HANDLE process, LPVOID address, SIZE_T size, DWORD freeType);
BOOL WriteProcessMemory(HANDLE process, LPVOID address, const void* buffer, SIZE_T size, SIZE_T* written);
BOOL ReadProcessMemory(HANDLE process, LPVOID address, void* buffer, SIZE_T size, SIZE_T* read);

// What the shell does when it creates its taskbar anew: sends `message` to
// every top-level window of the run time, through its current procedure. The
// tray host of a backend calls it with RegisterWindowMessageA("TaskbarCreated").
void BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Drops the procedures and extended styles kept for the run time's windows.
// A window's entry already goes when the window is destroyed; this is for a
// test that starts a fresh run time, whose window handles repeat those of the
// last one.
void ForgetWindows();

}  // namespace win32
