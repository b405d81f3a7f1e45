// The media player control: an address or a playlist, play, pause and stop, a
// play-state event with the numbers the program's handlers compare against,
// and what its own transport bar needs: commands, position and a status line.
// An Engine makes the sound: libmpv in the program, a simulated one on the
// run time's clock in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/model.h"
#include "platform/ui/runtime.h"

namespace media {

// Play states, with the numbers the program's handlers compare against.
enum PlayState : int {
  kUndefined = 0,
  kStopped = 1,
  kPaused = 2,
  kPlaying = 3,
  kScanForward = 4,
  kScanReverse = 5,
  kBuffering = 6,
  kWaiting = 7,
  kMediaEnded = 8,
  kTransitioning = 9,
  kReady = 10,
  kReconnecting = 11,
};

// Commands of the control's transport bar (UserCommand). The numbers live in
// platform/ui/form.h, where the toolkit's bar takes them from.
constexpr int kCommandPlayPause = ui::kMediaPlayPause;  // play when stopped, else pause/resume
constexpr int kCommandStop = ui::kMediaStop;
constexpr int kCommandVolume = ui::kMediaVolume;        // value: 0..100

class Media {
 public:
  explicit Media(std::string url) : url_(std::move(url)) {}
  const std::string& Url() const { return url_; }

 private:
  std::string url_;
};

class MediaPlayer;

class Playlist {
 public:
  Playlist() = default;
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // Clearing the list a player is playing from stops that player.
  void Clear();
  void Append(const Media& media) { items_.push_back(media); }
  int Count() const { return static_cast<int>(items_.size()); }
  const Media& Item(int i) const;  // out of range: a fatal error

 private:
  friend class MediaPlayer;
  std::vector<Media> items_;
  MediaPlayer* player_ = nullptr;  // the player whose current list this is
};

// A reference the program holds only while it uses it.
using PlaylistRef = std::shared_ptr<Playlist>;

// Why an item could not be played to its end.
enum class Failure {
  kSite,     // no address, or the site refused, timed out, answered an error or no audio
  kBroken,   // the audio stopped coming before its end
  kNoSound,  // no audio output could be opened, or it went away
};

// The engine that makes sound. Calls back (on the UI thread) through the sink.
class Engine {
 public:
  struct Sink {
    virtual void OnStarted() = 0;
    // Played to its real end.
    virtual void OnEnded() = 0;
    // Not played to its end; the engine has let go of the item.
    virtual void OnFailed(Failure why) = 0;
    // While playing: the position entered another whole second, or the
    // duration became known or changed.
    virtual void OnTime() = 0;

   protected:
    ~Sink() = default;
  };
  virtual ~Engine() = default;
  virtual void SetSink(Sink* sink) = 0;
  // Starts playing at once. OnStarted when it plays, then OnEnded at its end
  // or OnFailed (with or without OnStarted before); never from inside Open.
  virtual void Open(const std::string& url) = 0;
  // No callbacks for the item stopped.
  virtual void Stop() = 0;
  // Holds the item that plays where it is, or lets it go on; no callbacks.
  // Open and Stop end a pause.
  virtual void Pause(bool paused) = 0;
  // Seconds into the item that plays and its length; 0 before it plays, when
  // nothing is open, and for a length not known (yet).
  virtual double Position() const = 0;
  virtual double Duration() const = 0;
  virtual void SetVolume(int percent) = 0;
  // True once the engine is known to be unable to play anything at all (its
  // library could not be loaded); every item then fails.
  virtual bool Unavailable() const { return false; }
};

class MediaPlayer final : public ui::Control, private Engine::Sink {
 public:
  MediaPlayer(ui::Window& owner, const ui::ControlDesc& desc, std::unique_ptr<Engine> engine);
  ~MediaPlayer() override;

  // Settings: automatic start on, volume 100, UI mode "full". The control
  // never shows a context menu or an error dialog. An item that fails is not
  // an end: the control goes to kReady, says why on its status line and
  // stays on that item; the rest of the playlist is not played.
  bool AutoStart() const { return autoStart_; }
  void SetAutoStart(bool on) { autoStart_ = on; }
  int Volume() const { return volume_; }
  void SetVolume(int percent);  // 0..100
  const std::string& UiMode() const { return uiMode_; }
  void SetUiMode(const std::string& mode) { uiMode_ = mode; }

