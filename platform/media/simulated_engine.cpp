// An engine for tests: an address "plays" for a while on the run time's
// clock. It answers through delayed calls, so on the headless backend a whole
// playlist takes no real time.
#include "platform/media/media.h"

namespace media {

namespace {

class SimulatedEngine final : public Engine {
 public:
  explicit SimulatedEngine(SimulatedOptions options) : options_(std::move(options)) {}

  void SetSink(Sink* sink) override { sink_ = sink; }

  void Open(const std::string& url) override {
    const uint64_t item = ++item_;
    ui::Runtime& rt = ui::Rt();
    if (Fails(url)) {
      rt.CallLater(0, Later(item, [this] { End(true); }));
      return;
    }
    rt.CallLater(0, Later(item, [this] {
      if (sink_) sink_->OnStarted();
    }));
    rt.CallLater(Duration(url), Later(item, [this] { End(false); }));
  }

  void Stop() override { ++item_; }

  void SetVolume(int) override {}

 private:
  // A call for `item` that does nothing once the item was stopped or
  // replaced, or the engine is gone.
  std::function<void()> Later(uint64_t item, std::function<void()> call) {
    return [this, alive = std::weak_ptr<char>(alive_), item, call = std::move(call)] {
      if (!alive.expired() && item == item_) call();
    };
  }

  void End(bool error) {
    ++item_;  // nothing more for this item, whatever the sink does now
    if (sink_) sink_->OnEnded(error);
  }

  bool Fails(const std::string& url) const {
    if (options_.fails) return options_.fails(url);
    return url.empty() || url.find("404") != std::string::npos;
  }

  int Duration(const std::string& url) const {
    auto it = options_.durations.find(url);
    return it != options_.durations.end() ? it->second : options_.defaultMs;
  }

  SimulatedOptions options_;
  Sink* sink_ = nullptr;
  uint64_t item_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace

std::unique_ptr<Engine> MakeSimulatedEngine(SimulatedOptions options) {
  return std::make_unique<SimulatedEngine>(std::move(options));
}

}  // namespace media
