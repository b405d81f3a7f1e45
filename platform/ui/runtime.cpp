/*
 * Implements the run time that owns windows, loads them from form descriptions and schedules work.
 * Loading checks every named handler, builds controls through registered factories or built-in
 * kinds, starts timers and fires the created event. DeliverOneDue, called from the backend's
 * loops, delivers posted routines, delayed calls and timer ticks one at a time, and handlers run
 * through Dispatch. Destroyed windows stay in the list, pinned while a handler uses them, until
 * ReleaseDestroyed frees them as the outermost Busy scope begins. RuntimeScope sets a process-wide
 * pointer that Rt returns.
 */
#include "platform/ui/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

// RuntimeScope sets and restores this; nested scopes stack through each scope's saved previous
// value.
Runtime* gRuntime = nullptr;
// Handles are unique for the whole process, across run times, so that state
// kept per handle elsewhere never passes to a later window.
int gNextHandle = 0x10010;
// When set, Fatal calls it first. A hook that throws keeps the process alive; one that returns
// still ends in abort.
void (*gFatalHook)(const std::string&) = nullptr;

// Keeps the loop depth right on every way out, exceptions included (the
// headless backend ends a program run by unwinding).
struct DepthGuard {
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  int& depth_;
};

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::ShapeBox: return "shape box";
    case Kind::GroupBox: return "group box";
    case Kind::Label: return "label";
    case Kind::Button: return "button";
    case Kind::CheckBox: return "checkbox";
    case Kind::ComboBox: return "combo box";
    case Kind::EditBox: return "edit box";
    case Kind::PictureBox: return "picture box";
    case Kind::Grid: return "grid";
    case Kind::ListView: return "list view";
    case Kind::Timer: return "timer";
    case Kind::BalloonTip: return "balloon tip";
    case Kind::HtmlView: return "HTML view";
    case Kind::MediaPlayer: return "media player";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer.
  return "?";
}

const char* EventName(Event event) {
  switch (event) {
    case Event::Created: return "created";
    case Event::CloseQuery: return "may close";
    case Event::Destroying: return "about to be destroyed";
    case Event::SizeChanged: return "size changed";
    case Event::TrayEvent: return "tray event";
    case Event::Clicked: return "clicked";
    case Event::SelectionChanged: return "selection changed";
    case Event::DoubleClick: return "double-click";
    case Event::Tick: return "tick";
    case Event::MouseDown: return "mouse down";
    case Event::PlayStateChanged: return "play state changed";
    case Event::BalloonEvent: return "balloon event";
    case Event::HtmlEvent: return "HTML event";
  }
  return "?";
}

// A linear search where the first control with the name wins; a missing name is fatal.
const ControlDesc& FormDesc::Control(const std::string& controlName) const {
  for (const auto& c : controls)
    if (c.name == controlName) return c;
  Fatal("form " + name + " has no control " + controlName);
}

void SetFatalHook(void (*hook)(const std::string&)) { gFatalHook = hook; }

void Fatal(const std::string& message) {
  if (gFatalHook) gFatalHook(message);  // may throw
  std::fprintf(stderr, "fatal: %s\n", message.c_str());
  std::abort();
}

// ---------------------------------------------------------------- HandlerTable