  // Clears the current playlist, makes it a playlist of that one item and,
  // with automatic start, plays it.
  void SetUrl(const std::string& url);
  // The address set last, or of the item played last.
  const std::string& Url() const { return url_; }

  // Plays the current item of the current playlist (the first one after a
  // new list or the end of the list); resumes a paused item; nothing when one
  // is already playing.
  void Play();
  // Harmless when nothing plays.
  void Stop();
  // Holds the item that plays (state kPaused) and lets it go on from there
  // (kPlaying again); nothing in any other state. A pause is no end.
  void Pause();
  void Resume();

  // Seconds into the item that plays and its length (0 while not known).
  double Position() const;
  double Duration() const;

  // The transport bar: kCommandPlayPause, kCommandStop, kCommandVolume. False
  // for another command or when the user cannot reach the control.
  bool UserCommand(int command, int value) override;
  // Text() is the bar's status line, in GBK: "播放 02:13/03:00",
  // "暂停 02:13/03:00", "连接中..." or "停止". Updated as the position passes
  // whole seconds. After a failure, FailureText until the next play or stop.
  // With an engine that cannot play at all: "播放组件未能载入", whatever the state.
  static std::string StatusText(int state, double position, double duration);
  static std::string FailureText(Failure why);

  // The live current playlist: Clear and Append on it act on the control.
  PlaylistRef CurrentPlaylist() { return playlist_; }
  // Stops what plays and makes `list` current, without starting it.
  void SetCurrentPlaylist(PlaylistRef list);
  // An item for the address, made without starting playback.
  Media NewMedia(const std::string& url) const { return Media(url); }

  int State() const { return state_; }
  std::vector<int> StateHistory() const { return history_; }
  Engine* GetEngine() { return engine_.get(); }  // null once the window is gone

  // Only these addresses are handed to an engine; anything else counts as an
  // item that failed.
  static bool Playable(const std::string& url);

 private:
  friend class Playlist;
  void OnWindowDestroyed() override;
  void OnStarted() override;
  void OnEnded() override;
  void OnFailed(Failure why) override;
  void OnTime() override;

  void OpenItem(int index);
  void ItemEnded();
  void ItemFailed(Failure why);
  void ListCleared();
  // The window is gone: end playback without raising events.
  void Shutdown();
  bool Gone();
  void SetState(int state);
  void ShowStatus();

  std::unique_ptr<Engine> engine_;
  PlaylistRef playlist_;
  std::string url_;
  int index_ = 0;          // the current item of the playlist
  bool open_ = false;      // an item is handed to the engine (or being refused)
  uint64_t ticket_ = 0;    // changes whenever the open item changes
  int state_ = kUndefined;
  bool failed_ = false;    // the current item failed; shown until the next play or stop
  Failure failure_ = Failure::kSite;
  std::vector<int> history_;
  bool autoStart_ = true;
  int volume_ = 100;
  std::string uiMode_ = "full";
  // Calls queued for later hold this weakly: the control goes with its window.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// Installs the control into a run time, each control with an engine made by
// `makeEngine`.
void InstallMediaPlayer(ui::Runtime& rt, std::function<std::unique_ptr<Engine>()> makeEngine);

// libmpv, audio only. `audioOutput` is mpv's audio output: "auto", "null", ...
std::unique_ptr<Engine> MakeMpvEngine(const std::string& audioOutput);

// How a simulated address fails: after `waitMs` without sound (a site that
// is slow to refuse, a time-out), or once it has played `playMs`.
struct SimulatedFailure {
  Failure why = Failure::kSite;
  int waitMs = 0;
  int playMs = -1;  // < 0: it never plays
};

struct SimulatedOptions {
  // How long an address plays on the run time's clock.
  int defaultMs = 3000;
  std::map<std::string, int> durations;
  // Which addresses fail and how; when empty, those whose path holds "404"
  // fail at once as the site's.
  std::function<std::optional<SimulatedFailure>(const std::string&)> fails;
};

// Plays on the run time's clock (delayed calls); no threads, no sound.
std::unique_ptr<Engine> MakeSimulatedEngine(SimulatedOptions options = {});

}  // namespace media
