// The headless backend of the form run time, for tests: no display, a virtual
// clock (waits and timer intervals cost no real time), user actions scripted at
// virtual times, message boxes answered from a script. A loop or a wait that
// could only go on forever fails the test with a clear message instead of
// hanging, and a message box with no scripted answer fails it too.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/runtime.h"

namespace ui::headless {

// Thrown where the program would end the process.
struct ProgramExit {
  int code;
};

// Thrown where the program would hang, or met a box nobody scripted.
class Stuck : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Backend final : public ui::Backend {
 public:
  Backend();
  ~Backend() override;

  // --- scripting a user
  // Runs `action` at virtual time `ms` (absolute) or `ms` from now, in time
  // order with timers and delayed calls, whenever events are processed.
  void At(long long ms, std::function<void()> action);
  void After(long long ms, std::function<void()> action);
  // The answer to the next message box, in order. With `expect` set, the
  // box's text must contain it. `then` runs while the box is up, before it
  // returns.
  void AnswerBox(int answer, std::string expect = {}, std::function<void()> then = {});
  size_t UnusedAnswers() const { return answers_.size(); }

  struct Box {
    std::string text;
    std::string title;
    int style;
    long long at;
  };
  const std::vector<Box>& Boxes() const { return boxes_; }

  // --- the machine
  long long Now() const { return now_; }
  long long WaitedMs() const { return waited_; }
  void SetHorizonMs(long long ms) { horizon_ = ms; }
  void SetScreenSize(Size size) { screen_ = size; }
  void SetWallClock(std::time_t t) { wallClock_ = t; }
  void SetProgramPath(const std::string& path) { programPath_ = path; }
  // A fresh directory holding the program (removed with the backend).
  const std::string& ProgramDirectory() const { return programDir_; }
  void SetOpacitySupported(bool supported) { opacity_ = supported; }
  void SetTrayAvailable(bool available) { tray_ = available; }
  // Every opacity a window was given, in order.
  const std::vector<int>& OpacityHistory(int handle) { return opacity_history_[handle]; }
  // How many times events were processed: each idle pass costs 1 ms.
  long long PendingPasses() const { return passes_; }

  // ui::Backend
  long long DoNowMs() override { return now_; }
  void DoWait(int ms) override;
  void DoProcessPendingEvents() override;
  void DoRunLoop(const std::function<bool()>& done) override;
  int DoMessageBox(const std::string& text, const std::string& title, int style) override;
  Size DoScreenSize() override { return screen_; }
  std::string DoProgramPath() override { return programPath_; }
  std::time_t DoWallClock() override { return wallClock_; }
  bool DoCanSetOpacity() override { return opacity_; }
  bool DoTrayAvailable() override { return tray_; }
  [[noreturn]] void DoEndProcess(int code) override;
  void DoWindowChanged(Window& window, Change change) override;

 private:
  struct Input {
    long long due;
    long long seq;
    std::function<void()> action;
  };
  bool DeliverOne();
  long long NextInput() const;
  void CheckHorizon() const;

  long long now_ = 0;
  long long waited_ = 0;
  long long horizon_ = 3600 * 1000;
  long long seq_ = 0;
  long long passes_ = 0;
  int idleSpins_ = 0;
  std::vector<Input> inputs_;
  struct Answer {
    int answer;
    std::string expect;
    std::function<void()> then;
  };
  std::vector<Answer> answers_;
  std::vector<Box> boxes_;
  Size screen_{1280, 1024};
  std::time_t wallClock_;
  std::string programDir_;
  std::string programPath_;
  bool opacity_ = true;
  bool tray_ = true;
  std::map<int, std::vector<int>> opacity_history_;
};

// Runs `program` (for instance the program's entry) until it ends the
// process; returns the exit code. Returns -1 when `program` simply returned.
int RunProgram(const std::function<void()>& program);

// Turns the run time's fatal errors into Stuck exceptions for the test's
// lifetime.
class FatalAsException {
 public:
  FatalAsException();
  ~FatalAsException();
};

}  // namespace ui::headless
