/*
 * Opens a shared library with dlopen and fills the caller's table of function pointers by name,
 * returning the reason for any failure.
 */
#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>

#include <cstdio>

namespace dynlib {

std::string Open(const std::string& soname, const char* what, const char* const* names, void** slots, int count) {
  std::string problem;
  void* handle = soname.empty() ? nullptr : dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    problem = why ? why : "no library named";
  }
  for (int i = 0; handle && i < count; ++i) {
    slots[i] = dlsym(handle, names[i]);
    // A missing symbol does not stop the loop; the reason kept is the last missing name.
    if (!slots[i]) problem = soname + " lacks " + names[i];
  }
  if (problem.empty()) return problem;  // stays loaded for the rest of the run
  for (int i = 0; i < count; ++i) slots[i] = nullptr;
  if (handle) dlclose(handle);
  std::fprintf(stderr, "korvane: cannot load %s (%s): %s\n", what, soname.c_str(), problem.c_str());
  return problem;
}

}  // namespace dynlib
