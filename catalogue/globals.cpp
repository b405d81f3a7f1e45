/*
 * Defines the shared globals with their start values, the exit clean-up, and GlobalsScope, which
 * moves every global into a saved block on construction, leaving start values behind, and puts
 * them back on destruction.
 */
#include "catalogue/globals.h"

std::unique_ptr<TrayButtonList> gTrayButtons;
int32_t gListPage = 0;
std::string gListUrl;
std::string gCategoryLetter;
int32_t gListPageCount = 0;
std::string gSkinPath;
std::string gBookId;
std::string gBookTitle;
int32_t gQuitRequested = 0;
int32_t gChapterLoadDone = 0;
std::string gChapterListUrl;
int32_t gChapterPage = 0;
int32_t gChapterPageCount = 0;
int32_t gChapterIndex = 0;
std::string gMediaUrl;
int32_t gTaskbarCreatedMsg = 0;
win32::WNDPROC gTaskbarCreatedCallback = nullptr;
win32::WNDPROC gOldPlayerWndProc = nullptr;
std::string gSearchMatchTitle;
int32_t gTrayIconFrame = 0;

void InitTrayButtonList() { gTrayButtons = std::make_unique<TrayButtonList>(); }

// Only the tray list and the text globals are released; shrink_to_fit gives back the string
// buffers, while the integer and pointer globals keep their values.
void FreeGlobals() {
  gTrayButtons.reset();
  for (std::string* text : {&gListUrl, &gCategoryLetter, &gSkinPath, &gBookId, &gBookTitle, &gChapterListUrl,
                            &gMediaUrl, &gSearchMatchTitle}) {
    text->clear();
    text->shrink_to_fit();
  }
}

// One field per global; the constructor's brace list fills them in declaration order, so a new
// global needs its field, its Take at that same position, and its line in the destructor.
struct GlobalsScope::Saved {
  std::unique_ptr<TrayButtonList> trayButtons;
  int32_t listPage, listPageCount, quitRequested, chapterLoadDone, chapterPage, chapterPageCount, chapterIndex,
      taskbarCreatedMsg, trayIconFrame;
  std::string listUrl, categoryLetter, skinPath, bookId, bookTitle, chapterListUrl, mediaUrl, searchMatchTitle;
  win32::WNDPROC taskbarCreatedCallback, oldPlayerWndProc;
};

namespace {
// Returns the old value and leaves a value-initialised one behind: zero for the integers and
// pointers, empty for the strings and the list pointer.
template <class T>
T Take(T& value) {
  T old = std::move(value);
  value = T{};
  return old;
}
}  // namespace

GlobalsScope::GlobalsScope()
    : saved_(new Saved{Take(gTrayButtons), Take(gListPage), Take(gListPageCount), Take(gQuitRequested),
                       Take(gChapterLoadDone), Take(gChapterPage), Take(gChapterPageCount), Take(gChapterIndex),
                       Take(gTaskbarCreatedMsg), Take(gTrayIconFrame), Take(gListUrl), Take(gCategoryLetter),
                       Take(gSkinPath), Take(gBookId), Take(gBookTitle), Take(gChapterListUrl), Take(gMediaUrl),
                       Take(gSearchMatchTitle), Take(gTaskbarCreatedCallback), Take(gOldPlayerWndProc)}) {}

// Restores by move or copy, so any values set while the scope lived are overwritten.
GlobalsScope::~GlobalsScope() {
  Saved& s = *saved_;
  gTrayButtons = std::move(s.trayButtons);
  gListPage = s.listPage;
  gListPageCount = s.listPageCount;
  gQuitRequested = s.quitRequested;
  gChapterLoadDone = s.chapterLoadDone;
  gChapterPage = s.chapterPage;
  gChapterPageCount = s.chapterPageCount;
  gChapterIndex = s.chapterIndex;
  gTaskbarCreatedMsg = s.taskbarCreatedMsg;
  gTrayIconFrame = s.trayIconFrame;
  gListUrl = std::move(s.listUrl);
  gCategoryLetter = std::move(s.categoryLetter);
  gSkinPath = std::move(s.skinPath);
  gBookId = std::move(s.bookId);
  gBookTitle = std::move(s.bookTitle);
  gChapterListUrl = std::move(s.chapterListUrl);
  gMediaUrl = std::move(s.mediaUrl);
  gSearchMatchTitle = std::move(s.searchMatchTitle);
  gTaskbarCreatedCallback = s.taskbarCreatedCallback;
  gOldPlayerWndProc = s.oldPlayerWndProc;
}