void HandlerTable::Bind(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

bool HandlerTable::Has(const std::string& name) const { return handlers_.count(name) != 0; }

const Handler& HandlerTable::Get(const std::string& name) const {
  auto it = handlers_.find(name);
  // An unknown name is fatal rather than yielding an empty handler.
  if (it == handlers_.end()) Fatal("no handler routine named " + name);
  return it->second;
}

// ---------------------------------------------------------------- Runtime

Runtime::Runtime(Backend& backend, HandlerTable& handlers) : backend_(backend), handlers_(handlers) {}

Runtime::~Runtime() {
  // Controls (and the engines they hold) go before the queue that engine
  // threads post into.
  windows_.clear();
}

// The factory replaces built-in construction for its kind on later loads; registering the same
// kind again overwrites it.
void Runtime::SetControlFactory(Kind kind, ControlFactory factory) { factories_[kind] = std::move(factory); }

Runtime::Busy::Busy(Runtime& rt) : rt_(rt) {
  // Nothing of the run time is on the stack now: no handler can still refer
  // to a destroyed window.
  if (rt_.busy_ == 0) rt_.ReleaseDestroyed();
  ++rt_.busy_;
}

void Runtime::ReleaseDestroyed() {
  // Guards against re-entry: a control's destructor may open a Busy scope, which would otherwise
  // start a second release over a half-cleared list.
  if (releasing_) return;
  releasing_ = true;
  std::vector<std::unique_ptr<Window>> gone;
  // Pinned windows, whose handlers are still on the stack, survive until a later release.
  for (auto& w : windows_)
    if (!w->Exists() && w->pins_ == 0) gone.push_back(std::move(w));
  // Moved-out entries are null, and this pass removes them while keeping the load order that
  // AcceptsInput relies on.
  windows_.erase(std::remove(windows_.begin(), windows_.end(), nullptr), windows_.end());
  gone.clear();  // controls may call back into the run time as they go
  releasing_ = false;
}

Window& Runtime::Load(const FormDesc& form) {
  // A window destroyed by its own created event is still returned whole.
  Busy busy(*this);
  // Every handler the form names must exist before anything runs.
  auto check = [&](const std::vector<Binding>& bindings) {
    // Get calls Fatal for a missing name, so a bad form fails before any window or control exists.
    for (const auto& b : bindings) handlers_.Get(b.handler);
  };
  check(form.events);
  for (const auto& c : form.controls) check(c.events);

  // Every window loads as non-modal; LoadModal marks it modal afterwards.
  bool modal = false;
  windows_.push_back(std::make_unique<Window>(*this, form, gNextHandle, modal));
  // Handles step by 0x10: the first window gets 0x10010, the next 0x10020.
  gNextHandle += 0x10;
  Window& w = *windows_.back();
  for (const auto& desc : form.controls) {
    std::unique_ptr<Control> control;
    auto factory = factories_.find(desc.kind);
    if (factory != factories_.end()) {
      control = factory->second(w, desc);
    } else {
      switch (desc.kind) {
        case Kind::CheckBox: control = std::make_unique<CheckBox>(w, desc); break;
        case Kind::ComboBox: control = std::make_unique<ComboBox>(w, desc); break;
        case Kind::Timer: control = std::make_unique<Timer>(w, desc); break;
        case Kind::Grid: control = std::make_unique<Grid>(w, desc); break;
        case Kind::ListView: control = std::make_unique<ListView>(w, desc); break;
        case Kind::BalloonTip: control = std::make_unique<BalloonTip>(w, desc); break;
        // Kinds with neither a factory nor a class of their own, such as buttons and labels,
        // become plain Control objects.
        default: control = std::make_unique<Control>(w, desc); break;
      }
    }
    w.controls_.push_back(std::move(control));
  }
  // Timers start only after every control exists. Loading at 1000 ms with interval 250 puts the
  // first tick at 1250.
  for (const auto& c : w.controls_)
    if (auto* timer = dynamic_cast<Timer*>(c.get()); timer && timer->Interval() > 0) TimerChanged(*timer);
  // The backend learns of the window before the created handler runs, so that handler's changes
  // can be mirrored.
  backend_.DoWindowCreated(w);
  w.Fire(Event::Created);
  // A window destroyed by its created handler is never shown.
  if (w.Exists()) backend_.DoWindowShown(w);
  return w;
}

void Runtime::LoadModal(const FormDesc& form) {
  Busy busy(*this);
  Window& w = Load(form);
  w.modal_ = true;
  // A window destroyed while loading returns at once, with no loop.
  if (!w.Exists()) return;
  modalStack_.push_back(&w);
  struct Pop {
    std::vector<Window*>& stack;
    Window* w;
    // Erasing by pointer rather than popping the back stays right when modal windows close out of
    // order. It also runs when the loop unwinds by exception.
    ~Pop() { stack.erase(std::remove(stack.begin(), stack.end(), w), stack.end()); }
  } pop{modalStack_, &w};
  DepthGuard depth(loopDepth_);
  // Blocks in the backend's loop until the window no longer exists; a modal load from inside it
  // nests another loop.
  backend_.DoRunLoop([&w] { return !w.Exists(); });
}

Window* Runtime::Find(const std::string& formName) const {
  for (const auto& w : windows_)
    if (w->Exists() && w->Name() == formName) return w.get();
  return nullptr;
}

Window* Runtime::FindByHandle(int handle) const {
  for (const auto& w : windows_)
    if (w->Exists() && w->Handle() == handle) return w.get();
  return nullptr;
}

bool Runtime::AcceptsInput(const Window& window) const {
  if (!window.Exists()) return false;
  if (modalStack_.empty()) return true;
  // Only the top modal window and the windows loaded after it take input.
  const Window* top = modalStack_.back();
  for (const auto& w : windows_) {
    if (w.get() == top) return true;   // reached the modal one first: window is older
    // Reaching the asked window first means it is older than the top modal window, so it is
    // blocked.
    if (w.get() == &window) return false;
  }
  return true;
}

std::vector<Window*> Runtime::Windows() const {
  std::vector<Window*> out;
  for (const auto& w : windows_)
    if (w->Exists()) out.push_back(w.get());
  return out;
}

void Runtime::Destroyed(Window& window) {
  for (const auto& c : window.Controls()) {
    // Clearing due_ takes the timer off the schedule.
    if (auto* timer = dynamic_cast<Timer*>(c.get())) timer->due_ = -1;
    c->OnWindowDestroyed();
  }
  if (tray_.count(window.Handle())) {
    tray_.erase(window.Handle());
    // An empty TrayIcon tells the backend to take the icon down.
    backend_.DoTrayChanged(window, TrayIcon{});
  }
  backend_.DoWindowDestroyed(window);
  backend_.DoScheduleChanged();
}

void Runtime::RunMessageLoop() {
  // Reset on entry, so an earlier QuitMessageLoop does not end this loop at once.
  quitLoop_ = false;
  DepthGuard depth(loopDepth_);
  backend_.DoRunLoop([this] { return quitLoop_; });
}

void Runtime::QuitMessageLoop() { quitLoop_ = true; }

void Runtime::ProcessPendingEvents() {
  DepthGuard depth(loopDepth_);
  backend_.DoProcessPendingEvents();
}

void Runtime::Wait(int ms) {
  if (ms > 0) backend_.DoWait(ms);
}

void Runtime::CallLater(int ms, std::function<void()> routine) {
  // A negative delay counts as 0; seq keeps calls with the same due time in the order they were
  // made.
  delayed_.push_back({NowMs() + std::max(0, ms), seq_++, std::move(routine)});
  backend_.DoScheduleChanged();
}

void Runtime::Post(std::function<void()> routine) {
  {
    // Post may run on another thread, so the queue is touched only under the lock.
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(routine));
  }
  postedCv_.notify_all();
  backend_.DoWake();
}

