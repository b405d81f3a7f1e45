// The form run time on the headless backend: loops, timers, delayed calls,
// modal windows, message boxes, exit, and the grid and list view operations.
#include <gtest/gtest.h>

#include "platform/ui/headless/headless.h"
#include "platform/ui/runtime.h"

namespace {

using ui::Event;
using ui::Kind;
using ui::headless::Stuck;

// Builds the form description shared by the fixture as main_ and dialog_. The button sits inside
// the box container, and every control carrying a handler name needs that name bound in the
// HandlerTable, or Load throws Stuck.
ui::FormDesc TestForm(const std::string& name) {
  ui::FormDesc f;
  f.name = name;
  f.rect = {0, 0, 300, 200};
  // Returns a pointer to the control just pushed so the caller can set one more field on it. The
  // pointer is only used at once, before the next push_back can reallocate the vector.
  auto add = [&f](const char* n, Kind k, std::vector<ui::Binding> ev = {}) {
    ui::ControlDesc c;
    c.name = n;
    c.kind = k;
    c.events = std::move(ev);
    f.controls.push_back(c);
    return &f.controls.back();
  };
  add("box", Kind::ShapeBox);
  add("button", Kind::Button, {{Event::Clicked, "click"}})->container = "box";
  add("check", Kind::CheckBox, {{Event::Clicked, "check"}});
  add("combo", Kind::ComboBox, {{Event::SelectionChanged, "pick"}})->items = {"a", "b", "c"};
  add("timer", Kind::Timer, {{Event::Tick, "tick"}});
  add("timer2", Kind::Timer, {{Event::Tick, "tick2"}});
  add("grid", Kind::Grid, {{Event::DoubleClick, "open"}});
  add("list", Kind::ListView, {{Event::DoubleClick, "play"}})->columns = {{"name", 100}, {"", 0}};
  f.events = {{Event::Created, "created"}, {Event::CloseQuery, "query"}};
  return f;
}

// The counters each count one handler's runs. closeAnswer is what the CloseQuery handler returns:
// nonzero lets the window close, 0 keeps it.
struct Counters {
  int clicks = 0, checks = 0, picks = 0, ticks = 0, ticks2 = 0, opens = 0, plays = 0, created = 0;
  int closeAnswer = 1;
};

// Members are built in declaration order, so backend_ and table_ exist before scope_ receives them
// in the initializer list, and scope_ is torn down before either of them. Reordering these
// declarations would hand scope_ unbuilt objects.
class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() : scope_(backend_, table_) {
    table_.Bind("click", [this](int) { return ++c_.clicks; });
    table_.Bind("check", [this](int) { return ++c_.checks; });
    table_.Bind("pick", [this](int) { return ++c_.picks; });
    // onTick_, onTick2_ and onCreated_ are optional hooks that a test sets to act from inside the
    // handler, before the counter is bumped.
    table_.Bind("tick", [this](int) { onTick_ ? onTick_() : void(); return ++c_.ticks; });
    table_.Bind("tick2", [this](int) { onTick2_ ? onTick2_() : void(); return ++c_.ticks2; });
    table_.Bind("open", [this](int) { return ++c_.opens; });
    table_.Bind("play", [this](int) { return ++c_.plays; });
    table_.Bind("created", [this](int) { onCreated_ ? onCreated_() : void(); return ++c_.created; });
    table_.Bind("query", [this](int) { return c_.closeAnswer; });
  }
  ui::Runtime& rt() { return scope_.Get(); }

  ui::headless::FatalAsException fatal_;
  ui::headless::Backend backend_;
  ui::HandlerTable table_;
  ui::RuntimeScope scope_;
  Counters c_;
  std::function<void()> onTick_, onTick2_, onCreated_;
  ui::FormDesc main_ = TestForm("main");
  ui::FormDesc dialog_ = TestForm("dialog");
};

