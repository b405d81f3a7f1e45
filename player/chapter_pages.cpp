#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/record.h"
#include "catalogue/site_access.h"
#include "forms/forms.h"
#include "platform/regex/rx.h"
#include "platform/text/text.h"
#include "player/player.h"

namespace {

// Raised by every chapter-page load; a load that finds it changed after its
// pending-events step knows a newer load has replaced the list meanwhile and
// leaves the list, the counter and the buttons to it, so items of two pages
// never mix.
int gChapterLoadGeneration = 0;

// When the main window has asked to quit: the player window goes and the load
// ends here.
bool QuitTest(ui::Window& player) {
  if (!gQuitRequested) return false;
  player.Destroy();
  gChapterLoadDone = 1;
  return true;
}

// The user may close the player window from a pending-events step; the load
// must not go on with the controls of a window that is gone, nor hide the
// main window that the close has just shown.
bool WindowGone(const ui::Window& player) {
  if (player.Exists()) return false;
  gChapterLoadDone = 1;
  return true;
}

}  // namespace

std::string PlayerPageCounterText(int count, int page) {
  return "共" + text::FromInt(count) + "页 第" + text::FromInt(page) + "页";
}

void LoadChapterPage(int resumeFlag) {
  QuitSensitiveWork work;
  ui::Runtime& rt = ui::Rt();
  ui::Window* found = PlayerWnd();
  if (!found) return;
  ui::Window& player = *found;
  auto& list = player.Get<ui::ListView>("超级列表框1");
  ui::Control& status = player["标签1"];
  auto& timer = player.Get<ui::Timer>("时钟1");
  const std::string mainName = forms::MainForm().name;

  if (ui::Window* main = rt.Find(mainName)) main->SetVisible(true);
  status.SetVisible(true);
  timer.SetInterval(100);
  list.Clear();
  const int generation = ++gChapterLoadGeneration;
  gChapterLoadDone = 0;
  if (QuitTest(player)) return;

  const std::string page = FetchPageText(gChapterListUrl);
  rx::Subject subject(page);
  const auto titles = rx::FindAll(rx::Compile("title=\"(.*?).mp3", false), subject);
  const auto links = rx::FindAll(rx::Compile("Play.Aspx?(.*?)'", false), subject);
  const auto pager = rx::FindAll(rx::Compile("> 第(.*?)页", false), subject);

  // Each play link stands twice on the page: the second of each pair is kept.
  std::vector<std::string> taken;
  bool replaced = false;
  for (size_t i = 1; i <= links.size() && !replaced; ++i) {
    if (i % 2 == 0) taken.push_back(links[i - 1].group1);
    if (QuitTest(player)) return;
    rt.ProcessPendingEvents();
    if (WindowGone(player)) return;
    replaced = generation != gChapterLoadGeneration;
  }
  // A title past the last taken link is listed without a play query.
  for (size_t j = 0; j < titles.size() && !replaced; ++j) {
    const int item = list.AddItem();
    list.SetItemText(item, 0, titles[j].group1);
    list.SetItemText(item, 1, j < taken.size() ? taken[j] : std::string());
    if (QuitTest(player)) return;
    rt.ProcessPendingEvents();
    if (WindowGone(player)) return;
    replaced = generation != gChapterLoadGeneration;
  }

  // A load that a newer one replaced leaves the list, the counter and the
  // buttons to it; a window's first load still goes on to its resume step,
  // which loads its own page and plays from the record.
  if (replaced && resumeFlag != 1) return;
  if (!replaced) {
    timer.SetInterval(0);
    status.SetVisible(false);
    gChapterPageCount = static_cast<int32_t>(pager.size());
    player["标签2"].SetText(PlayerPageCounterText(gChapterPageCount, gChapterPage));
    ApplyPagingButtonRule(gChapterPage, gChapterPageCount, player["按钮__上一页"], player["按钮__下一页"]);
  }
  if (resumeFlag == 1 && ReadRecord("续播", kFalse) == kTrue) {
    if (QuitTest(player)) return;
    player["编辑框1"].SetText(ReadRecord("小说页数", "1"));
    GoToChapterPage();
    if (WindowGone(player)) return;
    list.SetCurrentItem(text::ToInt(ReadRecord("小说章节", "0")));
    PlaySelectedChapter();
    if (WindowGone(player)) return;
  }

  if (ui::Window* main = rt.Find(mainName)) main->SetVisible(false);
  gChapterLoadDone = 1;
}
