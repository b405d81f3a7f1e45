// Playback of chapters, continuous play and the advance on play-state changes,
// on the simulated media engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/files/settings.h"
#include "platform/media/media.h"
#include "platform/text/text.h"
#include "player/player.h"
#include "tests/support/program_fixture.h"

namespace {

class PlaybackTest : public ProgramTest {
 protected:
  void WithBook(const std::string& id, const std::function<void(ui::Window&)>& body,
                const std::function<void()>& afterMain = {}) {
    WithPlayer(id, " 蜀山 ", body, afterMain);
  }
  static ui::ListView& List(ui::Window& w) { return w.Get<ui::ListView>("超级列表框1"); }
  static media::MediaPlayer& Control(ui::Window& w) { return w.Get<media::MediaPlayer>("播放器1"); }
  int Lookups() {
    int n = 0;
    for (const auto& r : Requests()) n += r.rfind("/ylurl.aspx", 0) == 0;
    return n;
  }
  std::string AudioFor(const std::string& code, int n) {
    return site_.Root() + "audio/" + code + "-" + text::FromInt(n) + ".wav";
  }
};

TEST_F(PlaybackTest, SinglePlaySetsTheAddressTheSiteGives) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    w.Get<ui::CheckBox>("选择框1").SetChecked(false);
    ASSERT_TRUE(List(w).UserDoubleClick(3));
    EXPECT_EQ(Requests().back(), "/ylurl.aspx?id=p0025&n=4");
    EXPECT_EQ(gMediaUrl, AudioFor("p0025", 4));
    EXPECT_EQ(Control(w).Url(), gMediaUrl);
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 1);
    EXPECT_EQ(Record("小说章节"), "3");
    EXPECT_EQ(gChapterIndex, 3);
    EXPECT_FALSE(w["标签1"].Visible());
    EXPECT_EQ(w["标签1"].Text(), "正在读取列表，请稍候");
  });
}

TEST_F(PlaybackTest, ContinuousPlayQueuesTheRestOfThePage) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    bool mainShownDuringBuild = false;
    backend_.After(1, [&] { mainShownDuringBuild = Main().Visible() && Main()["标签2"].Visible() && !w.Visible(); });
    ASSERT_TRUE(List(w).UserDoubleClick(36));
    EXPECT_TRUE(mainShownDuringBuild);
    EXPECT_EQ(Lookups(), 4);
    media::PlaylistRef list = Control(w).CurrentPlaylist();
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Item(0).Url(), AudioFor("p0025", 37));
    EXPECT_EQ(list->Item(3).Url(), AudioFor("p0025", 40));
    EXPECT_EQ(gMediaUrl, AudioFor("p0025", 40));
    EXPECT_TRUE(w.Visible());
    EXPECT_FALSE(Main().Visible());
    EXPECT_FALSE(Main()["标签2"].Visible());
    EXPECT_EQ(Main().Get<ui::Timer>("时钟1").Interval(), 0);
    EXPECT_EQ(Control(w).State(), media::kTransitioning);

    // The last item of a page builds a list of one.
    ASSERT_TRUE(List(w).UserDoubleClick(39));
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 1);
  });
}

TEST_F(PlaybackTest, NoChosenChapterStopsAndAsks) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    w.Get<ui::CheckBox>("选择框1").SetChecked(false);
    ASSERT_TRUE(List(w).UserDoubleClick(7));
    List(w).SetCurrentItem(-1);
    backend_.AnswerBox(ui::kIdOk, "请选择要听的章节");
    PlaySelectedChapter();
    EXPECT_EQ(backend_.Boxes().size(), 1u);
    EXPECT_FALSE(w["标签1"].Visible());
    EXPECT_EQ(Record("小说章节"), "7");
    EXPECT_EQ(gChapterIndex, 7);
    EXPECT_EQ(Control(w).State(), media::kStopped);
  });
}

TEST_F(PlaybackTest, OpeningABookWhileResumeIsTickedPlaysItsFirstChapter) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    EXPECT_EQ(w["编辑框1"].Text(), "0");
    EXPECT_EQ(Requests().front(), "/Book/p0025.Html");
    EXPECT_EQ(Requests().at(1), "/ylurl.aspx?id=p0025&n=1");  // page 0 loads nothing
    EXPECT_EQ(List(w).CurrentItem(), 0);
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 40);
    EXPECT_EQ(gChapterIndex, 0);
    EXPECT_EQ(Record("小说章节"), "0");
    EXPECT_FALSE(Main().Visible());
  }, [this] {
    SetRecord("续播", "真");
    SetRecord("小说页数", "0");  // as opening a book from the grid leaves them
    SetRecord("小说章节", "0");
  });
}

