// The engine on libmpv, audio only. mpv's wakeup callback runs on mpv's own
// threads: it only posts to the run time, and the UI thread drains mpv's
// events and dispatches them in one switch.
#include <mpv/client.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/media/media.h"

namespace media {

namespace {

class MpvEngine final : public Engine {
 public:
  explicit MpvEngine(std::string audioOutput) : audioOutput_(std::move(audioOutput)), rt_(&ui::Rt()) {}

  ~MpvEngine() override {
    // A run time being torn down is no longer the installed one: leave its
    // count alone then.
    if (open_ && ui::HasRuntime() && &ui::Rt() == rt_) rt_->RemoveExternalSource();
    if (!h_) return;
    // After this returns mpv calls nothing of ours (it runs the callback
    // under the same lock); posted drains see the engine gone.
    mpv_set_wakeup_callback(h_, nullptr, nullptr);
    alive_.reset();
    mpv_terminate_destroy(h_);
  }

  void SetSink(Sink* sink) override { sink_ = sink; }
  bool Unavailable() const override { return dynlib::mpv::Failed(); }

  void Open(const std::string& url) override {
    Forget();
    open_ = true;
    started_ = false;
    brokenOff_ = false;
    id_ = -1;
    position_ = 0;
    duration_ = 0;
    rt_->AddExternalSource();
    if (EnsureHandle()) {
      // mpv keeps a pause across files.
      mpv_set_property_string(h_, "pause", "no");
      const char* cmd[] = {"loadfile", url.c_str(), "replace", nullptr};
      mpv_node result;
      if (mpv_command_ret(h_, cmd, &result) >= 0) {
        id_ = EntryId(result);
        mpv_free_node_contents(&result);
      }
    }
    if (id_ >= 0) return;
    // Never answer from inside Open: the failure comes from the loop. No
    // core at all means nothing could make a sound.
    const Failure why = h_ ? Failure::kSite : Failure::kNoSound;
    const int64_t attempt = ++failures_;
    rt_->Post([this, alive = std::weak_ptr<char>(alive_), attempt, why] {
      if (!alive.expired() && open_ && id_ < 0 && attempt == failures_) Fail(why);
    });
  }

  void Stop() override {
    if (!open_) return;
    Forget();
    if (h_) {
      const char* cmd[] = {"stop", nullptr};
      mpv_command(h_, cmd);
    }
  }

  void Pause(bool paused) override {
    if (open_ && h_) mpv_set_property_string(h_, "pause", paused ? "yes" : "no");
  }

  double Position() const override { return open_ && started_ ? position_ : 0; }
  double Duration() const override { return open_ && started_ ? duration_ : 0; }

  void SetVolume(int percent) override {
    volume_ = percent;
    if (h_) mpv_set_property_string(h_, "volume", std::to_string(volume_).c_str());
  }

 private:
  static int64_t EntryId(const mpv_node& result) {
    if (result.format != MPV_FORMAT_NODE_MAP) return -1;
    const mpv_node_list* map = result.u.list;
    for (int i = 0; i < map->num; ++i)
      if (std::strcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
        return map->values[i].u.int64;
    return -1;
  }

  bool EnsureHandle() {
    if (h_) return true;
    // mpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    h_ = mpv_create();
    if (!h_) return false;
    const std::pair<const char*, const char*> options[] = {
        {"config", "no"},
        // No scripts at all: besides the user's, mpv runs built-in ones.
        {"load-scripts", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"vid", "no"},
        // With gapless audio the end of a file is reported before it is heard.
        {"gapless-audio", "no"},
        // A playlist or other reference inside a file could lead to any address,
        // and a stream's own manifest must not reach beyond the network either.
        {"access-references", "no"},
        {"demuxer-lavf-o", "protocol_whitelist=http,https,tls,tcp,crypto"},
        {"idle", "yes"},
        {"terminal", "no"},
        {"audio-client-name", "korvane"},
    };
    for (const auto& [name, value] : options) mpv_set_option_string(h_, name, value);
    if (!audioOutput_.empty() && audioOutput_ != "auto") mpv_set_option_string(h_, "ao", audioOutput_.c_str());
    if (mpv_initialize(h_) < 0) {
      mpv_terminate_destroy(h_);
      h_ = nullptr;
      return false;
    }
    mpv_set_property_string(h_, "volume", std::to_string(volume_).c_str());
    // Two failures show only in mpv's log: a body that broke off (mpv then
    // reports an ordinary end) and an audio output lost in mid-file.
    mpv_request_log_messages(h_, "error");
    // Changes come as events through the same drain as the rest.
    mpv_observe_property(h_, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h_, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(h_, &MpvEngine::Wakeup, this);
    return true;
  }

  // On one of mpv's threads.
  static void Wakeup(void* context) { static_cast<MpvEngine*>(context)->QueueDrain(); }

  // Any thread.
  void QueueDrain() {
    if (drainQueued_.exchange(true)) return;
    rt_->Post([this, alive = weak_] {
      if (!alive.expired()) Drain();
    });
  }

  void Drain() {
    drainQueued_ = false;
    const std::weak_ptr<char> alive = weak_;
    while (h_) {
      const mpv_event* event = mpv_wait_event(h_, 0);
      if (event->event_id == MPV_EVENT_NONE) return;
      // A handler reached from here may wait in a loop of its own for what
      // mpv reports next, and mpv does not wake us again until the queue has
      // been read to its end: let that loop go on draining.
      QueueDrain();
      Dispatch(*event);
      if (alive.expired()) return;  // destroyed by whoever the sink called
    }
  }

  void Dispatch(const mpv_event& event) {
    switch (event.event_id) {
      case MPV_EVENT_START_FILE:
        loading_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        // Reported for the file that started loading last; the start of
        // loading itself is not yet playing (a missing address has one too).
        if (open_ && !started_ && loading_ == id_) {
          // mpv goes on to "play" a file whose audio output did not open,
          // and ends it only afterwards: that is no start.
          if (!HasAudioOutput()) {
            Abandon(Failure::kNoSound);
            break;
          }
          // Changes seen before this may belong to the file before; from
          // here on they are this file's.
          position_ = Read("time-pos");
          duration_ = Read("duration");
          shownSecond_ = static_cast<long long>(std::floor(position_));
          shownDuration_ = duration_;
          started_ = true;
          if (sink_) sink_->OnStarted();
        }
        break;
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* change = static_cast<const mpv_event_property*>(event.data);
        if (!open_ || !started_ || change->format != MPV_FORMAT_DOUBLE) break;
        const double value = *static_cast<const double*>(change->data);
        if (std::strcmp(change->name, "time-pos") == 0)
          position_ = value;
        else if (std::strcmp(change->name, "duration") == 0)
          duration_ = value;
        ReportTime();
        break;
      }
      case MPV_EVENT_LOG_MESSAGE:
        if (open_ && loading_ == id_) ReadLog(*static_cast<const mpv_event_log_message*>(event.data));
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!open_ || end->playlist_entry_id != id_) break;
        switch (end->reason) {
          case MPV_END_FILE_REASON_EOF:
            // After a break the network layer asks for the rest again; only
            // when that failed too did the sound stop short of its length.
            if (brokenOff_ && !(duration_ > 0 && position_ >= duration_ - 1.0))
              Fail(Failure::kBroken);
            else
              End();
            break;
          case MPV_END_FILE_REASON_ERROR:
            if (end->error == MPV_ERROR_AO_INIT_FAILED)
              Fail(Failure::kNoSound);
            else
              Fail(started_ ? Failure::kBroken : Failure::kSite);
            break;
          case MPV_END_FILE_REASON_REDIRECT:
            // The file named other files to play: not followed.
            Abandon(Failure::kSite);
            break;
          default: break;  // stopped or quit: nothing to report
        }
        break;
      }
      default:
        break;
    }
  }

