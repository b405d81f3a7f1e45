#include "platform/ui/headless/headless.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ui::headless {

namespace {
// A spin of this many passes with nothing scheduled can never end.
constexpr int kMaxIdleSpins = 20000;
// A single processing pass delivers at most this many items.
constexpr int kMaxPerPass = 100000;
// How long a loop waits in real time for an engine that is at work.
constexpr int kExternalWaitMs = 20000;
}  // namespace

Backend::Backend() : wallClock_(1700000000) {
  std::string templ = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  if (char* dir = mkdtemp(templ.data())) programDir_ = dir;
  programPath_ = programDir_ + "/korvane";
}

Backend::~Backend() {
  if (!programDir_.empty() && !std::getenv("KORVANE_KEEP_TEST_DIRS")) {
    std::error_code ec;
    std::filesystem::remove_all(programDir_, ec);
  }
}

void Backend::At(long long ms, std::function<void()> action) {
  inputs_.push_back({ms, seq_++, std::move(action)});
}

void Backend::After(long long ms, std::function<void()> action) { At(now_ + ms, std::move(action)); }

void Backend::AnswerBox(int answer, std::string expect, std::function<void()> then) {
  answers_.push_back({answer, std::move(expect), std::move(then)});
}

void Backend::DoWait(int ms) {
  now_ += ms;
  waited_ += ms;
  CheckHorizon();
}

long long Backend::NextInput() const {
  long long next = -1;
  for (const auto& in : inputs_)
    if (next < 0 || in.due < next) next = in.due;
  return next;
}

bool Backend::DeliverOne() {
  Runtime& rt = Rt();
  long long input = NextInput();
  long long scheduled = rt.NextDue();
  bool inputDue = input >= 0 && input <= now_;
  if (inputDue && (scheduled < 0 || input <= scheduled)) {
    auto it = std::min_element(inputs_.begin(), inputs_.end(), [](const Input& a, const Input& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    auto action = std::move(it->action);
    inputs_.erase(it);
    action();
    return true;
  }
  return rt.DeliverOneDue();
}

void Backend::CheckHorizon() const {
  if (now_ > horizon_)
    throw Stuck("virtual time passed the horizon of " + std::to_string(horizon_) +
                " ms: the program keeps waiting or spinning");
}

void Backend::DoProcessPendingEvents() {
  ++passes_;
  int delivered = 0;
  while (delivered < kMaxPerPass && DeliverOne()) ++delivered;
  if (delivered > 0) {
    idleSpins_ = 0;
    return;
  }
  // A pass that found nothing still takes a little time, as a spinning loop
  // does; with an engine at work that time is real, so that it can answer.
  if (Rt().ExternalSources() > 0 && Rt().WaitForPosted(1)) return;
  now_ += 1;
  CheckHorizon();
  if (NextInput() < 0 && Rt().NextDue() < 0 && Rt().ExternalSources() == 0) {
    if (++idleSpins_ > kMaxIdleSpins)
      throw Stuck("events are processed in a loop while nothing is scheduled: it would spin forever");
  } else {
    idleSpins_ = 0;
  }
}

void Backend::DoRunLoop(const std::function<bool()>& done) {
  while (!done()) {
    if (DeliverOne()) continue;
    long long input = NextInput();
    long long scheduled = Rt().NextDue();
    long long next = input < 0 ? scheduled : (scheduled < 0 ? input : std::min(input, scheduled));
    if (Rt().ExternalSources() > 0) {
      // An engine at work posts in real time: let real time pass for it
      // before the virtual clock moves on, and wait for it when nothing else
      // can happen.
      const long long gap = next < 0 ? kExternalWaitMs : std::min<long long>(next - now_, 50);
      if (gap > 0 && Rt().WaitForPosted(static_cast<int>(gap))) continue;
      if (next < 0)
        throw Stuck("an event loop waited " + std::to_string(kExternalWaitMs) + " ms for an engine that posted nothing");
    }
    if (next < 0) throw Stuck("an event loop waits while nothing is scheduled: it would wait forever");
    now_ = std::max(now_, next);
    CheckHorizon();
  }
}

int Backend::DoMessageBox(const std::string& text, const std::string& title, int style) {
  boxes_.push_back({text, title, style, now_});
  if (answers_.empty()) throw Stuck("a message box appeared with no scripted answer: " + text);
  Answer a = std::move(answers_.front());
  answers_.erase(answers_.begin());
  if (!a.expect.empty() && text.find(a.expect) == std::string::npos)
    throw Stuck("message box \"" + text + "\" appeared where \"" + a.expect + "\" was expected");
  if (a.then) a.then();
  return a.answer;
}

void Backend::DoEndProcess(int code) { throw ProgramExit{code}; }

void Backend::DoWindowChanged(Window& window, Change change) {
  if (change.prop == Prop::Opacity) opacity_history_[window.Handle()].push_back(window.Opacity());
}

int RunProgram(const std::function<void()>& program) {
  try {
    program();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

namespace {
[[noreturn]] void ThrowFatal(const std::string& message) { throw Stuck("fatal: " + message); }
void FatalHook(const std::string& message) { ThrowFatal(message); }
}  // namespace

FatalAsException::FatalAsException() { SetFatalHook(&FatalHook); }
FatalAsException::~FatalAsException() { SetFatalHook(nullptr); }

}  // namespace ui::headless
