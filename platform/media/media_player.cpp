#include <algorithm>
#include <cctype>

#include "platform/media/media.h"

namespace media {

namespace {
// While an item plays, how often the control looks whether its window still
// exists: the run time tells controls nothing when their window goes, and a
// closed player must fall silent.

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
}

MediaPlayer::~MediaPlayer() {
  ++ticket_;
  if (playlist_->player_ == this) playlist_->player_ = nullptr;
  // Destroying the engine ends its sound; no command goes to it, as the run
  // time it would answer through may be going away too.
  engine_->SetSink(nullptr);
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
  engine_->SetVolume(volume_);
}

void MediaPlayer::SetUrl(const std::string& url) {
  ++ticket_;
  const bool wasOpen = open_;
  if (open_) {
    open_ = false;
    engine_->Stop();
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
  if (open_ || Gone() || playlist_->Count() == 0) return;
  OpenItem(index_ >= 0 && index_ < playlist_->Count() ? index_ : 0);
}

void MediaPlayer::Stop() {
  ++ticket_;
  if (open_) {
    open_ = false;
    engine_->Stop();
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
  const uint64_t ticket = ++ticket_;
  const std::string url = playlist_->Item(index).Url();
  url_ = url;
  SetState(kTransitioning);
  if (Gone() || ticket != ticket_) return;  // a handler took over
  if (!Playable(url)) {
    // Refused here, never handed to the engine; it ends as a failed item
    // does, from the loop rather than from inside this call.
    Owner().GetRuntime().CallLater(0, [this, ticket] {
      if (ticket == ticket_) ItemEnded();
    });
    return;
  }
  engine_->Open(url);
}

void MediaPlayer::OnWindowDestroyed() { Shutdown(); }

void MediaPlayer::OnStarted() {
  if (Gone() || !open_) return;
  SetState(kPlaying);
  Gone();  // closed from inside the event: silence now
}

void MediaPlayer::OnEnded(bool /*error*/) { ItemEnded(); }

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

void MediaPlayer::Shutdown() {
  ++ticket_;
  if (open_) {
    open_ = false;
    engine_->Stop();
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
  Fire(ui::Event::PlayStateChanged, state);
}

// ---------------------------------------------------------------- install

void InstallMediaPlayer(ui::Runtime& rt, std::function<std::unique_ptr<Engine>()> makeEngine) {
  rt.SetControlFactory(ui::Kind::MediaPlayer,
                       [makeEngine = std::move(makeEngine)](ui::Window& w, const ui::ControlDesc& desc) {
                         return std::make_unique<MediaPlayer>(w, desc, makeEngine());
                       });
}

}  // namespace media
