// A library with the engine's entry points that is not the program's engine.
// Loading it at all leaves a mark in the environment.
#include <cstdlib>

#include "skin-engine/skin_engine.h"

__attribute__((constructor)) static void MarkLoaded() { setenv("KORVANE_SKIN_IMPOSTOR_LOADED", "1", 1); }

extern "C" int SkinH_SetHost(const KorvaneSkinHost*) { return 1; }
extern "C" int SkinH_AttachEx(const char*, const char*) { return 1; }