// The timer fires at 100, 200 and 300 on the virtual clock. The third tick stops it with interval
// 0 and queues a quit 1500 ms later, so the loop ends with the clock at 1800.
TEST_F(RuntimeTest, TimerTicksAtItsIntervalOnTheVirtualClock) {
  ui::Window& w = rt().Load(main_);
  std::vector<long long> at;
  onTick_ = [&] {
    at.push_back(backend_.Now());
    if (at.size() == 3) w.Get<ui::Timer>("timer").SetInterval(0);
    if (at.size() == 3) rt().CallLater(1500, [&] { rt().QuitMessageLoop(); });
  };
  w.Get<ui::Timer>("timer").SetInterval(100);
  rt().RunMessageLoop();
  EXPECT_EQ(at, (std::vector<long long>{100, 200, 300}));
  EXPECT_EQ(backend_.Now(), 1800);  // the delayed call, 1500 ms after the third tick
}

// Wait moves the clock by 5000 without running handlers. The 50 due ticks are then delivered as a
// single one.
TEST_F(RuntimeTest, WaitAdvancesTheClockWithoutDeliveringAndTicksCollapse) {
  ui::Window& w = rt().Load(main_);
  w.Get<ui::Timer>("timer").SetInterval(100);
  rt().Wait(5000);
  EXPECT_EQ(c_.ticks, 0);
  EXPECT_EQ(backend_.Now(), 5000);
  rt().ProcessPendingEvents();
  EXPECT_EQ(c_.ticks, 1);  // fifty missed ticks become one
}

// timer ticks at 10 and its handler stops it, then spins ProcessPendingEvents until timer2 ticks
// at 50. That nested call makes timer2's handler see LoopDepth 2.
TEST_F(RuntimeTest, PendingEventProcessingIsReentrant) {
  ui::Window& w = rt().Load(main_);
  int deepest = 0;
  onTick_ = [&] {
    w.Get<ui::Timer>("timer").SetInterval(0);
    // Inside the tick, wait for the other timer by processing events again.
    while (c_.ticks2 == 0) rt().ProcessPendingEvents();
  };
  onTick2_ = [&] {
    w.Get<ui::Timer>("timer2").SetInterval(0);
    deepest = rt().LoopDepth();
    rt().ProcessPendingEvents();  // a third level
  };
  w.Get<ui::Timer>("timer").SetInterval(10);
  w.Get<ui::Timer>("timer2").SetInterval(50);
  while (c_.ticks == 0) rt().ProcessPendingEvents();
  EXPECT_EQ(c_.ticks2, 1);
  EXPECT_EQ(deepest, 2);
  EXPECT_GE(backend_.Now(), 50);
}

// backend_.After runs the scripted step at 100 ms while LoadModal is still looping. The click on
// the main window is refused, and destroying the dialog is the only thing that ends LoadModal.
TEST_F(RuntimeTest, ModalLoopEndsWhenItsWindowIsDestroyedAndBlocksOlderWindows) {
  ui::Window& w = rt().Load(main_);
  bool mainClickDuringModal = true;
  backend_.After(100, [&] {
    mainClickDuringModal = w["button"].UserClick();
    rt().Find("dialog")->Destroy();
  });
  rt().LoadModal(dialog_);
  EXPECT_FALSE(mainClickDuringModal);
  EXPECT_EQ(c_.clicks, 0);
  EXPECT_EQ(rt().Find("dialog"), nullptr);
  EXPECT_TRUE(w["button"].UserClick());
  EXPECT_EQ(c_.clicks, 1);
  EXPECT_EQ(backend_.Now(), 100);
}

// UserClose asks the CloseQuery handler first and reports whether the window actually went.
TEST_F(RuntimeTest, CloseQueryDecidesWhetherTheWindowGoes) {
  ui::Window& w = rt().Load(main_);
  c_.closeAnswer = 0;
  EXPECT_FALSE(w.UserClose());
  EXPECT_TRUE(w.Exists());
  c_.closeAnswer = 1;
  EXPECT_TRUE(w.UserClose());
  EXPECT_FALSE(w.Exists());
  EXPECT_FALSE(w["button"].UserClick());  // a destroyed window's controls take no input
}

