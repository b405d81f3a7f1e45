// The tray-icon locator against a modelled shell: its toolbar read inside the
// shell's process, the point it gives, and what it leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/globals.h"
#include "platform/ui/headless/headless.h"
#include "platform/win32/shell_model.h"
#include "tray/tray.h"

namespace {

using win32::ShellModel;
using win32::ToolbarButton;

// The match is exact: in the first test, a tip with a trailing space and a shorter prefix of the
// tip are not taken.
constexpr char kTip[] = "Korvane听书";
constexpr uint8_t kShown = win32::TBSTATE_ENABLED;
constexpr uint8_t kHidden = win32::TBSTATE_HIDDEN;

class LocatorTest : public ::testing::Test {
 protected:
  LocatorTest() {
    InitTrayButtonList();
    // The toolbar's left edge (1100) and top edge (998) are the origin for every point computed
    // from a found button.
    shell_.SetToolbarRect({1100, 998, 1220, 1020});
  }

  // No handle and no buffer outlives a scan, and no call was malformed.
  void ExpectNothingLeft() {
    EXPECT_EQ(shell_.LiveHandles(), 0);
    EXPECT_EQ(shell_.LiveAllocations(), 0);
    EXPECT_EQ(shell_.Misuses(), 0);
  }
  // Each entry pairs a tip with its visibleCount, the number of visible buttons up to and
  // including that one.
  static std::vector<std::pair<std::string, int>> Scanned() {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : *gTrayButtons) out.push_back({e.tipText, e.visibleCount});
    return out;
  }

  GlobalsScope globals_;
  ui::headless::FatalAsException fatal_;
  ui::headless::Backend backend_;  // a 1280 x 1024 screen
  ui::HandlerTable table_;
  // Built after backend_ and table_ because of the order in which the fields are declared.
  ui::RuntimeScope scope_{backend_, table_};
  ShellModel shell_;
};

TEST_F(LocatorTest, NoButtonWithTheTipGivesTheFallbackPointWithoutAClick) {
  shell_.SetButtons({{"音量", 1, kShown}, {"Korvane", 2, kShown}, {"Korvane听书 ", 3, kShown}});
  const BalloonPoint p = LocateTrayBalloonPoint(kTip);
  // The fallback point is the screen's bottom-right corner less 30 and 15 pixels: (1250, 1009).
  EXPECT_EQ(p.x, 1280 - 30);
  EXPECT_EQ(p.y, 1024 - 15);
  EXPECT_EQ(shell_.ChevronClicks(), 0);
  // The scan itself went through: both handles and both buffers were used.
  EXPECT_EQ(Scanned(), (std::vector<std::pair<std::string, int>>{{"音量", 1}, {"Korvane", 2}, {"Korvane听书 ", 3}}));
  EXPECT_EQ(shell_.HandlesOpened(), 2);
  EXPECT_EQ(shell_.Allocations(), 2);
  ExpectNothingLeft();
}

struct PointCase {
  const char* what;
  std::vector<ToolbarButton> buttons;
  int dx;  // expected x minus the toolbar's left edge
  std::vector<std::pair<std::string, int>> scanned;
};

