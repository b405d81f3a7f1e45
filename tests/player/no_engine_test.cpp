// The program whose media engine library cannot be loaded: playing a chapter
// fails with the reason in the player's status line and a note on stderr,
// and everything else goes on working. A process of its own, since the
// library is looked for once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dynlib/dynlib.h"
#include "platform/media/media.h"
#include "tests/support/program_fixture.h"

namespace {

using ::testing::HasSubstr;

constexpr char kMissingLibrary[] = "libkorvane-no-such-engine.so.9";

class NoEngineTest : public ProgramTest {
 protected:
  NoEngineTest() {
    env_.Set("KORVANE_LIBMPV", kMissingLibrary);
    media::InstallMediaPlayer(rt(), [] { return media::MakeMpvEngine("null"); });
  }
};

TEST_F(NoEngineTest, PlayingSaysWhyAndTheListsKeepWorking) {
  ::testing::internal::CaptureStderr();
  WithPlayer("Book/p0025", " 蜀山 ", [this](ui::Window& w) {
    auto& player = w.Get<media::MediaPlayer>("播放器1");
    EXPECT_EQ(player.Text(), "停止");  // nothing is known before the first play
    w.Get<ui::CheckBox>("选择框1").SetChecked(false);
    ASSERT_TRUE(w.Get<ui::ListView>("超级列表框1").UserDoubleClick(3));
    EXPECT_EQ(Requests().back(), "/ylurl.aspx?id=p0025&n=4");
    // The item fails as one that cannot be played does: the control stops on it.
    for (int i = 0; i < 100 && player.State() != media::kReady; ++i) rt().ProcessPendingEvents();
    EXPECT_EQ(player.State(), media::kReady);
    EXPECT_EQ(player.Text(), "播放组件未能载入");

    // The chapter pages still turn.
    ASSERT_TRUE(w["按钮__下一页"].UserClick());
    EXPECT_EQ(Requests().back(), "/Book/p0025-1.Html");
    EXPECT_EQ(w["标签2"].Text(), "共3页 第2页");
    EXPECT_EQ(w.Get<ui::ListView>("超级列表框1").ItemCount(), 40);
  });
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(kMissingLibrary));
  EXPECT_TRUE(dynlib::mpv::Failed());

  // A second player knows at once, and the catalogue's lists load.
  OpenPlayer("Book/p0025", " 蜀山 ", [](ui::Window& w) {
    EXPECT_EQ(w.Get<media::MediaPlayer>("播放器1").Text(), "播放组件未能载入");
  });
  Main().SetVisible(true);  // as the player window's close does
  ASSERT_TRUE(Main()["按钮1"].UserClick());
  EXPECT_EQ(Requests().back(), "/0-w.html");
  EXPECT_EQ(Grid().RowCount(), 21);
}

}  // namespace
