// The form run time: loads windows from their descriptions, dispatches events
// to handlers by name, runs timers, delayed calls, the message loop and modal
// loops, processes pending events (re-entrantly), shows message boxes, keeps
// the tray icons and ends the program. A Backend makes it real (wx) or
// virtual (headless tests); the run time itself is the same for both.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/form.h"
#include "platform/ui/model.h"

namespace ui {

using Handler = std::function<int(int)>;

// A handler for a routine that takes no argument and answers nothing.
template <void (*Routine)()>
int Call(int) {
  Routine();
  return 0;
}

// Handler routines by name. Forms name them; the program binds them.
class HandlerTable {
 public:
  void Bind(const std::string& name, Handler handler);
  bool Has(const std::string& name) const;
  const Handler& Get(const std::string& name) const;  // missing: aborts

 private:
  std::map<std::string, Handler> handlers_;
};

// Message-box styles and answers, with the Windows numbers.
enum : int {
  kMbOk = 0x0,
  kMbYesNo = 0x4,
  kMbIconInformation = 0x40,
  kIdOk = 1,
  kIdCancel = 2,
  kIdYes = 6,
  kIdNo = 7,
};

struct Size {
  int width;
  int height;
};

// Colours a skin gives the program's windows, as 0xRRGGBB.
struct Theme {
  std::string name;  // empty: no skin, the toolkit's own colours
  uint32_t window = 0;
  uint32_t text = 0;
  uint32_t button = 0;
  uint32_t buttonText = 0;
  uint32_t edit = 0;
  uint32_t editText = 0;
  uint32_t header = 0;
  uint32_t selection = 0;
};

struct TrayIcon {
  bool shown = false;
  std::string icon;  // icon file bytes
  std::string tip;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Monotonic milliseconds on the backend's clock.
  virtual long long DoNowMs() = 0;
  // Blocks for `ms` without delivering any event.
  virtual void DoWait(int ms) = 0;
  // Delivers what is pending now (the backend's own input and Runtime::DeliverDue).
  virtual void DoProcessPendingEvents() = 0;
  // Runs events until `done` is true (the message loop, modal loops).
  virtual void DoRunLoop(const std::function<bool()>& done) = 0;
  // The earliest due time of timers and delayed calls changed.
  virtual void DoScheduleChanged() {}
  // Something was posted from another thread (Runtime::Post): wake the UI
  // thread so that it runs it. Called on the posting thread.
  virtual void DoWake() {}
  virtual int DoMessageBox(const std::string& text, const std::string& title, int style) = 0;

  virtual void DoWindowCreated(Window&) {}
  virtual void DoWindowShown(Window&) {}  // after its created event
  virtual void DoWindowDestroyed(Window&) {}
  virtual void DoWindowChanged(Window&, Change) {}
  virtual void DoControlChanged(Control&, Change) {}
  virtual void DoTrayChanged(Window&, const TrayIcon&) {}
  virtual void DoShowBalloon(BalloonTip&, int /*x*/, int /*y*/, const std::string& /*text*/) {}
  virtual void DoThemeChanged(const Theme&) {}
  // Whether the desktop shows tray icons at all.
  virtual bool DoTrayAvailable() { return true; }

  virtual Size DoScreenSize() = 0;
  virtual std::string DoProgramPath() = 0;
  virtual std::time_t DoWallClock() { return std::time(nullptr); }
  virtual bool DoCanSetOpacity() { return true; }
  // Ends the process (or, in tests, the program run) after the exit routines ran.
  [[noreturn]] virtual void DoEndProcess(int code) = 0;
};

using ControlFactory = std::function<std::unique_ptr<Control>(Window&, const ControlDesc&)>;

class Runtime {
 public:
  Runtime(Backend& backend, HandlerTable& handlers);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Backend& GetBackend() const { return backend_; }
  HandlerTable& Handlers() const { return handlers_; }
  // Lets another layer supply a control kind (the media player control).
  void SetControlFactory(Kind kind, ControlFactory factory);

  // --- windows
  // Loads a window (not modal): created, its created event run, then shown.
  Window& Load(const FormDesc& form);
  // Loads a modal window and returns when it has been destroyed.
  void LoadModal(const FormDesc& form);
  // The existing window loaded from `formName`, or null.
  Window* Find(const std::string& formName) const;
  bool Exists(const std::string& formName) const { return Find(formName) != nullptr; }
  Window* FindByHandle(int handle) const;
  // Whether a window accepts a user's input now: not while a modal window
  // loaded after it is open (its close box stays usable).
  bool AcceptsInput(const Window& window) const;
  std::vector<Window*> Windows() const;
  // A destroyed window's object is released when the run time is next
  // entered from outside (a handler, a delayed or posted call, a load) with
  // none of these running. Code that keeps a window beyond that (a backend
  // whose widgets still refer to it, a test looking at a closed window) pins
  // it; the pin must be taken while the window's object is still held.
  void Pin(Window& window) { ++window.pins_; }
  void Unpin(Window& window) { --window.pins_; }
  // Window objects held, destroyed ones not yet released included.
  size_t WindowObjects() const { return windows_.size(); }