TEST_F(LocatorTest, PointFollowsTheMatchingButtonsPlaceAmongTheVisibleOnes) {
  // The expected dx is 16 × n − 5, where n is the matching button's visibleCount: n = 1 gives 11,
  // n = 3 gives 43 and n = 0 gives −5. Hidden means exactly kHidden, and states 0x0C and 0 both
  // count as visible.
  const std::vector<PointCase> cases = {
      {"first button, visible", {{kTip, 7, kShown}, {"网络", 8, kShown}}, 11, {{kTip, 1}, {"网络", 2}}},
      {"the first of two with the tip",
       {{kTip, 1, kShown}, {"网络", 2, kShown}, {kTip, 3, kShown}},
       11,
       {{kTip, 1}, {"网络", 2}, {kTip, 3}}},
      {"state 8 alone is hidden, 0x0C is not",
       {{"隐藏", 1, kHidden}, {"半隐", 2, 0x0C}, {"空", 3, 0}, {kTip, 4, kShown}},
       3 * 16 - 5,
       {{"隐藏", 0}, {"半隐", 1}, {"空", 2}, {kTip, 3}}},
      {"a visible button without text takes a slot",
       {{"", 1, kShown}, {"", 2, kHidden}, {kTip, 3, kShown}},
       2 * 16 - 5,
       {{kTip, 2}}},
      {"the matching button hidden falls on the slot before",
       {{"音量", 1, kShown}, {kTip, 2, kHidden}},
       11,
       {{"音量", 1}, {kTip, 1}}},
      {"the matching button hidden and first", {{kTip, 1, kHidden}}, -5, {{kTip, 0}}},
  };
  // shell_ lives across all the cases, so its click count keeps adding up.
  int clicks = 0;
  for (const PointCase& c : cases) {
    SCOPED_TRACE(c.what);
    shell_.SetButtons(c.buttons);
    const BalloonPoint p = LocateTrayBalloonPoint(kTip);
    EXPECT_EQ(p.x, 1100 + c.dx);
    // The y value is the toolbar's top plus 5 in every case, which here is 1003.
    EXPECT_EQ(p.y, 998 + 5);
    EXPECT_EQ(Scanned(), c.scanned);
    EXPECT_EQ(shell_.ChevronClicks(), ++clicks);  // one click for every lookup that finds the tip
    ExpectNothingLeft();
  }
}

TEST_F(LocatorTest, EachLookupSeesTheToolbarOfItsOwnTimeAndItsRectangleAfterTheClick) {
  shell_.SetButtons({{"音量", 1, kShown}, {"网络", 2, kShown}, {kTip, 3, kShown}});
  BalloonPoint p = LocateTrayBalloonPoint(kTip);
  EXPECT_EQ(p.x, 1100 + 43);

  // The icon moved to the front, and opening the overflow moves the toolbar.
  shell_.SetButtons({{kTip, 3, kShown}, {"音量", 1, kShown}});
  // The rectangle changes only when the click happens, so x = 911 and y = 705 show that the
  // rectangle is read after the click.
  shell_.OnChevronClick([this] { shell_.SetToolbarRect({900, 700, 1000, 724}); });
  p = LocateTrayBalloonPoint(kTip);
  EXPECT_EQ(p.x, 900 + 11);
  EXPECT_EQ(p.y, 705);
  EXPECT_EQ(Scanned(), (std::vector<std::pair<std::string, int>>{{kTip, 1}, {"音量", 2}}));
  EXPECT_EQ(shell_.ChevronClicks(), 2);

  // The tip is gone, so the point falls back to 1250 and the click count stays at 2.
  shell_.SetButtons({{"音量", 1, kShown}});
  p = LocateTrayBalloonPoint(kTip);
  EXPECT_EQ(p.x, 1250);
  EXPECT_EQ(shell_.ChevronClicks(), 2);
  ExpectNothingLeft();
}

TEST_F(LocatorTest, EveryFailureInTheShellsProcessEndsTheScanEmptyAndLeavesNothing) {
  struct Failure {
    const char* what;
    void (*inject)(ShellModel&);
    int handlesOpened;
    int allocations;
  };
  // The last two columns count the handles opened and buffers allocated during the failing lookup
  // alone.
  const Failure failures[] = {
      {"OpenProcess", [](ShellModel& s) { s.FailOpenProcess(true); }, 0, 0},
      {"DuplicateHandle", [](ShellModel& s) { s.FailDuplicateHandle(true); }, 1, 0},
      {"the structure buffer", [](ShellModel& s) { s.FailAllocation(1); }, 2, 1},
      {"the text buffer", [](ShellModel& s) { s.FailAllocation(2); }, 2, 1},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    // A separate model for each failure, so that no injected failure carries over into the next
    // case.
    ShellModel shell;  // a fresh shell for each, with the tip on its first button
    shell.SetButtons({{kTip, 1, kShown}});
    LocateTrayBalloonPoint(kTip);
    // The first lookup has to fill the list, so that an empty list afterwards shows the failed
    // scan cleared it.
    ASSERT_EQ(gTrayButtons->size(), 1u);  // the last scan's entries, to be replaced

    f.inject(shell);
    const int opened = shell.HandlesOpened();
    const int allocated = shell.Allocations();
    const BalloonPoint p = LocateTrayBalloonPoint(kTip);
    EXPECT_EQ(p.x, 1250);
    EXPECT_EQ(p.y, 1009);
    EXPECT_TRUE(gTrayButtons->empty());
    // The failed scan finds no tip, so it adds no click of its own.
    EXPECT_EQ(shell.ChevronClicks(), 1);  // the first lookup's only
    EXPECT_EQ(shell.HandlesOpened() - opened, f.handlesOpened);
    EXPECT_EQ(shell.Allocations() - allocated, f.allocations);
    EXPECT_EQ(shell.LiveHandles(), 0);
    EXPECT_EQ(shell.LiveAllocations(), 0);
    EXPECT_EQ(shell.Misuses(), 0);
  }
}

