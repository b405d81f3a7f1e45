// The backend's loop: its clock, waits, pending events processed
// re-entrantly, the message loop and modal loops on the toolkit's event
// loop, work posted from other threads, and frames deleted once no widget
// handler is on the stack.
#include "platform/ui/wx/backend_impl.h"

#include <chrono>
#include <thread>

namespace ui {

WxBackend::WxBackend() : impl_(std::make_unique<Impl>()) {}

WxBackend::~WxBackend() = default;

long long WxBackend::DoNowMs() { return impl_->NowMs(); }

void WxBackend::DoWait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void WxBackend::DoProcessPendingEvents() {
  // Re-entrant, unlike wxYield: a handler that runs in here may come back.
  if (auto* loop = wxEventLoopBase::GetActive())
    for (int i = 0; i < 1000 && loop->Pending(); ++i) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  impl_->Reap();
  impl_->DeliverDue();
}

void WxBackend::DoRunLoop(const std::function<bool()>& done) {
  impl_->UpdateInputStates();
  while (!done()) {
    impl_->Reap();
    // Our own timer cannot fire while its callback is on the stack (a modal
    // loop opened from a timer tick): deliver what is due here as well.
    impl_->DeliverDue();
    if (done()) break;
    // No Pending() here: on GTK it removes the toolkit's idle source, and a
    // loop that asked it every time would never run idle processing.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const long long next = HasRuntime() ? Rt().NextDue() : -1;
    if (next < 0) {
      loop->Dispatch();
    } else {
      const long long wait = std::clamp(next - impl_->NowMs(), 0LL, 60000LL);
      loop->DispatchTimeout(static_cast<unsigned long>(wait));
    }
    wxTheApp->ProcessPendingEvents();
  }
  impl_->UpdateInputStates();
}

void WxBackend::DoScheduleChanged() { impl_->Arm(); }

void WxBackend::DoWake() {
  // From another thread: the toolkit's queue is the one thread-safe door. The
  // call runs in whichever loop is running then, message boxes' included.
  wxTheApp->CallAfter([] {
    for (int i = 0; i < Impl::kMaxDuePerPass && HasRuntime() && Rt().DeliverPosted(); ++i) {
    }
  });
}

void WxBackend::Impl::Reap() {
  if (inWidgetHandler > 0) return;
  // What the toolkit's delayed destruction would do at its next idle time,
  // done now: idle time is rare while handlers keep processing events.
  std::vector<wxTaskBarIcon*> icons;
  icons.swap(trayGraveyard);
  for (wxTaskBarIcon* icon : icons) delete icon;
  if (graveyard.empty()) return;
  std::vector<std::pair<wxFrame*, Window*>> frames;
  frames.swap(graveyard);
  for (auto& [f, w] : frames) {
    delete f;
    w->GetRuntime().Unpin(*w);
  }
}

}  // namespace ui
