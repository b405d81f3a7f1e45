// Attaching a skin with the program's skin engine library.
#pragma once

#include <string>

namespace skin {

// Loads the engine library at `libraryPath`, only when that file's bytes
// equal `expectedLibraryBytes` (the engine the program carries: a file
// someone else put there is never loaded), and calls its SkinH_AttachEx with
// `skinPath` and `password`. The engine's colours become the run time's theme
// (ui::Rt().SetTheme), its name in GBK. Returns the engine's result; false
// when the library is missing, differs, cannot be loaded or lacks the entry
// points. A library stays loaded for the program's life, once per path.
// Never throws. UI thread only.
bool AttachEx(const std::string& libraryPath, const std::string& skinPath, const std::string& password,
              const std::string& expectedLibraryBytes);

}  // namespace skin
