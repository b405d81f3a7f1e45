// Window-procedure types of the user32 stand-ins.
#pragma once

#include <cstdint>

namespace win32 {

using HWND = int;  // a window's handle in the form run time
using UINT = unsigned int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

}  // namespace win32