  bool HasAudioOutput() const {
    char* ao = mpv_get_property_string(h_, "current-ao");
    const bool has = ao && *ao;
    mpv_free(ao);
    return has;
  }

  // mpv's log lines that tell a failure its events do not.
  void ReadLog(const mpv_event_log_message& message) {
    const std::string text = message.text ? message.text : "";
    // The audio output could not be opened, or reopened after the device
    // went away: mpv would go on without sound.
    if (text.find("Could not open/initialize audio device") != std::string::npos) {
      Abandon(Failure::kNoSound);
      return;
    }
    // The site announced a length and closed the connection short of it
    // (at least once). An unknown length shows as the largest 64-bit
    // number: no break then.
    const size_t at = text.find("Stream ends prematurely at ");
    if (at == std::string::npos) return;
    const size_t should = text.find("should be ", at);
    if (should != std::string::npos && text.compare(should + 10, 20, "18446744073709551615") != 0) brokenOff_ = true;
  }

  // Fails the open item and tells mpv to let go of it too.
  void Abandon(Failure why) {
    const char* cmd[] = {"stop", nullptr};
    mpv_command(h_, cmd);
    Fail(why);
  }

  double Read(const char* property) const {
    double value = 0;
    if (mpv_get_property(h_, property, MPV_FORMAT_DOUBLE, &value) < 0 || !std::isfinite(value)) return 0;
    return value;
  }

  // mpv tells the position many times a second; the sink hears of whole seconds.
  void ReportTime() {
    const long long second = std::isfinite(position_) ? static_cast<long long>(std::floor(position_)) : 0;
    if (second == shownSecond_ && duration_ == shownDuration_) return;
    shownSecond_ = second;
    shownDuration_ = duration_;
    if (sink_) sink_->OnTime();
  }

  void End() {
    Forget();
    if (sink_) sink_->OnEnded();
  }

  void Fail(Failure why) {
    Forget();
    if (sink_) sink_->OnFailed(why);
  }

  // The open item no longer counts, without telling mpv.
  void Forget() {
    if (!open_) return;
    open_ = false;
    id_ = -1;
    rt_->RemoveExternalSource();
  }

  std::string audioOutput_;
  ui::Runtime* rt_;
  Sink* sink_ = nullptr;
  mpv_handle* h_ = nullptr;
  int volume_ = 100;
  bool open_ = false;
  bool started_ = false;
  bool brokenOff_ = false;  // the site closed the open item's body early
  int64_t id_ = -1;       // playlist entry of the open item
  int64_t loading_ = -1;  // playlist entry mpv started loading last
  int64_t failures_ = 0;
  double position_ = 0;  // seconds, of the open item once it plays
  double duration_ = 0;
  long long shownSecond_ = -1;  // what the sink last heard
  double shownDuration_ = -1;
  std::atomic<bool> drainQueued_{false};
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  const std::weak_ptr<char> weak_ = alive_;
};

}  // namespace

std::unique_ptr<Engine> MakeMpvEngine(const std::string& audioOutput) {
  return std::make_unique<MpvEngine>(audioOutput);
}

}  // namespace media
