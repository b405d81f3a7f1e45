// Stand-ins for the user32 and kernel32 calls that the tray and skin code
// makes, over the form run time's windows and a model of the shell's
// notification area. On a Linux desktop there is no shell taskbar: the
// finders then find nothing and the callers take their fallbacks. Tests
// install a model of the shell (its windows, toolbar buttons and process
// memory) to exercise the full paths.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace win32 {

using BOOL = int;
using DWORD = uint32_t;
using HANDLE = intptr_t;   // 0 is "no handle"
using LPVOID = uintptr_t;  // an address in some process's memory
using LONG = int32_t;
using SIZE_T = size_t;

struct RECT {
  LONG left, top, right, bottom;
};

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_EXSTYLE = -20;
constexpr LONG WS_EX_LAYERED = 0x80000;
constexpr DWORD LWA_ALPHA = 2;
constexpr DWORD PROCESS_ALL_ACCESS = 0x1F0FFF;
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_RELEASE = 0x8000;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr UINT TB_BUTTONCOUNT = 1048;
constexpr UINT TB_GETBUTTONINFOA = 1089;
constexpr UINT TB_GETBUTTONTEXTA = 1069;
constexpr UINT BM_CLICK = 0xF5;

HWND FindWindowA(const char* className, const char* windowName);
HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL GetWindowRect(HWND window, RECT* rect);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
LONG GetWindowLongA(HWND window, int index);
// GWL_WNDPROC takes and returns a window procedure's address as a LONG-sized
// value in the original; here it takes and returns the WNDPROC itself.
LONG SetWindowLongA(HWND window, int index, LONG value);
WNDPROC SetWindowProcA(HWND window, WNDPROC procedure);  // SetWindowLongA(window, GWL_WNDPROC, ...)
BOOL SetLayeredWindowAttributes(HWND window, DWORD colourKey, uint8_t alpha, DWORD flags);
UINT RegisterWindowMessageA(const char* name);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
BOOL CloseHandle(HANDLE handle);
LPVOID VirtualAllocEx(HANDLE process, LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFreeEx(HANDLE process, LPVOID address, SIZE_T size, DWORD freeType);
BOOL WriteProcessMemory(HANDLE process, LPVOID address, const void* buffer, SIZE_T size, SIZE_T* written);
BOOL ReadProcessMemory(HANDLE process, LPVOID address, void* buffer, SIZE_T size, SIZE_T* read);

}  // namespace win32