  // --- loops and time
  void RunMessageLoop();  // until QuitMessageLoop or the end of the program
  void QuitMessageLoop();
  void ProcessPendingEvents();
  void Wait(int ms);
  long long NowMs() const { return backend_.DoNowMs(); }
  void CallLater(int ms, std::function<void()> routine);
  // Delivers the earliest timer tick or delayed call that is due now;
  // false when none is. Backends call it from their loops.
  bool DeliverOneDue();
  // The earliest due time of timers and delayed calls, -1 when none.
  long long NextDue() const;
  int LoopDepth() const { return loopDepth_; }

  // --- work from other threads (a media engine's events)
  // Queues `routine` to run on the UI thread; callable from any thread.
  void Post(std::function<void()> routine);
  // Runs one posted routine; false when none is queued. UI thread only.
  bool DeliverPosted();
  // Blocks up to `ms` real milliseconds until something is posted.
  bool WaitForPosted(int ms);
  // A source that will post later (an engine playing) keeps loops waiting
  // for it in real time rather than declaring them idle.
  void AddExternalSource() { ++externalSources_; }
  void RemoveExternalSource() { --externalSources_; }
  int ExternalSources() const { return externalSources_; }

  // --- services
  int MessageBox(const std::string& text, const std::string& title, int style);
  void TrayPut(Window& window, const std::string& icon, const std::string& tip);
  void TrayRemove(Window& window);
  TrayIcon Tray(const Window& window) const;
  bool TrayAvailable() const { return backend_.DoTrayAvailable(); }
  // The skin's colours for every window, present and future.
  void SetTheme(const Theme& theme);
  const Theme& GetTheme() const { return theme_; }
  Size ScreenSize() const { return backend_.DoScreenSize(); }
  std::string ProgramPath() const { return backend_.DoProgramPath(); }
  std::string ProgramDir() const;
  std::string ProgramName() const;
  std::time_t WallClock() const { return backend_.DoWallClock(); }
  bool CanSetOpacity() const { return backend_.DoCanSetOpacity(); }
  void Seed(unsigned seed);
  int Random(int low, int high);  // inclusive
  void RegisterExitRoutine(void (*routine)());
  // Runs the exit routines once, then ends the process with `code`.
  [[noreturn]] void EndProcess(int code);
  int ExitRoutineRuns() const { return exitRuns_; }

  // --- used by the model
  int Dispatch(Window& window, const std::vector<Binding>& bindings, Event event, int arg);
  void TimerChanged(Timer& timer);

 private:
  void Destroyed(Window& window);
  friend class Window;

  // Marks the run time busy while it lives: handlers, delayed and posted
  // calls and loads. The first one entered releases destroyed windows.
  class Busy {
   public:
    explicit Busy(Runtime& rt);
    ~Busy() { --rt_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Runtime& rt_;
  };
  void ReleaseDestroyed();

  struct Delayed {
    long long due;
    long long seq;
    std::function<void()> routine;
  };

  Backend& backend_;
  HandlerTable& handlers_;
  std::map<Kind, ControlFactory> factories_;
  std::vector<std::unique_ptr<Window>> windows_;
  int busy_ = 0;
  bool releasing_ = false;
  std::vector<Window*> modalStack_;
  std::vector<Delayed> delayed_;
  long long seq_ = 0;
  int loopDepth_ = 0;
  bool quitLoop_ = false;
  unsigned random_ = 1;
  std::vector<void (*)()> exitRoutines_;
  int exitRuns_ = 0;
  std::map<int, TrayIcon> tray_;
  Theme theme_;
  std::mutex postedMutex_;
  std::condition_variable postedCv_;
  std::deque<std::function<void()>> posted_;
  int externalSources_ = 0;
};

// The run time the program's handlers use.
Runtime& Rt();
bool HasRuntime();

// Installs a run time for the program for the lifetime of the scope and puts
// the previous one back afterwards.
class RuntimeScope {
 public:
  RuntimeScope(Backend& backend, HandlerTable& handlers);
  ~RuntimeScope();
  Runtime& Get() { return *runtime_; }

 private:
  std::unique_ptr<Runtime> runtime_;
  Runtime* previous_;
};

// Aborts the program with a message: a form or handler name that does not
// exist is a programming error. Headless tests turn it into a test failure.
[[noreturn]] void Fatal(const std::string& message);
void SetFatalHook(void (*hook)(const std::string&));

}  // namespace ui
