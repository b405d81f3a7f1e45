/*
 * Starts playback of the selected chapter. With 选择框1 unchecked it looks up one media address and
 * plays it by URL. Checked, it looks up the chosen chapter and each later one on the page and
 * appends them to the current playlist, then plays it. While that list is built the main window
 * shows its status and the player hides. Pending events run after each append, so a quit request
 * or a closed player is checked every step.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "catalogue/site_access.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/text/text.h"
#include "player/player.h"

namespace {

// Stops the main window's status text that a playlist build shows.
void EndMainStatus(const std::string& mainName) {
  // Does nothing when the main window no longer exists.
  if (ui::Window* main = ui::Rt().Find(mainName)) {
    (*main)["标签2"].SetVisible(false);
    main->Get<ui::Timer>("时钟1").SetInterval(0);
  }
}

}  // namespace

void PlaySelectedChapter() {
  ui::Runtime& rt = ui::Rt();
  ui::Window* found = PlayerWnd();
  if (!found) return;
  ui::Window& player = *found;
  QuitSensitiveWork work;
  auto& list = player.Get<ui::ListView>("超级列表框1");
  auto& control = player.Get<media::MediaPlayer>("播放器1");
  ui::Control& status = player["标签1"];

  status.SetVisible(true);
  status.SetText("正在读取列表，请稍候");
  // Playback stops before the row is checked, so choosing a row without a play query still stops
  // what was playing.
  control.Stop();
  const int current = list.CurrentItem();
  if (list.ItemText(current, 1).empty()) {
    rt.MessageBox("请选择要听的章节", "提示", ui::kMbOk);
    // The label is hidden only if the window outlived the message box.
    if (player.Exists()) status.SetVisible(false);
    return;
  }
  // The record and gChapterIndex take the row in both modes, so Player_PlayStateChanged advances
  // from it.
  WriteRecord("小说章节", text::FromInt(current));
  gChapterIndex = current;

  if (!player.Get<ui::CheckBox>("选择框1").Checked()) {
    control.CurrentPlaylist()->Clear();
    gMediaUrl = PlainRead(MediaLookupAddress(list.ItemText(list.CurrentItem(), 1)));
    control.SetUrl(gMediaUrl);
    status.SetVisible(false);
    return;
  }

  // Continuous play: the chosen chapter and the rest of the page. The queries
  // are copied first, so later changes to the list do not touch the build.
  std::vector<std::string> queries;
  // From the chosen row to the end: row 5 of a 40-row list gives 35 queries.
  for (int i = current; i < list.ItemCount(); ++i) queries.push_back(list.ItemText(i, 1));
  media::PlaylistRef playlist = control.CurrentPlaylist();
  playlist->Clear();
  const std::string mainName = forms::MainForm().name;
  if (ui::Window* main = rt.Find(mainName)) {
    main->SetVisible(true);
    (*main)["标签2"].SetVisible(true);
    main->Get<ui::Timer>("时钟1").SetInterval(100);
  }
  player.SetVisible(false);
  for (const std::string& query : queries) {
    gMediaUrl = PlainRead(MediaLookupAddress(query));
    playlist->Append(control.NewMedia(gMediaUrl));
    // On a quit the playlist is emptied and playback stops; the player stays hidden.
    if (gQuitRequested) {
      control.CurrentPlaylist()->Clear();
      control.Stop();
      return EndMainStatus(mainName);
    }
    rt.ProcessPendingEvents();
    // A closed player ends the build without playing what was appended.
    if (!player.Exists()) return EndMainStatus(mainName);
  }
  EndMainStatus(mainName);
  if (ui::Window* main = rt.Find(mainName)) main->SetVisible(false);
  player.SetVisible(true);
  control.SetCurrentPlaylist(playlist);
  control.Play();
  status.SetVisible(false);
}
