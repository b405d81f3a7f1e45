#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/media/media.h"

namespace media {

namespace {

// The status line's words in GBK: this library is compiled without a GBK
// execution character set.
const char kPlayingWord[] = "\xB2\xA5\xB7\xC5";           // 播放
const char kPausedWord[] = "\xD4\xDD\xCD\xA3";            // 暂停
const char kStoppedWord[] = "\xCD\xA3\xD6\xB9";           // 停止
const char kConnectingWord[] = "\xC1\xAC\xBD\xD3\xD6\xD0...";  // 连接中...
// 本章无法播放：网站没有应答
const char kSiteFailedText[] =
    "\xB1\xBE\xD5\xC2\xCE\xDE\xB7\xA8\xB2\xA5\xB7\xC5\xA3\xBA\xCD\xF8\xD5\xBE\xC3\xBB\xD3\xD0\xD3\xA6\xB4\xF0";
// 本章没有播完：网站中途断开
const char kBrokenText[] =
    "\xB1\xBE\xD5\xC2\xC3\xBB\xD3\xD0\xB2\xA5\xCD\xEA\xA3\xBA\xCD\xF8\xD5\xBE\xD6\xD0\xCD\xBE\xB6\xCF\xBF\xAA";
// 本章无法播放：没有声音输出
const char kNoSoundText[] =
    "\xB1\xBE\xD5\xC2\xCE\xDE\xB7\xA8\xB2\xA5\xB7\xC5\xA3\xBA\xC3\xBB\xD3\xD0\xC9\xF9\xD2\xF4\xCA\xE4\xB3\xF6";
// 播放组件未能载入
const char kNoEngineText[] = "\xB2\xA5\xB7\xC5\xD7\xE9\xBC\xFE\xCE\xB4\xC4\xDC\xD4\xD8\xC8\xEB";

// 02:13, or 1:02:13 from an hour on.
std::string Clock(long long seconds) {
  char out[32];
  if (seconds >= 3600)
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(out, sizeof out, "%02lld:%02lld", seconds / 60, seconds % 60);
  return out;
}

long long WholeSeconds(double seconds, bool rounded) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
  return static_cast<long long>(rounded ? std::floor(seconds + 0.5) : std::floor(seconds));
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

// ---------------------------------------------------------------- Playlist

void Playlist::Clear() {
  items_.clear();
  if (player_) player_->ListCleared();
}

const Media& Playlist::Item(int i) const {
  if (i < 0 || i >= Count())
    ui::Fatal("playlist item " + std::to_string(i) + " asked of a list of " + std::to_string(Count()));
  return items_[i];
}

// ---------------------------------------------------------------- MediaPlayer

MediaPlayer::MediaPlayer(ui::Window& owner, const ui::ControlDesc& desc, std::unique_ptr<Engine> engine)
    : ui::Control(owner, desc), engine_(std::move(engine)), playlist_(std::make_shared<Playlist>()) {
  playlist_->player_ = this;
  engine_->SetSink(this);
  engine_->SetVolume(volume_);
  ShowStatus();
}

MediaPlayer::~MediaPlayer() {
  ++ticket_;
  if (playlist_->player_ == this) playlist_->player_ = nullptr;
  // Destroying the engine ends its sound; no command goes to it, as the run
  // time it would answer through may be going away too.
  if (engine_) engine_->SetSink(nullptr);
  engine_.reset();
}

bool MediaPlayer::Playable(const std::string& url) {
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::char_traits<char>::length(scheme);
    if (url.size() > n && StartsWithNoCase(url, scheme)) return true;
  }
  return false;
}

void MediaPlayer::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  if (engine_) engine_->SetVolume(volume_);
}

void MediaPlayer::SetUrl(const std::string& url) {
  ++ticket_;
  const bool wasOpen = open_;
  if (open_) {
    open_ = false;
    if (engine_) engine_->Stop();
  }
  url_ = url;
  playlist_->items_.clear();  // not Clear(): that would report a stop first
  playlist_->Append(Media(url));
  index_ = 0;
  if (Gone()) return;
  if (autoStart_)
    OpenItem(0);
  else if (wasOpen)
    SetState(kStopped);
}

void MediaPlayer::Play() {
  if (state_ == kPaused) return Resume();
  if (open_ || Gone() || playlist_->Count() == 0) return;
  OpenItem(index_ >= 0 && index_ < playlist_->Count() ? index_ : 0);
}

void MediaPlayer::Pause() {
  if (!open_ || state_ != kPlaying || Gone()) return;
  if (engine_) engine_->Pause(true);
  SetState(kPaused);
}

void MediaPlayer::Resume() {
  if (!open_ || state_ != kPaused || Gone()) return;
  if (engine_) engine_->Pause(false);
  SetState(kPlaying);
}

double MediaPlayer::Position() const { return open_ && engine_ ? engine_->Position() : 0; }

double MediaPlayer::Duration() const { return open_ && engine_ ? engine_->Duration() : 0; }

bool MediaPlayer::UserCommand(int command, int value) {
  if (!Reachable()) return false;
  switch (command) {
    case kCommandPlayPause:
      if (state_ == kPlaying)
        Pause();
      else
        Play();
      return true;
    case kCommandStop:
      Stop();
      return true;
    case kCommandVolume:
      SetVolume(value);
      return true;
    default:
      return false;
  }
}