TEST_F(PlaybackTest, ResumeGoesToTheSavedPageAndChapter) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    EXPECT_EQ(w["标签2"].Text(), "共3页 第3页");
    EXPECT_EQ(List(w).CurrentItem(), 5);
    EXPECT_EQ(Control(w).CurrentPlaylist()->Item(0).Url(), AudioFor("p0025", 86));
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 10);
    EXPECT_EQ(Record("小说页数"), "3");  // going to the saved page writes nothing
  }, [this] {
    SetRecord("续播", "真");
    SetRecord("小说页数", "3");
    SetRecord("小说章节", "5");
  });
}

TEST_F(PlaybackTest, EndOfAChapterMovesTheSelectionAndTheRecordOn) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    ASSERT_TRUE(List(w).UserDoubleClick(2));
    Player_PlayStateChanged(media::kPlaying);  // only 8 counts
    EXPECT_EQ(gChapterIndex, 2);
    Player_PlayStateChanged(media::kMediaEnded);
    EXPECT_EQ(gChapterIndex, 3);
    EXPECT_EQ(List(w).CurrentItem(), 3);
    EXPECT_EQ(Record("小说章节"), "3");
    EXPECT_EQ(Record("小说页数"), "1");
    EXPECT_TRUE(w.Get<ui::BalloonTip>("汽球提示框1").History().empty());

    w.Get<ui::CheckBox>("选择框1").SetChecked(false);
    Player_PlayStateChanged(media::kMediaEnded);
    EXPECT_EQ(gChapterIndex, 3);
  });
}

TEST_F(PlaybackTest, EndOfAPageTurnsToTheNextAndShowsTheBalloonWhenMinimised) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    ASSERT_TRUE(List(w).UserDoubleClick(39));
    w.SetState(ui::WindowState::Minimised);
    Player_PlayStateChanged(media::kMediaEnded);
    EXPECT_EQ(gChapterPage, 3);
    EXPECT_EQ(gChapterIndex, 0);
    EXPECT_EQ(Record("小说页数"), "3");
    EXPECT_EQ(Record("小说章节"), "0");
    EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 15);
    const auto& shown = w.Get<ui::BalloonTip>("汽球提示框1").History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "鼠标左键双击显示窗口\r\n正在播放:蜀山\r\n第81章");
    EXPECT_EQ(shown[0].x, 1280 - 30);
    EXPECT_EQ(shown[0].y, 1024 - 15);

    // The last page's last chapter: nothing further, the balloon all the same.
    w.SetState(ui::WindowState::Normal);
    ASSERT_TRUE(List(w).UserDoubleClick(14));
    w.SetState(ui::WindowState::Minimised);
    Player_PlayStateChanged(media::kMediaEnded);
    EXPECT_EQ(gChapterPage, 3);
    EXPECT_EQ(gChapterIndex, 14);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "鼠标左键双击显示窗口\r\n正在播放:蜀山\r\n第95章");
  });
}

TEST_F(PlaybackTest, AutomaticPageTurningOffStopsAtTheEndOfThePage) {
  WithBook("Book/p0025", [this](ui::Window& w) {
    w.Get<ui::CheckBox>("自动翻页选择框").SetChecked(false);
    ASSERT_TRUE(List(w).UserDoubleClick(39));
    const size_t before = Requests().size();
    Player_PlayStateChanged(media::kMediaEnded);
    EXPECT_EQ(Requests().size(), before);
    EXPECT_EQ(gChapterPage, 1);
    EXPECT_EQ(gChapterIndex, 39);
  });
}

TEST_F(PlaybackTest, ThePlaylistPlaysThroughOnItsOwnAndTheSelectionFollows) {
  WithBook("Book/w0003", [this](ui::Window& w) {  // 41 chapters: 40 and 1
    ASSERT_TRUE(List(w).UserDoubleClick(38));
    // Let the engine play both queued chapters and turn the page.
    while (gChapterPage == 1 && backend_.Now() < 60000) rt().ProcessPendingEvents();
    EXPECT_EQ(gChapterPage, 2);
    EXPECT_EQ(List(w).ItemCount(), 1);
    EXPECT_EQ(Record("小说页数"), "2");
  });
}

