// The wx backend's windows and loops: modal input, the close box, pending
// events from inside a handler, the message loop, posted work, the balloon.
#include <wx/taskbar.h>

#include "tests/display/wx_backend_fixture.h"

namespace {

using namespace wxtest;

TEST_F(WxBackendTest, AModalWindowLeavesTheOlderWindowWithoutInput) {
  ui::Window& main = Main();
  ui::Runtime& rt = Rt();
  auto* resume = Widget<wxCheckBox>("resume");
  wxPanel* client = nullptr;
  bool checked = false;
  // Opened from a delayed call, so from inside the backend's own timer: the
  // modal loop must still deliver the run time's timers and delayed calls.
  rt.CallLater(10, [&] {
    rt.LoadModal(ModalForm());
    rt.QuitMessageLoop();
  });
  rt.CallLater(50, [&] {
    client = dynamic_cast<wxPanel*>(resume->GetParent()->GetParent());
    checked = client && !client->IsThisEnabled();
    resume->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX);
    Send(resume, tick);
    rt.Find("modal")->Destroy();
  });
  rt.RunMessageLoop();
  EXPECT_TRUE(checked) << "the main window's client area stays enabled under a modal window";
  EXPECT_FALSE(main.Get<ui::CheckBox>("resume").Checked());
  EXPECT_FALSE(resume->GetValue()) << "a refused click must leave the widget as the model is";
  EXPECT_EQ(calls_["OnResume"], 0);
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->IsThisEnabled());
}

TEST_F(WxBackendTest, TheCloseBoxAsksTheModel) {
  ui::Window& main = Main();
  Rt().TrayPut(main, std::string(assets::Find("program.ico")), kLoad);
  wxWeakRef<wxFrame> frame = backend_.FrameOf(main);
  closeAnswer_ = 0;
  frame->Close();
  EXPECT_EQ(calls_["OnCloseQuery"], 1);
  EXPECT_TRUE(main.Exists());
  EXPECT_TRUE(frame && frame->IsShown());

  closeAnswer_ = 1;
  frame->Close();
  EXPECT_EQ(calls_["OnCloseQuery"], 2);
  EXPECT_FALSE(main.Exists());
  EXPECT_EQ(backend_.FrameOf(main), nullptr);
  // The message loop deletes it once its close handler is off the stack.
  std::function<void()> check = [&] {
    if (!frame || Rt().NowMs() > 3000) return Rt().QuitMessageLoop();
    Rt().CallLater(20, check);
  };
  Rt().CallLater(0, check);
  Rt().RunMessageLoop();
  EXPECT_FALSE(frame) << "the destroyed window's frame was never deleted";
}

TEST_F(WxBackendTest, TrayIconsTakenAwayAreDeleted) {
  ui::Window& main = Main();
  const std::string ico(assets::Find("program.ico"));
  Rt().TrayPut(main, ico, kLoad);
  wxWeakRef<wxTaskBarIcon> removed = backend_.TrayOf(main);
  ASSERT_TRUE(removed);
  Rt().TrayRemove(main);
  EXPECT_EQ(backend_.TrayOf(main), nullptr);
  Rt().TrayPut(main, ico, kLoad);
  wxWeakRef<wxTaskBarIcon> withWindow = backend_.TrayOf(main);
  ASSERT_TRUE(withWindow);
  main.Destroy();
  // The toolkit's idle time never comes here: the backend deletes them.
  Rt().ProcessPendingEvents();
  EXPECT_FALSE(removed) << "a removed tray icon was never deleted";
  EXPECT_FALSE(withWindow) << "the tray icon of a destroyed window was never deleted";
}

TEST_F(WxBackendTest, PendingEventsCanBeProcessedFromInsideAHandler) {
  Main();
  auto* load = Widget<wxButton>("load");
  int depth = 0;
  int deepest = 0;
  onCall_["OnLoad"] = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    if (depth < 3) {
      // A click queued while the handler runs re-enters it.
      load->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_BUTTON, load->GetId()));
      for (int i = 0; i < 5; ++i) Rt().ProcessPendingEvents();
    }
    --depth;
  };
  wxCommandEvent click(wxEVT_BUTTON);
  Send(load, click);
  EXPECT_EQ(deepest, 3);
  EXPECT_EQ(calls_["OnLoad"], 3);
}

TEST_F(WxBackendTest, TheMessageLoopRunsTimersUntilQuit) {
  ui::Window& main = Main();
  auto& timer = main.Get<ui::Timer>("tick");
  onCall_["OnTick"] = [&] {
    if (calls_["OnTick"] == 3) {
      timer.SetInterval(0);
      Rt().QuitMessageLoop();
    }
  };
  timer.SetInterval(20);
  const long long start = Rt().NowMs();
  Rt().RunMessageLoop();
  EXPECT_EQ(calls_["OnTick"], 3);
  EXPECT_GE(Rt().NowMs() - start, 60);
}

TEST_F(WxBackendTest, WorkPostedFromAnotherThreadWakesTheIdleLoop) {
  Main();
  const long long start = Rt().NowMs();
  long long ranAt = -1;
  std::thread poster([this, &ranAt] {
    // Late enough for the new window's own events to have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Rt().Post([this, &ranAt] {
      ranAt = Rt().NowMs();
      Rt().QuitMessageLoop();
    });
  });
  // Only a far-off fallback is scheduled: the loop sleeps in the toolkit
  // until the post wakes it (without the wake-up it would sleep 10 s).
  Rt().CallLater(10000, [this] { Rt().QuitMessageLoop(); });
  Rt().RunMessageLoop();
  poster.join();
  ASSERT_GE(ranAt, 0);
  EXPECT_LT(ranAt - start, 5000) << "the posted work waited for the next timer instead of waking the loop";
}

TEST_F(WxBackendTest, ABalloonShowsAtItsPointAndGoesOnAClick) {
  ui::Window& main = Main();
  main.Get<ui::BalloonTip>("tip").Show(400, 300, kTwoLines, 1, true);
  ui::wxui::BalloonPopup* popup = nullptr;
  for (wxWindow* child : backend_.FrameOf(main)->GetChildren())
    if (auto* p = dynamic_cast<ui::wxui::BalloonPopup*>(child)) popup = p;
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  const wxRect rect = popup->GetScreenRect();
  EXPECT_LE(rect.GetBottom(), 300);
  EXPECT_TRUE(rect.GetLeft() <= 400 && rect.GetRight() >= 400);
  EXPECT_GT(rect.height, 2 * popup->GetCharHeight()) << "both lines must fit";
  wxWeakRef<ui::wxui::BalloonPopup> alive(popup);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  Send(popup, down);
  EXPECT_FALSE(popup->IsShown());
  // Deleted at the toolkit's next idle time, which the message loop must
  // give it.
  std::function<void()> check = [&] {
    if (!alive || Rt().NowMs() > 3000) return Rt().QuitMessageLoop();
    Rt().CallLater(20, check);
  };
  Rt().CallLater(0, check);
  Rt().RunMessageLoop();
  EXPECT_FALSE(alive) << "the dismissed note was never deleted: no idle time in the loop";
}

}  // namespace