std::string MediaPlayer::StatusText(int state, double position, double duration) {
  std::string word;
  switch (state) {
    case kPlaying: word = kPlayingWord; break;
    case kPaused: word = kPausedWord; break;
    case kTransitioning:
    case kBuffering:
    case kWaiting:
    case kReconnecting:
      return kConnectingWord;
    default:
      return kStoppedWord;
  }
  std::string line = word + " " + Clock(WholeSeconds(position, false));
  if (const long long length = WholeSeconds(duration, true); length > 0) line += "/" + Clock(length);
  return line;
}

std::string MediaPlayer::FailureText(Failure why) {
  switch (why) {
    case Failure::kBroken: return kBrokenText;
    case Failure::kNoSound: return kNoSoundText;
    case Failure::kSite: break;
  }
  return kSiteFailedText;
}

void MediaPlayer::Stop() {
  ++ticket_;
  failed_ = false;
  if (open_) {
    open_ = false;
    if (engine_) engine_->Stop();
  }
  if (state_ != kUndefined) SetState(kStopped);
}

void MediaPlayer::SetCurrentPlaylist(PlaylistRef list) {
  if (!list) list = std::make_shared<Playlist>();
  if (list == playlist_) return;
  // The new list is in place before the stop is reported, so that a handler
  // running inside that event sees it.
  if (playlist_->player_ == this) playlist_->player_ = nullptr;
  playlist_ = std::move(list);
  playlist_->player_ = this;
  index_ = -1;
  if (open_) Stop();
}

void MediaPlayer::ListCleared() {
  index_ = -1;  // an item appended next is the first one to play
  if (open_) Stop();
}

void MediaPlayer::OpenItem(int index) {
  index_ = index;
  open_ = true;
  failed_ = false;
  const uint64_t ticket = ++ticket_;
  const std::string url = playlist_->Item(index).Url();
  url_ = url;
  SetState(kTransitioning);
  if (Gone() || ticket != ticket_) return;  // a handler took over
  if (!Playable(url)) {
    // Refused here, never handed to the engine (the lookup gave no address
    // of the site's); it fails from the loop rather than inside this call.
    Owner().GetRuntime().CallLater(0, [this, alive = std::weak_ptr<char>(alive_), ticket] {
      if (!alive.expired() && ticket == ticket_) ItemFailed(Failure::kSite);
    });
    return;
  }
  if (engine_) engine_->Open(url);
}

void MediaPlayer::OnWindowDestroyed() {
  Shutdown();
  // The engine (an mpv core with its threads) goes with the window, not with
  // the program; from the loop, since the destroy may come from inside the
  // engine's own event.
  Owner().GetRuntime().CallLater(0, [this, alive = std::weak_ptr<char>(alive_)] {
    if (alive.expired() || !engine_) return;
    engine_->SetSink(nullptr);
    engine_.reset();
  });
}

void MediaPlayer::OnStarted() {
  if (Gone() || !open_) return;
  SetState(kPlaying);
  Gone();  // closed from inside the event: silence now
}

void MediaPlayer::OnEnded() { ItemEnded(); }

void MediaPlayer::OnFailed(Failure why) { ItemFailed(why); }

void MediaPlayer::OnTime() {
  if (!open_ || !Owner().Exists()) return;
  if (state_ == kPlaying || state_ == kPaused) ShowStatus();
}

void MediaPlayer::ItemEnded() {
  if (Gone() || !open_) return;
  open_ = false;
  const uint64_t ticket = ++ticket_;
  SetState(kMediaEnded);
  // A handler may have stopped, replaced the list or closed the window.
  if (Gone() || ticket != ticket_) return;
  if (index_ + 1 < playlist_->Count()) {
    OpenItem(index_ + 1);
    return;
  }
  index_ = 0;
  SetState(kStopped);
}

// Not an end: the program must not take it for a chapter heard. The control
// stays on the item (Play tries it again) and plays nothing after it.
void MediaPlayer::ItemFailed(Failure why) {
  if (Gone() || !open_) return;
  open_ = false;
  ++ticket_;
  failed_ = true;
  failure_ = why;
  SetState(kReady);
}

void MediaPlayer::Shutdown() {
  ++ticket_;
  if (open_) {
    open_ = false;
    if (engine_) engine_->Stop();
  }
}

bool MediaPlayer::Gone() {
  if (Owner().Exists()) return false;
  Shutdown();
  return true;
}

void MediaPlayer::SetState(int state) {
  if (state == state_ || !Owner().Exists()) return;
  state_ = state;
  history_.push_back(state);
  // The bar shows the new state before any handler runs.
  ShowStatus();
  Fire(ui::Event::PlayStateChanged, state);
}

void MediaPlayer::ShowStatus() {
  // Whatever the state, say why nothing will play.
  if (engine_ && engine_->Unavailable()) return SetText(kNoEngineText);
  SetText(failed_ && state_ == kReady ? FailureText(failure_) : StatusText(state_, Position(), Duration()));
}

// ---------------------------------------------------------------- install

void InstallMediaPlayer(ui::Runtime& rt, std::function<std::unique_ptr<Engine>()> makeEngine) {
  rt.SetControlFactory(ui::Kind::MediaPlayer,
                       [makeEngine = std::move(makeEngine)](ui::Window& w, const ui::ControlDesc& desc) {
                         return std::make_unique<MediaPlayer>(w, desc, makeEngine());
                       });
}

}  // namespace media