TEST_F(LocatorTest, FindersPassEachResultOnAsTheNextParentNullIncluded) {
  using Layout = ShellModel::Layout;
  enum Want { kNone, kToolbar, kPager, kNotify, kChevron };
  struct LayoutCase {
    const char* what;
    // As the cases read it, the flags are taskbar, notification window, chevron, pager and
    // toolbar; {} leaves all five present.
    Layout layout;
    Want toolbar;
    Want chevron;
  };
  const LayoutCase cases[] = {
      {"full chain", {}, kToolbar, kChevron},
      {"no pager: the toolbar sits in the notification window", {true, true, true, false, true}, kToolbar, kChevron},
      {"no toolbar: the pager in its place", {true, true, true, true, false}, kPager, kChevron},
      {"neither: the notification window", {true, true, false, false, false}, kNotify, kNone},
      {"no taskbar: a top-level notification window is found", {false, true, true, true, true}, kToolbar, kChevron},
      {"no taskbar, no notification window: top-level ones are found",
       {false, false, true, false, true},
       kToolbar,
       kChevron},
      {"no windows at all", {false, false, false, false, false}, kNone, kNone},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShellModel shell(c.layout);
    auto handle = [&shell](Want w) {
      switch (w) {
        case kToolbar: return shell.Toolbar();
        case kPager: return shell.Pager();
        case kNotify: return shell.NotifyWindow();
        case kChevron: return shell.Chevron();
        case kNone: break;
      }
      // kNone expects a null handle.
      return win32::HWND{0};
    };
    // When the toolbar is missing, the finder returns the pager; when the pager is missing too, it
    // returns the notification window.
    EXPECT_EQ(FindTrayToolbar(), handle(c.toolbar));
    EXPECT_EQ(FindTrayChevronButton(), handle(c.chevron));
  }
}

TEST_F(LocatorTest, WithoutAToolbarOrWithoutAShellTheLookupFallsBack) {
  // A pager scanned in the toolbar's place answers no buttons.
  {
    // The pager stands in the toolbar's place here, and because it answers no buttons the lookup
    // ends at the fallback point without a click.
    ShellModel shell({true, true, true, true, false});
    shell.SetButtons({{kTip, 1, kShown}});
    const BalloonPoint p = LocateTrayBalloonPoint(kTip);
    EXPECT_EQ(p.x, 1250);
    EXPECT_TRUE(gTrayButtons->empty());
    EXPECT_EQ(shell.ChevronClicks(), 0);
    EXPECT_EQ(shell.LiveHandles(), 0);
    EXPECT_EQ(shell.LiveAllocations(), 0);
  }
  // No taskbar anywhere, as on a Linux desktop: nothing is opened at all.
  {
    // With no windows at all, not a single handle is opened.
    ShellModel shell({false, false, false, false, false});
    const BalloonPoint p = LocateTrayBalloonPoint(kTip);
    EXPECT_EQ(p.x, 1250);
    EXPECT_EQ(p.y, 1009);
    EXPECT_EQ(shell.HandlesOpened(), 0);
  }
}

TEST_F(LocatorTest, StartUpLookupKeepsItsScanAndClicksNothing) {
  shell_.SetButtons({{"音量", 1, kShown}, {kTip, 2, kHidden}});
  // At start-up the hidden matching button is scanned with count 1, the same as a later lookup
  // would give it, but no click is made.
  TrayModule_Init();
  EXPECT_EQ(Scanned(), (std::vector<std::pair<std::string, int>>{{"音量", 1}, {kTip, 1}}));
  EXPECT_EQ(shell_.ChevronClicks(), 0);
  ExpectNothingLeft();
}

}  // namespace