// Each of the 1000 cycles clicks main's button, which opens the dialog modally. The dialog's
// Created hook schedules a click on the dialog's own button 1 ms later, and that click destroys
// the dialog inside its handler.
TEST_F(RuntimeTest, DestroyedWindowsAreReleasedOnceNoHandlerRunsAndHandlesStayUnique) {
  ui::Window& main = rt().Load(main_);
  const size_t base = rt().WindowObjects();
  size_t most = 0;
  std::vector<int> handles;
  bool heldInside = true;
  // The main window's button opens the dialog; the dialog's closes it from
  // its own handler, which then goes on using its window.
  table_.Bind("click", [&](int) {
    ui::Window* dialog = rt().Find("dialog");
    if (!dialog) {
      rt().LoadModal(dialog_);
      return 0;
    }
    dialog->Destroy();
    // While the handler still runs, the destroyed dialog's object stays alive and counted (base +
    // 1), but its handle no longer finds it.
    heldInside &= !dialog->Exists() && (*dialog)["check"].Name() == "check" &&
                  rt().WindowObjects() == base + 1 && rt().FindByHandle(dialog->Handle()) == nullptr;
    return 0;
  });
  onCreated_ = [&] {
    if (ui::Window* dialog = rt().Find("dialog")) {
      handles.push_back(dialog->Handle());
      backend_.After(1, [&] { ASSERT_TRUE((*rt().Find("dialog"))["button"].UserClick()); });
    }
  };
  for (int cycle = 0; cycle < 1000; ++cycle) {
    ASSERT_TRUE(main["button"].UserClick());
    most = std::max(most, rt().WindowObjects());
  }
  EXPECT_TRUE(heldInside);
  // The last dialog goes at the next entry into the run time.
  EXPECT_LE(most, base + 1);
  // The empty delayed call is only a way to re-enter the run time so it releases the last
  // destroyed dialog.
  rt().CallLater(0, [] {});
  rt().ProcessPendingEvents();
  EXPECT_EQ(rt().WindowObjects(), base);
  ASSERT_EQ(handles.size(), 1000u);
  // Handles strictly increase across all 1000 dialogs, so none is ever reused.
  for (size_t i = 1; i < handles.size(); ++i) ASSERT_GT(handles[i], handles[i - 1]);
  EXPECT_EQ(rt().FindByHandle(handles.back()), nullptr);
  EXPECT_EQ(rt().Windows(), std::vector<ui::Window*>{&main});
}

TEST_F(RuntimeTest, AHandlerKeepsItsDestroyedWindowWhileItRuns) {
  ui::Window& w = rt().Load(dialog_);
  bool held = false;
  // The handler destroys its own window. Re-entering the run time from inside must not release
  // that window, because the handler is still running.
  table_.Bind("click", [&](int) {
    w.Destroy();
    // Entering the run time again from in here releases nothing.
    rt().CallLater(0, [] {});
    rt().ProcessPendingEvents();
    held = rt().WindowObjects() == 1 && !w.Exists() && w["check"].Name() == "check";
    return 0;
  });
  ASSERT_TRUE(w["button"].UserClick());
  EXPECT_TRUE(held);
  // After the handler returns, the next entry releases the window, leaving 0 objects.
  rt().CallLater(0, [] {});
  rt().ProcessPendingEvents();
  EXPECT_EQ(rt().WindowObjects(), 0u);
}

// Pin keeps a destroyed window's object across entries into the run time. After Unpin, the next
// entry (here a click on main) releases it, and the count drops from 2 to 1.
TEST_F(RuntimeTest, APinnedWindowOutlivesItsDestruction) {
  ui::Window& w = rt().Load(dialog_);
  rt().Pin(w);
  w.Destroy();
  ASSERT_TRUE(rt().Load(main_)["button"].UserClick());
  EXPECT_EQ(rt().WindowObjects(), 2u);
  EXPECT_FALSE(w.Exists());
  EXPECT_EQ(rt().Find("dialog"), nullptr);
  rt().Unpin(w);
  ASSERT_TRUE(rt().Find("main")->operator[]("button").UserClick());
  EXPECT_EQ(rt().WindowObjects(), 1u);
}

// When nothing queued could ever end a loop, the headless backend throws Stuck. A timer that ticks
// forever is cut off by the horizon set on the virtual clock.
TEST_F(RuntimeTest, LoopsThatCouldNeverEndFailInsteadOfHanging) {
  rt().Load(main_);
  EXPECT_THROW(rt().LoadModal(dialog_), Stuck);  // nothing would ever destroy it
  EXPECT_THROW(
      {
        for (;;) rt().ProcessPendingEvents();
      },
      Stuck);
  ui::Window& w = *rt().Find("main");
  w.Get<ui::Timer>("timer").SetInterval(100);  // ticks forever: the horizon ends it
  backend_.SetHorizonMs(backend_.Now() + 10000);
  EXPECT_THROW(rt().RunMessageLoop(), Stuck);
}

