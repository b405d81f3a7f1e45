#include "player/player.h"

namespace {

template <void (*Routine)()>
int Run(int) {
  Routine();
  return 0;
}

}  // namespace

void BindPlayerHandlers(ui::HandlerTable& table) {
  table.Bind("PlayerWindow_Created", Run<PlayerWindow_Created>);
  table.Bind("PlayerWindow_CloseQuery", [](int) { return PlayerWindow_CloseQuery() ? 1 : 0; });
  table.Bind("AnimatePlayerStatus", Run<AnimatePlayerStatus>);
  table.Bind("BalloonTip_Event", [](int arg) {
    BalloonTip_Event(arg);
    return 0;
  });
  table.Bind("LoginPage_Event", Run<LoginPage_Event>);
  table.Bind("PlaySelectedChapter", Run<PlaySelectedChapter>);
  table.Bind("FirstChapterPage", Run<FirstChapterPage>);
  table.Bind("PreviousChapterPage", Run<PreviousChapterPage>);
  table.Bind("NextChapterPage", Run<NextChapterPage>);
  table.Bind("LastChapterPage", Run<LastChapterPage>);
  table.Bind("GoToChapterPage", Run<GoToChapterPage>);
  table.Bind("Player_PlayStateChanged", [](int state) {
    Player_PlayStateChanged(state);
    return 0;
  });
}
