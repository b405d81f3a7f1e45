// The program-wide state that the handlers of both windows share. Plain
// variables on the one UI thread; texts are GBK byte strings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/types.h"
#include "tray/tray_buttons.h"

extern std::unique_ptr<TrayButtonList> gTrayButtons;
extern int32_t gListPage;
extern std::string gListUrl;
extern std::string gCategoryLetter;
extern int32_t gListPageCount;
extern std::string gSkinPath;
extern std::string gBookId;
extern std::string gBookTitle;
extern int32_t gQuitRequested;
extern int32_t gChapterLoadDone;
extern std::string gChapterListUrl;
extern int32_t gChapterPage;
extern int32_t gChapterPageCount;
extern int32_t gChapterIndex;
extern std::string gMediaUrl;
extern int32_t gTaskbarCreatedMsg;
extern win32::WNDPROC gTaskbarCreatedCallback;
extern win32::WNDPROC gOldPlayerWndProc;
extern std::string gSearchMatchTitle;
extern int32_t gTrayIconFrame;

// Sets gTrayButtons to a new, empty list.
void InitTrayButtonList();
// The exit clean-up: releases the globals that hold texts and lists.
void FreeGlobals();

// Puts every global to its start value (zero, false, empty) for the scope's
// lifetime and restores the values it found afterwards; tests use it so that
// they stay independent of each other.
class GlobalsScope {
 public:
  GlobalsScope();
  ~GlobalsScope();
  GlobalsScope(const GlobalsScope&) = delete;
  GlobalsScope& operator=(const GlobalsScope&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};
