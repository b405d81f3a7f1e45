/*
 * Registers every player routine under the name the forms use. Most go through ui::Call. The close
 * query turns its bool into 1 or 0, and the two routines that take an int get lambdas that pass it
 * on and answer 0.
 */
#include "player/player.h"

void BindPlayerHandlers(ui::HandlerTable& table) {
  table.Bind("PlayerWindow_Created", ui::Call<PlayerWindow_Created>);
  table.Bind("PlayerWindow_CloseQuery", [](int) { return PlayerWindow_CloseQuery() ? 1 : 0; });
  table.Bind("AnimatePlayerStatus", ui::Call<AnimatePlayerStatus>);
  table.Bind("BalloonTip_Event", [](int arg) {
    BalloonTip_Event(arg);
    return 0;
  });
  table.Bind("LoginPage_Event", ui::Call<LoginPage_Event>);
  table.Bind("PlaySelectedChapter", ui::Call<PlaySelectedChapter>);
  table.Bind("FirstChapterPage", ui::Call<FirstChapterPage>);
  table.Bind("PreviousChapterPage", ui::Call<PreviousChapterPage>);
  table.Bind("NextChapterPage", ui::Call<NextChapterPage>);
  table.Bind("LastChapterPage", ui::Call<LastChapterPage>);
  table.Bind("GoToChapterPage", ui::Call<GoToChapterPage>);
  table.Bind("Player_PlayStateChanged", [](int state) {
    Player_PlayStateChanged(state);
    return 0;
  });
}