// Scripted answers are used in queue order. The optional text must fit the box: "quit" is accepted
// for "really quit?", while "expected text" against "another text" throws Stuck, and so does a box
// with no answer left.
TEST_F(RuntimeTest, MessageBoxesAreAnsweredFromTheScriptAndRecorded) {
  rt().Load(main_);
  bool thenRan = false;
  backend_.AnswerBox(ui::kIdYes, "quit", [&] { thenRan = true; });
  backend_.AnswerBox(ui::kIdOk);
  EXPECT_EQ(rt().MessageBox("really quit?", "title", ui::kMbYesNo | ui::kMbIconInformation), ui::kIdYes);
  EXPECT_TRUE(thenRan);
  EXPECT_EQ(rt().MessageBox("second", "title", ui::kMbOk), ui::kIdOk);
  ASSERT_EQ(backend_.Boxes().size(), 2u);
  // The recorded style is the OR of the flags passed to MessageBox.
  EXPECT_EQ(backend_.Boxes()[0].style, 0x44);
  EXPECT_EQ(backend_.Boxes()[1].text, "second");
  EXPECT_THROW(rt().MessageBox("nobody answers", "t", 0), Stuck);
  backend_.AnswerBox(ui::kIdOk, "expected text");
  EXPECT_THROW(rt().MessageBox("another text", "t", 0), Stuck);
}

// A plain global, because RegisterExitRoutine is given a function pointer that captures nothing.
int gExitRoutineRuns = 0;
void CountExit() { ++gExitRoutineRuns; }

TEST_F(RuntimeTest, EndProcessRunsExitRoutinesOnceAndEndsTheRun) {
  gExitRoutineRuns = 0;
  rt().RegisterExitRoutine(&CountExit);
  // RunProgram returns the code passed to EndProcess. The second run gets code 3 while the exit
  // routine still counts only one run.
  EXPECT_EQ(ui::headless::RunProgram([&] { rt().EndProcess(0); }), 0);
  EXPECT_EQ(ui::headless::RunProgram([&] { rt().EndProcess(3); }), 3);
  EXPECT_EQ(gExitRoutineRuns, 1);
  EXPECT_EQ(rt().ExitRoutineRuns(), 1);
}

// Setters called from code change state silently. Only the User* calls raise events, and they
// return false when the control takes no input.
TEST_F(RuntimeTest, UserActionsRaiseEventsButSettersFromCodeDoNot) {
  ui::Window& w = rt().Load(main_);
  EXPECT_EQ(c_.created, 1);
  auto& combo = w.Get<ui::ComboBox>("combo");
  combo.SetCurrentIndex(2);
  EXPECT_EQ(c_.picks, 0);
  EXPECT_EQ(combo.CurrentText(), "c");
  EXPECT_TRUE(combo.UserPick(1));
  EXPECT_EQ(c_.picks, 1);
  EXPECT_EQ(combo.CurrentText(), "b");

  auto& check = w.Get<ui::CheckBox>("check");
  check.SetChecked(true);
  EXPECT_EQ(c_.checks, 0);
  // The box was set checked from code, so the user click turns it off.
  EXPECT_TRUE(check.UserClick());
  EXPECT_FALSE(check.Checked());
  EXPECT_EQ(c_.checks, 1);

  w["box"].SetDisabled(true);  // a disabled container takes its children along
  EXPECT_FALSE(w["button"].UserClick());
  w["box"].SetDisabled(false);
  w["button"].SetVisible(false);
  EXPECT_FALSE(w["button"].UserClick());
  EXPECT_EQ(c_.clicks, 0);
}

// Every lookup failure throws Stuck: an unknown control name, the wrong control type in Get, and
// loading a form whose handler name is unbound.
TEST_F(RuntimeTest, UnknownNamesFailLoudly) {
  ui::Window& w = rt().Load(main_);
  EXPECT_THROW(w["nonexistent"], Stuck);
  EXPECT_THROW(w.Get<ui::Grid>("button"), Stuck);
  ui::FormDesc broken = TestForm("broken");
  broken.controls[1].events = {{Event::Clicked, "no such handler"}};
  EXPECT_THROW(rt().Load(broken), Stuck);
}