bool Runtime::DeliverPosted() {
  std::function<void()> routine;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    if (posted_.empty()) return false;
    // The routine is taken out under the lock but runs after it is released, so it may Post again
    // without deadlock.
    routine = std::move(posted_.front());
    posted_.pop_front();
  }
  Busy busy(*this);
  routine();
  return true;
}

bool Runtime::WaitForPosted(int ms) {
  std::unique_lock<std::mutex> lock(postedMutex_);
  // True as soon as something is queued, false after ms with the queue still empty; the predicate
  // also covers spurious wakeups.
  return postedCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !posted_.empty(); });
}

void Runtime::TimerChanged(Timer& timer) {
  // Interval 0, or a window that is gone, takes the timer off the schedule (-1); otherwise the
  // next tick is counted from now.
  timer.due_ = (timer.interval_ > 0 && timer.Owner().Exists()) ? NowMs() + timer.interval_ : -1;
  backend_.DoScheduleChanged();
}

long long Runtime::NextDue() const {
  long long next = -1;
  auto consider = [&next](long long due) {
    // -1 means "nothing", both for an item and for the result.
    if (due >= 0 && (next < 0 || due < next)) next = due;
  };
  for (const auto& d : delayed_) consider(d.due);
  for (const auto& w : windows_) {
    if (!w->Exists()) continue;
    for (const auto& c : w->Controls())
      if (auto* t = dynamic_cast<Timer*>(c.get())) consider(t->due_);
  }
  return next;
}

bool Runtime::DeliverOneDue() {
  // Posted routines come before anything due, whatever the times.
  if (DeliverPosted()) return true;
  const long long now = NowMs();
  // The earliest due item wins; delayed calls before timers at the same time.
  int delayedIndex = -1;
  for (size_t i = 0; i < delayed_.size(); ++i) {
    const auto& d = delayed_[i];
    if (d.due > now) continue;
    if (delayedIndex < 0 || d.due < delayed_[delayedIndex].due ||
        (d.due == delayed_[delayedIndex].due && d.seq < delayed_[delayedIndex].seq))
      delayedIndex = static_cast<int>(i);
  }
  Timer* timer = nullptr;
  for (const auto& w : windows_) {
    if (!w->Exists()) continue;
    for (const auto& c : w->Controls()) {
      auto* t = dynamic_cast<Timer*>(c.get());
      if (t && t->due_ >= 0 && t->due_ <= now && (!timer || t->due_ < timer->due_)) timer = t;
    }
  }
  // A delayed call wins a tie with a timer due at the same time.
  if (delayedIndex >= 0 && (!timer || delayed_[delayedIndex].due <= timer->due_)) {
    // The routine is moved out and erased before it runs, so it can call CallLater without the
    // index going stale.
    auto routine = std::move(delayed_[delayedIndex].routine);
    delayed_.erase(delayed_.begin() + delayedIndex);
    backend_.DoScheduleChanged();
    Busy busy(*this);
    routine();
    return true;
  }
  if (timer) {
    // Like a system timer: ticks that fell due while the program was busy
    // collapse into one.
    timer->due_ = now + timer->interval_;
    backend_.DoScheduleChanged();
    timer->Owner().GetRuntime().Dispatch(timer->Owner(), timer->Desc().events, Event::Tick, 0);
    return true;
  }
  return false;
}

