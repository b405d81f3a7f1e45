// The media player control on the headless backend. Every behaviour runs
// against both engines: the simulated one (virtual clock) and libmpv (audio
// output "null") playing short WAV files from a server on 127.0.0.1.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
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
using media::kReady;
using media::kStopped;
using media::kTransitioning;
using Strings = std::vector<std::string>;
using States = std::vector<int>;

// The model's texts are GBK; this file is UTF-8.
std::string Gbk(const char* utf8) { return text::Utf8ToGb18030(utf8); }

// Mono 16-bit PCM at `rate` Hz: a quiet tone of `ms` milliseconds.
std::string Wav(int ms, uint32_t rate = 8000) {
  const uint32_t samples = rate / 1000 * ms;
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
  put(rate, 4);       // samples per second
  put(rate * 2, 4);   // bytes per second
  put(2, 2);          // block size
  put(16, 2);         // bits per sample
  out += "data";
  put(2 * samples, 4);
  for (uint32_t i = 0; i < samples; ++i) put(static_cast<uint16_t>((i / 8) % 2 ? 2000 : -2000), 2);
  return out;
}

// Serves a.wav, b.wav, c.wav (0.3 s) and long.wav (3 s); cut.wav announces
// 3 s and breaks off after the first; page.html is no audio; anything else
// is 404 but for two addresses that lead elsewhere.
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
    // At a high rate, so that the break comes after the start: a player
    // reads the first part at once to learn what it plays.
    const std::string cutWav = Wav(3000, 48000);
    server_.Get("/cut.wav", [cutWav](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(cutWav.size(), "audio/wav",
                               [cutWav](size_t offset, size_t length, httplib::DataSink& sink) {
                                 const size_t cut = cutWav.size() / 3;
                                 if (offset >= cut) return false;  // drops the connection
                                 sink.write(cutWav.data() + offset, std::min(length, cut - offset));
                                 return true;
                               });
    });
    // The same, but the connection breaks only the first time: what is
    // asked for again with a range comes.
    server_.Get("/blip.wav", [cutWav, this](const httplib::Request&, httplib::Response& res) {
      const bool first = blips_++ == 0;
      res.set_content_provider(cutWav.size(), "audio/wav",
                               [cutWav, first](size_t offset, size_t length, httplib::DataSink& sink) {
                                 const size_t cut = first ? cutWav.size() / 3 : cutWav.size();
                                 if (offset >= cut) return false;
                                 sink.write(cutWav.data() + offset, std::min(length, cut - offset));
                                 return true;
                               });
    });
    server_.Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>not here</body></html>", "text/html");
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
  std::atomic<int> blips_{0};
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
  void OnEnded() override {
    log_.push_back("ended");
    if (outer_) outer_->OnEnded();
  }
  void OnFailed(media::Failure why) override {
    log_.push_back(why == media::Failure::kSite      ? "failed site"
                   : why == media::Failure::kBroken  ? "failed broken"
                                                     : "failed sound");
    if (outer_) outer_->OnFailed(why);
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
      if (state == kStopped || state == kReady) rt().QuitMessageLoop();
      return 0;
    });
    media::InstallMediaPlayer(rt(), [this] {
      return std::make_unique<RecordingEngine>(
          kind_ == EngineKind::Mpv ? media::MakeMpvEngine(audioOutput_) : media::MakeSimulatedEngine(Simulated()), log_);
    });
    NewWindow();
  }

  // The simulated engine fails as the server's addresses do with libmpv.
  static media::SimulatedOptions Simulated() {
    media::SimulatedOptions options;
    options.fails = [](const std::string& url) -> std::optional<media::SimulatedFailure> {
      if (url.find("cut.wav") != std::string::npos) return media::SimulatedFailure{media::Failure::kBroken, 0, 1000};
      for (const char* bad : {"404", "page.html", "to-file", "list.m3u", RefusedPort().c_str()})
        if (url.find(bad) != std::string::npos) return media::SimulatedFailure{};
      return std::nullopt;
    };
    return options;
  }
  // A local port nothing listens on.
  static const std::string& RefusedPort() {
    static const std::string port = [] {
      // Bound for a moment to learn a free number, never listened on.
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof addr;
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
      ::close(fd);
      return ":" + std::to_string(ntohs(addr.sin_port)) + "/";
    }();
    return port;
  }

  ui::Runtime& rt() { return scope_.Get(); }
  media::MediaPlayer& player() { return window_->Get<media::MediaPlayer>("media"); }
  static std::string Url(const std::string& name) { return WavServer::Get().Base() + name; }

  // A fresh player window, with nothing recorded yet. The window before goes
  // first, with its engine: libmpv tells the network layer's messages to the
  // oldest live core only, as in the program, which has one at a time.
  void NewWindow() {
    if (window_ && window_->Exists()) window_->Destroy();
    while (rt().DeliverOneDue()) {
    }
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
  std::string audioOutput_ = "null";  // libmpv's, for windows made from now on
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
  while (states.back() != kReady) scope.Get().ProcessPendingEvents();
  EXPECT_EQ(states, (States{9, 3, 8, 1, 9, 10}));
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

// An item that fails is no end: no state 8 for it, the control stays on it
// (kReady, the reason on the status line) and the list goes no further.
TEST_P(MediaPlayerTest, AFailedItemStopsTheListWhereItIs) {
  struct Case {
    const char* how;
    std::string url;
    States states;
    Strings log;  // after a.wav's
    media::Failure why;
  };
  const Case cases[] = {
      {"404", Url("missing-404.wav"), {9, 3, 8, 9, 10}, {"open missing-404.wav", "failed site"}, media::Failure::kSite},
      {"connection refused", "http://127.0.0.1" + RefusedPort() + "x.wav", {9, 3, 8, 9, 10},
       {"open x.wav", "failed site"}, media::Failure::kSite},
      {"not audio", Url("page.html"), {9, 3, 8, 9, 10}, {"open page.html", "failed site"}, media::Failure::kSite},
      {"body broken off", Url("cut.wav"), {9, 3, 8, 9, 3, 10}, {"open cut.wav", "started", "failed broken"},
       media::Failure::kBroken},
      {"empty address, refused by the control", "", {9, 3, 8, 9, 10}, {}, media::Failure::kSite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    NewWindow();
    media::MediaPlayer& p = player();
    auto list = ListOf({"a.wav"});
    list->Append(p.NewMedia(c.url));
    list->Append(p.NewMedia(Url("c.wav")));
    p.SetCurrentPlaylist(list);
    p.Play();
    RunLoop();
    Settle();
    EXPECT_EQ(states_, c.states);
    Strings log = {"open a.wav", "started", "ended"};
    log.insert(log.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(log_, log);
    EXPECT_EQ(p.State(), kReady);
    EXPECT_EQ(p.Url(), c.url);
    EXPECT_EQ(p.Text(), media::MediaPlayer::FailureText(c.why));
    EXPECT_EQ(rt().ExternalSources(), 0);
  }
  // Play tries the failed item again; a stop clears the reason.
  log_.clear();
  player().Play();
  EXPECT_EQ(player().Text(), Gbk("连接中..."));
  player().Stop();
  EXPECT_EQ(player().Text(), Gbk("停止"));
}

TEST_P(MediaPlayerTest, AddressesOtherThanHttpNeverReachTheEngine) {
  for (const char* url : {"", "file:///etc/hostname", "FILE:///etc/hostname", "edl://%5%file:///etc/hostname",
                          "av://lavfi:sine", "ftp://127.0.0.1/a.wav", "a.wav", "/a.wav", "http://", " http://x/"}) {
    SCOPED_TRACE(url);
    states_.clear();
    player().SetUrl(url);
    RunLoop();
    EXPECT_EQ(states_, (States{9, 10}));
    EXPECT_EQ(log_, Strings{});
    EXPECT_EQ(player().Text(), media::MediaPlayer::FailureText(media::Failure::kSite));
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
  EXPECT_EQ(media::MediaPlayer::FailureText(media::Failure::kSite), Gbk("本章无法播放：网站没有应答"));
  EXPECT_EQ(media::MediaPlayer::FailureText(media::Failure::kBroken), Gbk("本章没有播完：网站中途断开"));
  EXPECT_EQ(media::MediaPlayer::FailureText(media::Failure::kNoSound), Gbk("本章无法播放：没有声音输出"));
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
  for (const char* name : {"to-file", "list.m3u"}) {
    SCOPED_TRACE(name);
    NewWindow();
    player().SetUrl(Url(name));
    RunLoop();
    EXPECT_EQ(states_, (States{9, 10}));
    EXPECT_EQ(log_, (Strings{std::string("open ") + name, "failed site"}));
  }
}

// A connection that breaks once and is taken up again, where the site
// serves the rest, is no failure.
TEST_F(MpvPlayerTest, ABreakThatIsMadeGoodIsNoFailure) {
  player().SetCurrentPlaylist(ListOf({"blip.wav", "a.wav"}));
  player().Play();
  RunLoop();
  EXPECT_EQ(states_, (States{9, 3, 8, 9, 3, 8, 1}));
  EXPECT_EQ(log_, (Strings{"open blip.wav", "started", "ended", "open a.wav", "started", "ended"}));
}

// No sound card: ALSA with an empty configuration knows no device. mpv would
// "play" the file silently (and says it has started); the control tells it
// as a failure at once and plays nothing after it.
TEST_F(MpvPlayerTest, NoAudioOutputFailsTheItemAndNothingAdvances) {
  const std::string config = testing::TempDir() + "korvane-empty-alsa.conf";
  { FILE* f = std::fopen(config.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  const char* old = std::getenv("ALSA_CONFIG_PATH");
  const std::string saved = old ? old : "";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  audioOutput_ = "alsa";
  NewWindow();
  player().SetCurrentPlaylist(ListOf({"a.wav", "b.wav"}));
  player().Play();
  RunLoop();
  Settle();
  EXPECT_EQ(states_, (States{9, 10}));
  EXPECT_EQ(log_, (Strings{"open a.wav", "failed sound"}));
  EXPECT_EQ(player().Text(), media::MediaPlayer::FailureText(media::Failure::kNoSound));
  EXPECT_EQ(rt().ExternalSources(), 0);
  if (old) ::setenv("ALSA_CONFIG_PATH", saved.c_str(), 1); else ::unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