// A build that ends early still stops the main window's status text: the
// player window closed with Yes after a tray double-click brought it back, or
// the quit request met after a lookup.
TEST_F(PlaybackTest, ABuildThatEndsEarlyPutsTheMainStatusBack) {
  struct Case {
    const char* end;
    std::function<void(ui::Window&)> during;
    int lookups;  // after `during`; -1: fewer than the page's 40 in all
  };
  const Case cases[] = {
      {"closed from the tray",
       [this](ui::Window& w) {
         EXPECT_TRUE(w.UserTrayAction(ui::kTrayLeftDoubleClick));
         backend_.AnswerBox(ui::kIdYes, "是否退出本窗口返回主页面？");
         EXPECT_TRUE(w.UserClose());
       },
       -1},
      {"quit requested", [](ui::Window&) { gQuitRequested = 1; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    GlobalsScope fresh;
    site_.ClearLog();
    WithBook("Book/p0025", [&](ui::Window& w) {
      const int before = Lookups();
      ASSERT_TRUE(w.UserMinimise());
      while (!rt().Tray(w).shown) rt().ProcessPendingEvents();
      int atDuring = -1;
      When([&] { return Lookups() > before; }, [&] {
        atDuring = Lookups();
        c.during(w);
      });
      // The page turn under continuous play does this while minimised.
      List(w).SetCurrentItem(0);
      PlaySelectedChapter();
      EXPECT_FALSE(Main()["标签2"].Visible());
      EXPECT_EQ(Main().Get<ui::Timer>("时钟1").Interval(), 0);
      EXPECT_TRUE(Main().Visible());
      if (c.lookups >= 0) {
        EXPECT_EQ(Lookups() - atDuring, c.lookups);
        EXPECT_EQ(Control(w).CurrentPlaylist()->Count(), 0);
      } else {
        EXPECT_FALSE(w.Exists());
        EXPECT_LT(Lookups() - before, 40);
      }
    });
    if (PlayerWnd()) PlayerWnd()->Destroy();
    if (ui::Window* main = rt().Find(forms::MainForm().name)) main->Destroy();
  }
}

// A chapter that cannot be played is no chapter heard: whatever the failure,
// nothing after it is played, looked up or turned to, the record keeps the
// chapter that failed, and the player's bar says why. A normal end beside
// them still moves on.
TEST_F(PlaybackTest, AFailedChapterIsNeverTakenForAnEnd) {
  using media::Failure;
  using media::SimulatedFailure;
  struct Case {
    const char* how;
    std::optional<SimulatedFailure> audio;  // of chapter 38 (index 37), or of every chapter
    bool everyChapter;
    std::string lookup;  // scripted answer of chapter 38's lookup: "404", "empty" or none
    Failure why;
  };
  const Case cases[] = {
      {"audio answers 404", SimulatedFailure{}, false, "", Failure::kSite},
      {"audio times out", SimulatedFailure{Failure::kSite, 20000}, false, "", Failure::kSite},
      {"body broken off", SimulatedFailure{Failure::kBroken, 0, 200}, false, "", Failure::kBroken},
      {"sound device lost in mid-chapter", SimulatedFailure{Failure::kNoSound, 0, 1000}, false, "", Failure::kNoSound},
      {"no sound output at all", SimulatedFailure{Failure::kNoSound}, true, "", Failure::kNoSound},
      {"lookup answers 404", std::nullopt, false, "404", Failure::kSite},
      {"lookup answers nothing", std::nullopt, false, "empty", Failure::kSite},
      {"no failure", std::nullopt, false, "", Failure::kSite},
  };
  for (const bool continuous : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (continuous ? ", continuous play" : ", single play"));
      const bool fails = c.audio || !c.lookup.empty();
      const std::string failing = AudioFor("p0025", 38);
      media::InstallMediaPlayer(rt(), [&c, failing] {
        media::SimulatedOptions options;
        options.fails = [&c, failing](const std::string& url) -> std::optional<SimulatedFailure> {
          if (c.everyChapter || url == failing) return c.audio;
          return std::nullopt;
        };
        return media::MakeSimulatedEngine(options);
      });
      const std::string lookup = "/ylurl.aspx?id=p0025&n=38";
      if (c.lookup == "404") site_.Script(lookup, {site::Reply{404, "<html>404</html>"}});
      if (c.lookup == "empty") site_.Script(lookup, {site::Reply{200, "", "text/plain"}});
      WithBook("Book/p0025", [&](ui::Window& w) {
        // Continuous play from the fourth-last chapter of page 1 (chapter 37
        // plays, 38 fails); single play of chapter 38 with continuous play
        // ticked once it runs, so that its end would move on.
        w.Get<ui::CheckBox>("选择框1").SetChecked(continuous);
        ASSERT_TRUE(List(w).UserDoubleClick(continuous ? 36 : 37));
        w.Get<ui::CheckBox>("选择框1").SetChecked(true);
        const size_t requests = Requests().size();
        bool over = false;
        rt().CallLater(60000, [&] { over = true; });
        while (!over) rt().ProcessPendingEvents();

        const int failed = c.everyChapter && continuous ? 36 : 37;
        if (!fails) {
          // Chapters 37 to 40 heard and page 2 played on; or chapter 38 heard alone.
          EXPECT_EQ(gChapterPage, continuous ? 2 : 1);
          EXPECT_EQ(Record("小说页数"), continuous ? "2" : "1");
          if (!continuous) {
            EXPECT_EQ(Record("小说章节"), "38");
          }
          return;
        }
        EXPECT_EQ(Requests().size(), requests) << "looked up or loaded something after the failure";
        EXPECT_EQ(gChapterPage, 1);
        EXPECT_EQ(gChapterIndex, failed);
        EXPECT_EQ(List(w).CurrentItem(), failed);
        EXPECT_EQ(Record("小说章节"), text::FromInt(failed));
        media::MediaPlayer& control = Control(w);
        EXPECT_EQ(control.State(), media::kReady);
        EXPECT_EQ(control.Text(), media::MediaPlayer::FailureText(c.why));
        // One end at most (chapter 37's), none after the failure, nothing opened after it.
        const std::vector<int> states = control.StateHistory();
        const int ends = static_cast<int>(std::count(states.begin(), states.end(), media::kMediaEnded));
        EXPECT_EQ(ends, continuous && failed == 37 ? 1 : 0);
        EXPECT_EQ(states.back(), media::kReady);
        if (c.lookup.empty())
          EXPECT_EQ(control.Url(), AudioFor("p0025", failed + 1));
        else
          EXPECT_FALSE(media::MediaPlayer::Playable(control.Url())) << control.Url();
      });
      site_.Script(lookup, {});
    }
  }
}

