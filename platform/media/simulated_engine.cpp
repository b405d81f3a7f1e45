// An engine for tests: an address "plays" for a while on the run time's
// clock. It answers through delayed calls, so on the headless backend a whole
// playlist takes no real time.
#include <algorithm>

#include "platform/media/media.h"

namespace media {

namespace {

class SimulatedEngine final : public Engine {
 public:
  explicit SimulatedEngine(SimulatedOptions options) : options_(std::move(options)) {}

  void SetSink(Sink* sink) override { sink_ = sink; }

  void Open(const std::string& url) override {
    Reset();
    const uint64_t generation = ++generation_;
    ui::Runtime& rt = ui::Rt();
    const std::optional<SimulatedFailure> failure = Fails(url);
    if (failure && failure->playMs < 0) {
      const Failure why = failure->why;
      rt.CallLater(failure->waitMs, Later(generation, [this, why] { Fail(why); }));
      return;
    }
    const int length = Length(url);
    failure_ = failure;
    rt.CallLater(failure ? failure->waitMs : 0, Later(generation, [this, length] {
      length_ = length;
      Run();
      if (sink_) sink_->OnStarted();
    }));
  }

  void Stop() override {
    ++generation_;
    Reset();
  }

  void Pause(bool paused) override {
    if (!started_ || paused == paused_) return;
    if (paused) {
      elapsed_ = Elapsed();
      paused_ = true;
      ++generation_;  // no end and no ticks while held
    } else {
      paused_ = false;
      Run();
    }
  }

  double Position() const override { return started_ ? static_cast<double>(Elapsed()) / 1000 : 0; }
  double Duration() const override { return started_ ? static_cast<double>(length_) / 1000 : 0; }

  void SetVolume(int) override {}

 private:
  // A call that does nothing once the item was stopped, replaced, paused or
  // resumed, or the engine is gone.
  std::function<void()> Later(uint64_t generation, std::function<void()> call) {
    return [this, alive = std::weak_ptr<char>(alive_), generation, call = std::move(call)] {
      if (!alive.expired() && generation == generation_) call();
    };
  }

  void Reset() {
    failure_.reset();
    started_ = false;
    paused_ = false;
    elapsed_ = 0;
    length_ = 0;
  }

  // Plays on from `elapsed_`: the end, and a tick at each whole second before it.
  void Run() {
    started_ = true;
    since_ = ui::Rt().NowMs();
    const uint64_t generation = ++generation_;
    if (failure_ && failure_->playMs < length_) {
      const Failure why = failure_->why;
      ui::Rt().CallLater(static_cast<int>(failure_->playMs - elapsed_), Later(generation, [this, why] { Fail(why); }));
    } else {
      ui::Rt().CallLater(static_cast<int>(length_ - elapsed_), Later(generation, [this] { End(); }));
    }
    NextTick(generation);
  }

  void NextTick(uint64_t generation) {
    const long long elapsed = Elapsed();
    const long long next = (elapsed / 1000 + 1) * 1000;
    if (next >= length_) return;
    ui::Rt().CallLater(static_cast<int>(next - elapsed), Later(generation, [this, generation] {
      NextTick(generation);
      if (sink_) sink_->OnTime();
    }));
  }

  long long Elapsed() const {
    if (!started_) return 0;
    if (paused_) return elapsed_;
    return std::min<long long>(length_, elapsed_ + ui::Rt().NowMs() - since_);
  }

  void End() {
    ++generation_;  // nothing more for this item, whatever the sink does now
    Reset();
    if (sink_) sink_->OnEnded();
  }

  void Fail(Failure why) {
    ++generation_;
    Reset();
    if (sink_) sink_->OnFailed(why);
  }

  std::optional<SimulatedFailure> Fails(const std::string& url) const {
    if (options_.fails) return options_.fails(url);
    // Only the path counts: a server's port may well hold "404".
    const size_t scheme = url.find("://");
    const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (url.empty() || (path != std::string::npos && url.find("404", path) != std::string::npos))
      return SimulatedFailure{};
    return std::nullopt;
  }

  int Length(const std::string& url) const {
    auto it = options_.durations.find(url);
    return it != options_.durations.end() ? it->second : options_.defaultMs;
  }

  SimulatedOptions options_;
  Sink* sink_ = nullptr;
  uint64_t generation_ = 0;  // changes whenever what is scheduled stops counting
  std::optional<SimulatedFailure> failure_;  // of the item that plays
  bool started_ = false;
  bool paused_ = false;
  long long length_ = 0;   // ms
  long long elapsed_ = 0;  // ms played before `since_`
  long long since_ = 0;    // run time's clock when it last went on playing
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace

std::unique_ptr<Engine> MakeSimulatedEngine(SimulatedOptions options) {
  return std::make_unique<SimulatedEngine>(std::move(options));
}

}  // namespace media