TEST_F(RuntimeTest, GridOperations) {
  auto& g = rt().Load(main_).Get<ui::Grid>("grid");
  g.Clear();
  g.SetRowCount(1);
  g.SetColumnCount(5);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.CurrentRow(), -1);
  // SetRowCount(1) leaves only the header row 0, and seven AddRow calls make 8 rows, indices 0 to
  // 7.
  for (int i = 1; i <= 7; ++i) g.AddRow(i);
  g.SetCell(3, 0, "title");
  EXPECT_EQ(g.Cell(3, 0), "title");
  EXPECT_EQ(g.Cell(3, 2), "");   // never written
  EXPECT_EQ(g.Cell(40, 0), "");  // no such row
  g.SelectCell(3, 0);
  EXPECT_EQ(g.CurrentRow(), 3);
  g.SelectCell(12, 0);  // 8 rows: no row current
  EXPECT_EQ(g.CurrentRow(), -1);
  g.SelectCell(0, 0);  // the header row never becomes current
  EXPECT_EQ(g.CurrentRow(), -1);
  g.SetColumnWidth(4, 0);
  EXPECT_EQ(g.ColumnWidth(4), 0);
  // Data rows alternate colours: odd rows take the first, even rows the second.
  g.SetRowColours(0xFFFFFF, 0xE7EFE7);
  EXPECT_EQ(g.RowColour(1), 0xFFFFFFu);
  EXPECT_EQ(g.RowColour(2), 0xE7EFE7u);
  // A user double-click on a data row makes it current before the handler runs. The header row
  // refuses the double-click.
  EXPECT_TRUE(g.UserDoubleClick(2));
  EXPECT_EQ(g.CurrentRow(), 2);
  EXPECT_EQ(c_.opens, 1);
  EXPECT_FALSE(g.UserDoubleClick(0));
  g.Clear();
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_EQ(g.CurrentRow(), -1);
}

TEST_F(RuntimeTest, ListViewOperations) {
  auto& l = rt().Load(main_).Get<ui::ListView>("list");
  // AddItem returns the index of the new item, counting from 0.
  EXPECT_EQ(l.AddItem(), 0);
  EXPECT_EQ(l.AddItem(), 1);
  EXPECT_EQ(l.AddItem(), 2);
  l.SetItemText(1, 1, "?id=1");
  EXPECT_EQ(l.ItemText(1, 1), "?id=1");
  l.SetCurrentItem(1);
  EXPECT_EQ(l.CurrentItem(), 1);
  l.SetCurrentItem(7);  // an item the list does not have: none current
  EXPECT_EQ(l.CurrentItem(), -1);
  // Reading with index -1 gives an empty string rather than failing.
  EXPECT_EQ(l.ItemText(l.CurrentItem(), 1), "");
  EXPECT_TRUE(l.UserDoubleClick(2));
  EXPECT_EQ(c_.plays, 1);
  l.Clear();
  EXPECT_EQ(l.ItemCount(), 0);
  EXPECT_EQ(l.CurrentItem(), -1);
  EXPECT_EQ(l.ItemText(l.CurrentItem(), 1), "");
}

// A second TrayPut replaces the window's icon and tip, and destroying the window removes its tray
// icon along with it.
TEST_F(RuntimeTest, TrayIconIsOnePerWindowAndGoesWithIt) {
  ui::Window& w = rt().Load(main_);
  EXPECT_FALSE(w.UserTrayAction(ui::kTrayLeftDoubleClick));
  rt().TrayPut(w, "icon1", "tip");
  rt().TrayPut(w, "icon2", "tip2");
  EXPECT_EQ(rt().Tray(w).icon, "icon2");
  EXPECT_EQ(rt().Tray(w).tip, "tip2");
  rt().TrayRemove(w);
  EXPECT_FALSE(rt().Tray(w).shown);
  rt().TrayPut(w, "icon3", "tip");
  w.Destroy();
  EXPECT_FALSE(rt().Tray(w).shown);
}

// Seeding with the same value repeats the same sequence, and every value lies within 1 to 25.
TEST_F(RuntimeTest, RandomNumbersFollowTheSeed) {
  rt().Seed(42);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(rt().Random(1, 25));
  rt().Seed(42);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rt().Random(1, 25), first[i]);
  for (int v : first) {
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 25);
  }
}

}  // namespace
