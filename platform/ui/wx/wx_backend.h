// The form run time on wxWidgets (GTK): every window of the model is a real
// frame and every control a real widget at the form's pixel place. Model
// changes are mirrored into the widgets, and a user's actions on the widgets
// come back through the model's User* trigger methods. Grid and list view
// changes are applied in batches shortly after they happen, so that a handler
// filling a thousand rows does not repaint a thousand times. A skin's colours
// (Runtime::SetTheme) go to every window, and to every window made later.
//
// This header keeps the toolkit out of its users: the program's own targets
// are compiled with a GBK execution character set, which the toolkit's
// headers must never see.
#pragma once

#include <memory>

#include "platform/ui/runtime.h"

class wxFrame;
class wxTaskBarIcon;
class wxWindow;

namespace ui {

// Starts the toolkit for this process: the application object, the picture
// decoders, log messages and failed toolkit assertions to stderr instead of
// dialogs. False (with a message on stderr) when no display can be opened.
bool StartToolkit(int& argc, char** argv);
// Ends what StartToolkit began, freeing the toolkit's own objects (picture
// decoders, its modules). For a process that ends through its exit routines
// with no window left; the program itself ends without it.
void StopToolkit();

// Toolkit assertions that failed since the start (each is also printed).
int ToolkitAssertionCount();

class WxBackend final : public Backend {
 public:
  WxBackend();
  ~WxBackend() override;
  WxBackend(const WxBackend&) = delete;
  WxBackend& operator=(const WxBackend&) = delete;

  // The frame of an existing window and the widget of a control (null for a
  // window that is gone and for controls without a widget: timers, balloon
  // tips). A media player's widget is its transport bar.
  wxFrame* FrameOf(const Window& window) const;
  wxWindow* WidgetOf(const Control& control) const;
  // The tray icon a window shows (null when it shows none).
  wxTaskBarIcon* TrayOf(const Window& window) const;
  // Applies the grid and list view changes still waiting for their batch.
  void FlushNow();

  long long DoNowMs() override;
  void DoWait(int ms) override;
  void DoProcessPendingEvents() override;
  void DoRunLoop(const std::function<bool()>& done) override;
  void DoScheduleChanged() override;
  void DoWake() override;
  int DoMessageBox(const std::string& text, const std::string& title, int style) override;

  void DoWindowCreated(Window& window) override;
  void DoWindowShown(Window& window) override;
  void DoWindowDestroyed(Window& window) override;
  void DoWindowChanged(Window& window, Change change) override;
  void DoControlChanged(Control& control, Change change) override;
  void DoTrayChanged(Window& window, const TrayIcon& icon) override;
  bool DoTrayAvailable() override;
  void DoShowBalloon(BalloonTip& tip, int x, int y, const std::string& text) override;
  void DoThemeChanged(const Theme& theme) override;

  Size DoScreenSize() override;
  std::string DoProgramPath() override;
  bool DoCanSetOpacity() override;
  [[noreturn]] void DoEndProcess(int code) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
