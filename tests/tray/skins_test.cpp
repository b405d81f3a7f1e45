// Skins and the fade-in of the main window.
#include <gtest/gtest.h>

#include "assets/assets.h"
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/files/files.h"
#include "tray/tray.h"
#include "tests/support/program_fixture.h"

namespace {

class SkinTest : public ProgramTest {
 protected:
  // The engine is expected at a fixed Windows path, which is mapped into the headless file system.
  std::string EnginePath() { return files::MapWindowsPath(kSkinEngineWindowsPath); }
  // InstallSkin writes each chosen skin to this one file, overwriting the previous skin.
  std::string SkinFile() { return backend_.ProgramDirectory() + "/Quorly.skn"; }
};

TEST_F(SkinTest, InstallWritesTheEngineOnceAndAppliesTheChosenSkin) {
  ASSERT_FALSE(files::Exists(EnginePath()));
  InstallSkin(7, 1);
  EXPECT_EQ(files::ReadAll(EnginePath()), std::string(assets::Find("jedata.dll")));
  EXPECT_EQ(gSkinPath, SkinFile());
  EXPECT_EQ(files::ReadAll(SkinFile()), std::string(assets::Find("skin07.she")));
  const std::string seventh = rt().GetTheme().name;
  // A non-empty theme name shows the skin was actually loaded by the engine.
  EXPECT_FALSE(seventh.empty());

  InstallSkin(0, 1);  // 0 stands for 25
  EXPECT_EQ(files::ReadAll(SkinFile()), std::string(assets::Find("skin25.she")));
  EXPECT_NE(rt().GetTheme().name, seventh);
}

TEST_F(SkinTest, NumbersOutsideTheRangeApplyNothingButSetThePath) {
  InstallSkin(3, 1);
  const std::string theme = rt().GetTheme().name;
  for (int n : {-1, 26, 1000}) {
    // The path is cleared first, so the check below shows that ApplySkin sets the path itself,
    // even for a number out of range.
    gSkinPath.clear();
    ApplySkin(n, 1);
    EXPECT_EQ(gSkinPath, SkinFile());
    // The file still holds skin 3, so an out-of-range number writes nothing.
    EXPECT_EQ(files::ReadAll(SkinFile()), std::string(assets::Find("skin03.she"))) << n;
    EXPECT_EQ(rt().GetTheme().name, theme);
  }
}

TEST_F(SkinTest, AnEngineFileOfOtherContentIsNeitherReplacedNorLoaded) {
  ASSERT_TRUE(files::WriteAll(EnginePath(), "not our engine"));
  InstallSkin(5, 1);
  EXPECT_EQ(files::ReadAll(EnginePath()), "not our engine");
  // An empty theme name shows that the foreign engine file was not loaded.
  EXPECT_TRUE(rt().GetTheme().name.empty());
  EXPECT_EQ(files::ReadAll(SkinFile()), std::string(assets::Find("skin05.she")));  // written all the same
}

TEST_F(SkinTest, TheFadeRaisesOpacityInStepsWithWaits) {
  struct Case {
    int delay;
    size_t changes;  // the start at 0, then one per step that changes the opacity
    long long waited;
    std::vector<int> first;
  };
  // With delay 20, the fade takes 80 steps of 20 ms (1600 ms) plus the starting 0. A delay of 0 or
  // −5 takes 4 steps with no wait. Delays of 64 and 99 both give 256 values and 64 × 256 ms of
  // waiting, so 99 behaves as 64.
  for (const Case& c : {Case{20, 81, 1600, {0, 2, 5, 8, 11, 15, 18, 21, 24, 27, 31}}, Case{0, 5, 0, {0, 63, 127, 191, 255}},
                        Case{-5, 5, 0, {0, 63, 127, 191, 255}}, Case{64, 256, 64 * 256, {0, 1, 2, 3}},
                        Case{99, 256, 64 * 256, {0, 1, 2, 3}}}) {
    ui::headless::Backend backend;
    ui::RuntimeScope scope(backend, table_);
    ui::Window& main = scope.Get().Load(forms::MainForm());  // its own creation fades it too
    const long long before = backend.WaitedMs();
    // Loading the main window already fades it, so only the opacity values recorded after this
    // count are compared.
    const size_t seen = backend.OpacityHistory(main.Handle()).size();
    ShowWindowFading(main, nullptr, 0, c.delay, 1);
    std::vector<int> opacities(backend.OpacityHistory(main.Handle()).begin() + static_cast<long>(seen),
                               backend.OpacityHistory(main.Handle()).end());
    EXPECT_EQ(backend.WaitedMs() - before, c.waited) << c.delay;
    ASSERT_EQ(opacities.size(), c.changes) << c.delay;
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), opacities.begin())) << c.delay;
    EXPECT_EQ(opacities.back(), 255);
    EXPECT_TRUE(main.Visible());
  }
}

TEST_F(SkinTest, WithoutSeeThroughWindowsTheWindowShowsAtOnce) {
  // Without opacity support, the main window is shown with no opacity steps and no waiting.
  backend_.SetOpacitySupported(false);
  ui::Window& main = LoadMain();
  EXPECT_TRUE(main.Visible());
  EXPECT_TRUE(backend_.OpacityHistory(main.Handle()).empty());
  EXPECT_EQ(backend_.WaitedMs(), 0);
}

TEST_F(SkinTest, TheSkinAtStartDependsOnlyOnTheSecondsOfTheClock) {
  std::vector<std::string> names;
  // Times ...07 and ...67 have the same seconds a minute apart; ...08 only confirms that a skin is
  // loaded and a path is set.
  for (std::time_t t : {std::time_t(1700000007), std::time_t(1700000067), std::time_t(1700000008)}) {
    // Each load gets fresh globals, so gSkinPath can only come from that load.
    GlobalsScope fresh;
    ui::headless::Backend backend;
    backend.SetWallClock(t);
    ui::RuntimeScope scope(backend, table_);
    scope.Get().Load(forms::MainForm());
    names.push_back(scope.Get().GetTheme().name);
    EXPECT_EQ(gSkinPath, backend.ProgramDirectory() + "/Quorly.skn");
  }
  EXPECT_EQ(names[0], names[1]);  // the same seconds, a minute apart
  EXPECT_FALSE(names[0].empty());
}

}  // namespace
