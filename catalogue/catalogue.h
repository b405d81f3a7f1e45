// The catalogue window: start-up and exit, the main window's handlers, the
// listening record, site access, category list pages and list paging.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/runtime.h"

// Start-up and exit
[[noreturn]] void StartProgram();
void CatalogueModule_Init();

// The two windows
ui::Window& MainWnd();  // the main window; it exists while handlers run
ui::Window* PlayerWnd();  // the player window, null when there is none

// Main window handlers
void MainWindow_Created();
[[noreturn]] void MainWindow_CloseQuery();
void ResumeCheckbox_Clicked();
void Banner_MouseDown();

// Work that must stop when the main window closes (a chapter-page load, a
// playlist build) marks itself with this guard, so that a close request
// arriving inside its pending-events step does not wait on it forever.
class QuitSensitiveWork {
 public:
  QuitSensitiveWork();
  ~QuitSensitiveWork();
  QuitSensitiveWork(const QuitSensitiveWork&) = delete;
  QuitSensitiveWork& operator=(const QuitSensitiveWork&) = delete;
  static bool Running();
};

// Category list pages
void SetupGridHeader(ui::Window& window, ui::Grid& grid, const std::vector<std::string>& titles,
                     const std::vector<int>& widths, const std::vector<int>& kinds);
void SetupBookGridHeader();  // the book-grid header on the main window's grid
void LoadListPage();
void AnimateStatusText();
// The next of the five status frames for `caption`, or `caption` unchanged.
std::string NextStatusFrame(const std::string& caption);
void ApplyPagingButtonRule(int page, int count, ui::Control& previous, ui::Control& next);
std::string MainPageCounterText(int count, int page);

// Categories
struct Category {
  const char* name;
  const char* letter;
};
const std::vector<Category>& CategoryTable();
void LoadCategory();
void CategoryCombo_Changed();
int CategoryIndexOf(const std::string& name);

// List paging
void FirstListPage();
void PreviousListPage();
void NextListPage();
void LastListPage();
void GoToListPage();

// Binds every catalogue handler routine by the names the forms use.
void BindCatalogueHandlers(ui::HandlerTable& table);

// Opening a book
void OpenSelectedBook();

// Resume of the last book
void RestoreLastBook();
void ResumeTimer_Tick();
void OpenSavedBookCallback();
void OpenSavedBook();
// Whether a list-page load is running (suspended in its pending-events step).
bool ListLoadRunning();

// Search
void SearchBooks();
std::string EscapeSearchKey(const std::string& key);