int Runtime::Dispatch(Window& window, const std::vector<Binding>& bindings, Event event, int arg) {
  // The window's object outlives the handler even when the handler is the
  // first thing to enter the run time after its window was destroyed.
  struct Keep {
    Window& w;
    ~Keep() { --w.pins_; }
  } keep{window};
  // The pin comes before Busy, so a release started by this Busy cannot free the window being
  // dispatched to.
  ++window.pins_;
  Busy busy(*this);
  for (const auto& b : bindings)
    if (b.event == event) return handlers_.Get(b.handler)(arg);
  // An unbound close query lets the window close.
  return event == Event::CloseQuery ? 1 : 0;
}

int Runtime::MessageBox(const std::string& text, const std::string& title, int style) {
  return backend_.DoMessageBox(text, title, style);
}

void Runtime::TrayPut(Window& window, const std::string& icon, const std::string& tip) {
  if (!window.Exists()) return;
  // The first call creates the entry; a later call only updates the icon and tip.
  TrayIcon& t = tray_[window.Handle()];
  t.shown = true;
  t.icon = icon;
  t.tip = tip;
  backend_.DoTrayChanged(window, t);
}

void Runtime::TrayRemove(Window& window) {
  auto it = tray_.find(window.Handle());
  // Removing the icon of a window without one does nothing.
  if (it == tray_.end()) return;
  tray_.erase(it);
  backend_.DoTrayChanged(window, TrayIcon{});
}

void Runtime::SetTheme(const Theme& theme) {
  theme_ = theme;
  backend_.DoThemeChanged(theme_);
}

TrayIcon Runtime::Tray(const Window& window) const {
  auto it = tray_.find(window.Handle());
  return it == tray_.end() ? TrayIcon{} : it->second;
}

std::string Runtime::ProgramDir() const {
  std::string path = ProgramPath();
  auto slash = path.find_last_of('/');
  // Splits at the last '/': "/opt/app/prog" gives "/opt/app", and a bare "prog" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Runtime::ProgramName() const {
  std::string path = ProgramPath();
  auto slash = path.find_last_of('/');
  // "/opt/app/prog" gives "prog"; a path with no slash comes back whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Runtime::Seed(unsigned seed) { random_ = seed; }

int Runtime::Random(int low, int high) {
  // Reversed bounds are swapped, so Random(6, 1) behaves as Random(1, 6).
  if (high < low) std::swap(low, high);
  // A small linear congruential generator: the same seed gives the same numbers.
  random_ = random_ * 214013u + 2531011u;
  // Keeps 15 bits of the state, 0..32767.
  unsigned value = (random_ >> 16) & 0x7FFF;
  // With low 1 and high 6, a value of 13 gives 1 + 13 % 6 = 2.
  return low + static_cast<int>(value % static_cast<unsigned>(high - low + 1));
}

void Runtime::RegisterExitRoutine(void (*routine)()) { exitRoutines_.push_back(routine); }

void Runtime::EndProcess(int code) {
  // Exit routines run at most once, even when EndProcess is reached again from inside one of them.
  if (exitRuns_ == 0) {
    ++exitRuns_;
    for (auto* routine : exitRoutines_) routine();
  }
  backend_.DoEndProcess(code);
  std::abort();  // a backend that came back has nowhere to return to
}

// ---------------------------------------------------------------- scope

Runtime& Rt() {
  if (!gRuntime) Fatal("no form run time installed");
  return *gRuntime;
}

bool HasRuntime() { return gRuntime != nullptr; }

RuntimeScope::RuntimeScope(Backend& backend, HandlerTable& handlers)
    : runtime_(std::make_unique<Runtime>(backend, handlers)), previous_(gRuntime) {
  // The scope owns the run time, and its destructor restores the previous pointer, so nested
  // scopes must end in reverse order.
  gRuntime = runtime_.get();
}

RuntimeScope::~RuntimeScope() { gRuntime = previous_; }

}  // namespace ui