// The same through libmpv and the stand-in site on loopback: continuous play
// from the fourth-last chapter of page 1, once with chapter 38's audio
// answered with 404 (chapter 37 is heard, 38 fails) and once with an audio
// output that cannot open (ALSA with an empty configuration: no device at
// all), where already chapter 37 fails.
TEST_F(PlaybackTest, WithLibmpvAFailedChapterStopsContinuousPlay) {
  const std::string emptyAlsa = testing::TempDir() + "korvane-playback-empty-alsa.conf";
  std::fclose(std::fopen(emptyAlsa.c_str(), "w"));
  struct Case {
    const char* how;
    const char* audio;  // KORVANE_AUDIO
    int failed;         // index of the chapter that fails
    media::Failure why;
  };
  const Case cases[] = {
      {"audio answers 404", "null", 37, media::Failure::kSite},
      {"no audio output", "alsa", 36, media::Failure::kNoSound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    env_.Set("KORVANE_AUDIO", c.audio);
    env_.Set("ALSA_CONFIG_PATH", emptyAlsa);
    media::InstallMediaPlayer(rt(), [] { return media::MakeMpvEngine(settings::AudioOutput()); });
    site_.Script("/audio/p0025-38.wav", {site::Reply{404, "<html>404</html>"}});
    WithBook("Book/p0025", [&](ui::Window& w) {
      media::MediaPlayer& control = Control(w);
      ASSERT_TRUE(List(w).UserDoubleClick(36));
      // Real time for libmpv: wait for the failure, then a while longer for
      // anything that would follow it.
      auto runFor = [&](int ms, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < end) {
          rt().ProcessPendingEvents();
          if (rt().WaitForPosted(20)) rt().DeliverPosted();
        }
      };
      runFor(20000, [&] { return control.State() == media::kReady; });
      ASSERT_EQ(control.State(), media::kReady) << "the failure never came";
      runFor(2000, [] { return false; });

      for (const std::string& r : Requests()) {
        EXPECT_EQ(r.find("/audio/p0025-39.wav"), std::string::npos) << "the chapter after the failed one was fetched";
        EXPECT_EQ(r.find("/Book/p0025-1.Html"), std::string::npos) << "page 2 was loaded";
      }
      EXPECT_EQ(gChapterIndex, c.failed);
      EXPECT_EQ(Record("小说章节"), text::FromInt(c.failed));
      EXPECT_EQ(gChapterPage, 1);
      EXPECT_NE(Record("小说页数"), "2");
      EXPECT_EQ(control.State(), media::kReady);
      EXPECT_EQ(control.Text(), media::MediaPlayer::FailureText(c.why));
      const std::vector<int> states = control.StateHistory();
      EXPECT_EQ(std::count(states.begin(), states.end(), media::kMediaEnded), c.failed == 37 ? 1 : 0);
    });
    site_.Script("/audio/p0025-38.wav", {});
  }
}

TEST_F(PlaybackTest, ClosingTheMainWindowDuringAContinuousBuildEndsAtOnce) {
  const int code = ui::headless::RunProgram([this] {
    WithBook("Book/p0025", [this](ui::Window& w) {
      backend_.After(2, [] { MainWnd().UserClose(); });
      List(w).UserDoubleClick(0);
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(gQuitRequested, 1);
  EXPECT_LT(Lookups(), 40);
}

}  // namespace
