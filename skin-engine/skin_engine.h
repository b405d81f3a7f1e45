/* The skin engine's C interface. The program carries the engine as a shared
   library, loads it at run time and calls it only through these functions,
   so that nothing here may use C++ types or the program's own headers. */
#ifndef KORVANE_SKIN_ENGINE_H
#define KORVANE_SKIN_ENGINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVANE_SKIN_HOST_VERSION 1

/* What the engine calls to colour the host's windows. The engine copies the
   table; `context` is handed back unchanged. */
typedef struct KorvaneSkinHost {
  int version; /* KORVANE_SKIN_HOST_VERSION or later */
  void* context;
  /* `name`: the skin's name, UTF-8, zero-terminated. `colours`: `count`
     values 0xRRGGBB in the order window, text, button, buttonText, edit,
     editText, header, selection (count is 8 in version 1). Both are valid
     only during the call. */
  void (*setColours)(void* context, const char* name, const uint32_t* colours, int count);
} KorvaneSkinHost;

/* Installs the host table (copied). NULL removes the host. Returns 1, or 0
   for a table of an unknown version or without setColours (the previous
   host then stays). */
int SkinH_SetHost(const KorvaneSkinHost* host);

/* Reads and checks the skin file at `skinPath` and hands its name and
   colours to the host. `password` is accepted and ignored (may be NULL).
   Returns 1 on success; 0 when no host is installed or the file is missing,
   unreadable, too large or not a valid skin. Nothing is applied on 0. */
int SkinH_AttachEx(const char* skinPath, const char* password);

typedef int (*SkinH_SetHost_fn)(const KorvaneSkinHost*);
typedef int (*SkinH_AttachEx_fn)(const char*, const char*);

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_SKIN_ENGINE_H */
