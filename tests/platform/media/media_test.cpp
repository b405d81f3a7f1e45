// The media player control on the headless backend. Every behaviour runs
// against both engines: the simulated one (virtual clock) and libmpv (audio
// output "null") playing short WAV files from a server on 127.0.0.1.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/media.h"
#include "platform/text/text.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/runtime.h"

namespace {

using media::kMediaEnded;
using media::kPaused;
using media::kPlaying;
using media::kStopped;
using media::kTransitioning;
using Strings = std::vector<std::string>;
using States = std::vector<int>;

// The model's texts are GBK; this file is UTF-8.
std::string Gbk(const char* utf8) { return text::Utf8ToGb18030(utf8); }

// Mono 16-bit PCM at 8 kHz: a quiet tone of `ms` milliseconds.
std::string Wav(int ms) {
  const uint32_t samples = 8 * ms;
  std::string out;
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  out += "RIFF";
  put(36 + 2 * samples, 4);
  out += "WAVEfmt ";
  put(16, 4);         // format chunk size
  put(1, 2);          // PCM
  put(1, 2);          // mono
  put(8000, 4);       // samples per second
  put(8000 * 2, 4);   // bytes per second
  put(2, 2);          // block size
  put(16, 2);         // bits per sample
  out += "data";
  put(2 * samples, 4);
  for (uint32_t i = 0; i < samples; ++i) put(static_cast<uint16_t>((i / 8) % 2 ? 2000 : -2000), 2);
  return out;
}

// Serves a.wav, b.wav, c.wav (0.3 s) and long.wav (3 s); anything else is 404
// but for two addresses that lead elsewhere.
class WavServer {
 public:
  static WavServer& Get() {
    static WavServer server;
    return server;
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  WavServer() {
    // Only this server may be reached, never through a proxy.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(v);
    const std::string shortWav = Wav(300), longWav = Wav(3000);
    for (const char* name : {"/a.wav", "/b.wav", "/c.wav"})
      server_.Get(name, [shortWav](const httplib::Request&, httplib::Response& res) {
        res.set_content(shortWav, "audio/wav");
      });
    server_.Get("/long.wav", [longWav](const httplib::Request&, httplib::Response& res) {
      res.set_content(longWav, "audio/wav");
    });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server_.Get("/list.m3u", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content("#EXTM3U\n" + Base() + "a.wav\nfile:///etc/hostname\n", "audio/x-mpegurl");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~WavServer() {
    server_.stop();
    thread_.join();
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// What the control asks of its engine and what the engine answers, the
// address shortened to its last part.
class RecordingEngine final : public media::Engine, private media::Engine::Sink {
 public:
  RecordingEngine(std::unique_ptr<media::Engine> inner, Strings& log) : inner_(std::move(inner)), log_(log) {
    inner_->SetSink(this);
  }
  void SetSink(media::Engine::Sink* sink) override { outer_ = sink; }
  void Open(const std::string& url) override {
    log_.push_back("open " + url.substr(url.rfind('/') + 1));
    inner_->Open(url);
  }
  void Stop() override {
    log_.push_back("stop");
    inner_->Stop();
  }
  void Pause(bool paused) override {
    log_.push_back(paused ? "pause" : "resume");
    inner_->Pause(paused);
  }
  double Position() const override { return inner_->Position(); }
  double Duration() const override { return inner_->Duration(); }
  void SetVolume(int percent) override {
    log_.push_back("volume " + std::to_string(percent));
    inner_->SetVolume(percent);
  }

 private:
  void OnStarted() override {
    log_.push_back("started");
    if (outer_) outer_->OnStarted();
  }
  void OnEnded(bool error) override {
    log_.push_back(error ? "failed" : "ended");
    if (outer_) outer_->OnEnded(error);
  }
  // Not logged: how often it comes depends on the engine.
  void OnTime() override {
    if (outer_) outer_->OnTime();
  }

  std::unique_ptr<media::Engine> inner_;
  Strings& log_;
  media::Engine::Sink* outer_ = nullptr;
};

enum class EngineKind { Simulated, Mpv };

ui::FormDesc PlayerForm() {
  ui::FormDesc f;
  f.name = "player";
  f.rect = {0, 0, 300, 100};
  ui::ControlDesc c;
  c.name = "media";
  c.kind = ui::Kind::MediaPlayer;
  c.events = {{ui::Event::PlayStateChanged, "state"}};
  f.controls.push_back(c);
  return f;
}

class PlayerFixture {
 protected:
  explicit PlayerFixture(EngineKind kind) : kind_(kind), scope_(backend_, table_) {
    table_.Bind("state", [this](int state) {
      states_.push_back(state);
      if (onState_) onState_(state);
      if (state == kStopped) rt().QuitMessageLoop();
      return 0;
    });
    media::InstallMediaPlayer(rt(), [this] {
      return std::make_unique<RecordingEngine>(
          kind_ == EngineKind::Mpv ? media::MakeMpvEngine("null") : media::MakeSimulatedEngine(), log_);
    });
    NewWindow();
  }

  ui::Runtime& rt() { return scope_.Get(); }
  media::MediaPlayer& player() { return window_->Get<media::MediaPlayer>("media"); }
  static std::string Url(const std::string& name) { return WavServer::Get().Base() + name; }

  // A fresh player window, with nothing recorded yet.
  void NewWindow() {
    window_ = &rt().Load(form_);
    states_.clear();
    log_.clear();
    onState_ = nullptr;
  }

  media::PlaylistRef ListOf(const Strings& names) {
    auto list = std::make_shared<media::Playlist>();
    for (const auto& name : names) list->Append(player().NewMedia(Url(name)));
    return list;
  }

  // Runs the loop until a handler quits it (the player reaching "stopped").
  void RunLoop() { rt().RunMessageLoop(); }

  // Ends the loop 5 s from now on the virtual clock: past the end of any
  // item a stopped or abandoned player could still report.
  void QuitLater() {
    rt().CallLater(5000, [this] { rt().QuitMessageLoop(); });
  }

  // For libmpv, also lets real time pass beyond the end of a short file and
  // delivers whatever mpv still sends.
  void DrainRealTime() {
    if (kind_ != EngineKind::Mpv) return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    for (auto left = until - Clock::now(); left.count() > 0; left = until - Clock::now()) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
      if (rt().WaitForPosted(static_cast<int>(ms))) rt().DeliverPosted();
    }
  }

  void Settle() {
    QuitLater();
    RunLoop();
    DrainRealTime();
  }

  // The clock the engine plays by: virtual for the simulated engine, real
  // for libmpv.
  long long EngineNow() const {
    if (kind_ == EngineKind::Simulated) return backend_.Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Processes events as a waiting handler does until `done`; false after
  // 10 s on either clock.
  bool RunUntil(const std::function<bool()>& done) {
    const long long virtualEnd = backend_.Now() + 10000;
    const auto realEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (backend_.Now() > virtualEnd || std::chrono::steady_clock::now() > realEnd) return false;
      rt().ProcessPendingEvents();
    }
    return true;
  }

  // Lets `ms` pass on the engine's clock while events are processed.
  void Pass(long long ms) {
    const long long until = EngineNow() + ms;
    ASSERT_TRUE(RunUntil([&] { return EngineNow() >= until; }));
  }

  EngineKind kind_;
  Strings log_;  // outlives the engines, which go with the run time
  ui::headless::FatalAsException fatal_;
  ui::headless::Backend backend_;
  ui::HandlerTable table_;
  ui::FormDesc form_ = PlayerForm();
  ui::RuntimeScope scope_;
  ui::Window* window_ = nullptr;
  States states_;
  std::function<void(int)> onState_;
};

class MediaPlayerTest : public ::testing::TestWithParam<EngineKind>, public PlayerFixture {
 protected:
  MediaPlayerTest() : PlayerFixture(GetParam()) {}
};

TEST_P(MediaPlayerTest, PlaylistPlaysThroughToStopped) {
  player().SetCurrentPlaylist(ListOf({"a.wav", "b.wav", "c.wav"}));
  EXPECT_TRUE(states_.empty()) << "a new current list does not start by itself";
  player().Play();
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 8, 9, 3, 8, 9, 3, 8, 1}));
  EXPECT_EQ(player().StateHistory(), states_);
  EXPECT_EQ(log_, (Strings{"open a.wav", "started", "ended", "open b.wav", "started", "ended", "open c.wav",
                           "started", "ended"}));
  EXPECT_EQ(rt().ExternalSources(), 0);
}

// The simulated engine fails addresses whose path holds "404"; a server's
// port may hold those digits too, and then everything must still play.
TEST(SimulatedEngine, APortWith404InItIsNoFailure) {
  ui::headless::Backend backend;
  ui::HandlerTable table;
  std::vector<int> states;
  table.Bind("state", [&states](int state) {
    states.push_back(state);
    return 0;
  });
  ui::RuntimeScope scope(backend, table);
  media::InstallMediaPlayer(scope.Get(), [] { return media::MakeSimulatedEngine(); });
  const ui::FormDesc form = PlayerForm();
  auto& player = scope.Get().Load(form).Get<media::MediaPlayer>("media");
  player.SetUrl("http://127.0.0.1:40404/audio/a.wav");
  while (states.empty() || states.back() != kStopped) scope.Get().ProcessPendingEvents();
  EXPECT_EQ(states, (States{9, 3, 8, 1}));
  player.SetUrl("http://127.0.0.1:8080/missing-404.wav");
  while (states.back() != kStopped || states.size() < 7) scope.Get().ProcessPendingEvents();
  EXPECT_EQ(states, (States{9, 3, 8, 1, 9, 8, 1}));
}

TEST_P(MediaPlayerTest, SetUrlReplacesTheListWithOneItemAndPlaysIt) {
  player().CurrentPlaylist()->Append(player().NewMedia(Url("b.wav")));
  player().SetUrl(Url("a.wav"));
  ASSERT_EQ(player().CurrentPlaylist()->Count(), 1);
  EXPECT_EQ(player().CurrentPlaylist()->Item(0).Url(), Url("a.wav"));
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open a.wav", "started", "ended"}));
  EXPECT_EQ(player().Url(), Url("a.wav"));
  EXPECT_EQ(rt().ExternalSources(), 0);
}

TEST_P(MediaPlayerTest, StoppingInTheMiddleGivesStoppedAndNoEnd) {
  player().Stop();  // nothing plays yet
  EXPECT_TRUE(states_.empty());
  EXPECT_TRUE(log_.empty());

  struct Case {
    const char* how;
    bool inside;  // from inside the playing event, or from the loop later
    std::function<void(media::MediaPlayer&)> stop;
  };
  const Case cases[] = {
      {"Stop inside the event", true, [](media::MediaPlayer& p) { p.Stop(); }},
      {"Stop later", false, [](media::MediaPlayer& p) { p.Stop(); }},
      {"clearing the current list", false, [](media::MediaPlayer& p) { p.CurrentPlaylist()->Clear(); }},
      {"a new current list", false, [](media::MediaPlayer& p) { p.SetCurrentPlaylist(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    NewWindow();
    media::MediaPlayer& p = player();
    onState_ = [&](int state) {
      if (state != kPlaying) return;
      if (c.inside)
        c.stop(p);
      else
        rt().CallLater(0, [&] { c.stop(p); });
    };
    p.SetCurrentPlaylist(ListOf({"a.wav", "b.wav"}));
    p.Play();
    RunLoop();
    Settle();
    EXPECT_EQ(states_, (States{9, 3, 1}));
    EXPECT_EQ(log_, (Strings{"open a.wav", "started", "stop"}));
    EXPECT_EQ(rt().ExternalSources(), 0);
  }
}

TEST_P(MediaPlayerTest, FailedAndRefusedItemsCountAsEndedAndTheListGoesOn) {
  // A missing file, then two addresses the control refuses itself.
  auto list = std::make_shared<media::Playlist>();
  for (const auto& url :
       {Url("a.wav"), Url("missing-404.wav"), std::string("file:///etc/hostname"), std::string(), Url("c.wav")})
    list->Append(player().NewMedia(url));
  player().SetCurrentPlaylist(list);
  player().Play();
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 8, 9, 8, 9, 8, 9, 8, 9, 3, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open a.wav", "started", "ended", "open missing-404.wav", "failed", "open c.wav",
                           "started", "ended"}));
  EXPECT_EQ(rt().ExternalSources(), 0);
}

TEST_P(MediaPlayerTest, AddressesOtherThanHttpNeverReachTheEngine) {
  for (const char* url : {"", "file:///etc/hostname", "FILE:///etc/hostname", "edl://%5%file:///etc/hostname",
                          "av://lavfi:sine", "ftp://127.0.0.1/a.wav", "a.wav", "/a.wav", "http://", " http://x/"}) {
    SCOPED_TRACE(url);
    states_.clear();
    player().SetUrl(url);
    RunLoop();
    EXPECT_EQ(states_, (States{9, 8, 1}));
    EXPECT_EQ(log_, Strings{});
  }
}

TEST_P(MediaPlayerTest, DestroyingTheWindowEndsPlaybackWithoutFurtherEvents) {
  struct Case {
    const char* how;
    int at;       // the state whose event destroys the window
    int atCount;  // its how-manieth time
    bool inside;
    States states;
    Strings log;
  };
  const Case cases[] = {
      {"inside the playing event", kPlaying, 2, true, {9, 3, 8, 9, 3},
       {"open a.wav", "started", "ended", "open long.wav", "started", "stop"}},
      {"while playing, from the loop", kPlaying, 2, false, {9, 3, 8, 9, 3},
       {"open a.wav", "started", "ended", "open long.wav", "started", "stop"}},
      {"inside the end event, more to come", kMediaEnded, 1, true, {9, 3, 8},
       {"open a.wav", "started", "ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    NewWindow();
    media::MediaPlayer& p = player();
    ui::Window& w = *window_;
    rt().Pin(w);  // looked at below, after it is gone
    int seen = 0;
    onState_ = [&](int state) {
      if (state != c.at || ++seen != c.atCount) return;
      if (c.inside)
        w.Destroy();
      else
        rt().CallLater(0, [&] { w.Destroy(); });
      QuitLater();
    };
    p.SetCurrentPlaylist(ListOf({"a.wav", "long.wav", "b.wav"}));
    p.Play();
    RunLoop();
    EXPECT_FALSE(w.Exists());
    EXPECT_EQ(states_, c.states);
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(rt().ExternalSources(), 0);
    // The program may still call it: nothing plays in a window that is gone.
    p.Play();
    p.SetUrl(Url("a.wav"));
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(states_, c.states);
    // The engine goes with its window, not at the end of the program.
    while (rt().DeliverOneDue()) {
    }
    EXPECT_EQ(p.GetEngine(), nullptr);
    rt().Unpin(w);
  }
}

TEST_P(MediaPlayerTest, HandlersTakeOverFromInsideTheEndEvent) {
  struct Case {
    const char* how;
    std::function<void(media::MediaPlayer&)> next;
  };
  const Case cases[] = {
      {"SetUrl", [](media::MediaPlayer& p) { p.SetUrl(Url("c.wav")); }},
      {"Clear, Append, Play",
       [](media::MediaPlayer& p) {
         p.CurrentPlaylist()->Clear();
         p.CurrentPlaylist()->Append(p.NewMedia(Url("c.wav")));
         p.Play();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    NewWindow();
    media::MediaPlayer& p = player();
    bool done = false;
    onState_ = [&](int state) {
      if (state == kMediaEnded && !done) {
        done = true;
        c.next(p);
      }
    };
    p.SetCurrentPlaylist(ListOf({"a.wav", "b.wav"}));
    p.Play();
    RunLoop();
    EXPECT_EQ(states_, (States{9, 3, 8, 9, 3, 8, 1}));
    EXPECT_EQ(log_, (Strings{"open a.wav", "started", "ended", "open c.wav", "started", "ended"}));
  }
}

TEST_P(MediaPlayerTest, AHandlerMayWaitForTheEndInsideThePlayingEvent) {
  // As a handler that processes pending events until the chapter is over
  // (bounded: a player that never reports the end would keep it there).
  onState_ = [this](int state) {
    if (state != kPlaying) return;
    const long long until = backend_.Now() + 10000;
    while (player().State() == kPlaying && backend_.Now() < until) rt().ProcessPendingEvents();
    EXPECT_NE(player().State(), kPlaying) << "the end never came to the handler that waited for it";
  };
  player().SetCurrentPlaylist(ListOf({"a.wav", "b.wav"}));
  player().Play();
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 8, 9, 3, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open a.wav", "started", "ended", "open b.wav", "started", "ended"}));
  EXPECT_EQ(rt().ExternalSources(), 0);
}

TEST_P(MediaPlayerTest, PauseHoldsTheItemAndResumeGoesOnWithIt) {
  long long startedAt = -1, endedAt = -1;
  onState_ = [&](int state) {
    if (state == kPlaying && startedAt < 0) startedAt = EngineNow();
    if (state == kMediaEnded) endedAt = EngineNow();
  };
  player().SetCurrentPlaylist(ListOf({"long.wav"}));
  player().Play();
  ASSERT_TRUE(RunUntil([&] { return player().Position() >= 1.0; })) << "the position never passed 1 s";

  ASSERT_TRUE(player().UserCommand(media::kCommandPlayPause, 0));
  EXPECT_EQ(player().State(), kPaused);
  const long long pausedAt = EngineNow();
  const double heldAt = player().Position();
  // Longer than what is left of the item: one that went on would end here.
  Pass(2500);
  EXPECT_NEAR(player().Position(), heldAt, 0.05) << "the position moved while paused";
  EXPECT_EQ(player().State(), kPaused);
  const long long pausedFor = EngineNow() - pausedAt;

  ASSERT_TRUE(player().UserCommand(media::kCommandPlayPause, 0));
  EXPECT_EQ(player().State(), kPlaying);
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 2, 3, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open long.wav", "started", "pause", "resume", "ended"}));
  // The item went on from where it was held: its 3 s of sound plus the pause.
  const long long playedFor = endedAt - startedAt;
  if (kind_ == EngineKind::Simulated) {
    EXPECT_EQ(playedFor, 3000 + pausedFor);
  } else {
    EXPECT_GE(playedFor, 3000 + pausedFor - 300);
    EXPECT_LE(playedFor, 3000 + pausedFor + 2000);
  }
  EXPECT_EQ(rt().ExternalSources(), 0);
}

TEST_P(MediaPlayerTest, StopCommandStopsAndPlayCommandStartsTheCurrentItemAgain) {
  struct Case {
    const char* how;
    bool pauseFirst;
    States states;
    Strings log;
  };
  const Case cases[] = {
      {"stopped while playing", false, {9, 3, 1, 9, 3, 8, 9, 3, 8, 1},
       {"open a.wav", "started", "stop", "open a.wav", "started", "ended", "open b.wav", "started", "ended"}},
      // A pause must not carry over into the item opened next.
      {"stopped while paused", true, {9, 3, 2, 1, 9, 3, 8, 9, 3, 8, 1},
       {"open a.wav", "started", "pause", "stop", "open a.wav", "started", "ended", "open b.wav", "started",
        "ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    NewWindow();
    media::MediaPlayer& p = player();
    p.SetCurrentPlaylist(ListOf({"a.wav", "b.wav"}));
    ASSERT_TRUE(p.UserCommand(media::kCommandPlayPause, 0)) << "play from stopped";
    ASSERT_TRUE(RunUntil([&] { return p.State() == kPlaying; }));
    if (c.pauseFirst) {
      ASSERT_TRUE(p.UserCommand(media::kCommandPlayPause, 0));
    }
    ASSERT_TRUE(p.UserCommand(media::kCommandStop, 0));
    EXPECT_EQ(p.State(), kStopped);
    EXPECT_EQ(p.Position(), 0);
    ASSERT_TRUE(p.UserCommand(media::kCommandPlayPause, 0));
    RunLoop();
    EXPECT_EQ(states_, c.states);
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(rt().ExternalSources(), 0);
  }
}

TEST_P(MediaPlayerTest, CommandsTheControlDoesNotTake) {
  EXPECT_FALSE(player().UserCommand(99, 0));
  // Out of the user's reach: a hidden window takes no command.
  window_->SetVisible(false);
  EXPECT_FALSE(player().UserCommand(media::kCommandVolume, 10));
  EXPECT_FALSE(player().UserCommand(media::kCommandPlayPause, 0));
  EXPECT_EQ(player().Volume(), 100);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(states_.empty());
}

TEST_P(MediaPlayerTest, VolumeCommandReachesTheEngine) {
  const std::pair<int, int> cases[] = {{40, 40}, {0, 0}, {150, 100}, {-5, 0}};
  for (const auto& [asked, set] : cases) {
    SCOPED_TRACE(asked);
    log_.clear();
    ASSERT_TRUE(player().UserCommand(media::kCommandVolume, asked));
    EXPECT_EQ(player().Volume(), set);
    EXPECT_EQ(log_, Strings{"volume " + std::to_string(set)});
  }
}

TEST_P(MediaPlayerTest, StatusLineFollowsStateAndPosition) {
  EXPECT_EQ(player().Text(), Gbk("停止"));
  Strings seen;
  auto look = [&] {
    if (seen.empty() || seen.back() != player().Text()) seen.push_back(player().Text());
  };
  onState_ = [&](int) { look(); };
  player().SetCurrentPlaylist(ListOf({"long.wav"}));
  player().Play();
  ASSERT_TRUE(RunUntil([&] {
    look();
    return player().Position() >= 2.0 && player().Text() == Gbk("播放 00:02/00:03");
  })) << "last status line seen: " << text::Gb18030ToUtf8(player().Text());
  player().Pause();
  EXPECT_EQ(player().Text(), Gbk("暂停 00:02/00:03"));
  player().Resume();
  RunLoop();
  look();
  // Every whole second shows; libmpv may tell the length a moment after it plays.
  const Strings whole = {Gbk("连接中..."), Gbk("播放 00:00/00:03"), Gbk("播放 00:01/00:03"),
                         Gbk("播放 00:02/00:03"), Gbk("暂停 00:02/00:03"), Gbk("播放 00:02/00:03"), Gbk("停止")};
  Strings got = seen;
  if (kind_ == EngineKind::Mpv && got.size() > 2 && got[1] == Gbk("播放 00:00")) got.erase(got.begin() + 1);
  EXPECT_EQ(got, whole);
}

TEST(MediaStatusText, ShowsStateWordAndClock) {
  struct Case {
    int state;
    double position;
    double duration;
    const char* text;
  };
  const Case cases[] = {
      {kPlaying, 133.7, 180, "播放 02:13/03:00"},
      {kPaused, 133.7, 180, "暂停 02:13/03:00"},
      {kPlaying, 5.9, 0, "播放 00:05"},              // length not known yet
      {kPlaying, 179.9, 179.98, "播放 02:59/03:00"},  // the length rounds, the position does not
      {kPlaying, 3725, 7200, "播放 1:02:05/2:00:00"},
      {kPlaying, -0.02, 180, "播放 00:00/03:00"},
      {kTransitioning, 0, 0, "连接中..."},
      {kStopped, 12, 180, "停止"},
      {kMediaEnded, 180, 180, "停止"},
      {media::kUndefined, 0, 0, "停止"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = media::MediaPlayer::StatusText(c.state, c.position, c.duration);
    EXPECT_EQ(line, Gbk(c.text));
    EXPECT_EQ(text::Utf8ToGb18030(text::Gb18030ToUtf8(line)), line) << "not a clean GBK text";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, MediaPlayerTest, ::testing::Values(EngineKind::Simulated, EngineKind::Mpv),
                         [](const ::testing::TestParamInfo<EngineKind>& info) {
                           return info.param == EngineKind::Mpv ? "Mpv" : "Simulated";
                         });

// Only libmpv could follow an http address somewhere else.
class MpvPlayerTest : public PlayerFixture, public ::testing::Test {
 protected:
  MpvPlayerTest() : PlayerFixture(EngineKind::Mpv) {}
};

TEST_F(MpvPlayerTest, AnAddressThatLeadsElsewhereIsNotFollowed) {
  player().SetCurrentPlaylist(ListOf({"to-file", "list.m3u"}));
  player().Play();
  RunLoop();
  EXPECT_EQ(states_, (States{9, 8, 9, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open to-file", "failed", "open list.m3u", "failed"}));
}

}  // namespace
