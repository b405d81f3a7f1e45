#include <array>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/site_access.h"
#include "platform/regex/rx.h"
#include "platform/text/text.h"

namespace {

// Raised by every reset of the book grid (a list load's or the search's); a
// load that finds it changed after its pending-events step knows the grid has
// been reset and filled anew meanwhile and stops, so rows of two pages never
// mix and no row lands in a grid that holds nothing of its page.
int gListLoadGeneration = 0;
int gListLoadDepth = 0;

struct ListLoadMark {
  ListLoadMark() { ++gListLoadDepth; }
  ~ListLoadMark() { --gListLoadDepth; }
};

const std::array<const char*, 5> kStatusFrames = {
    "正在读取服务器信息请稍等■□□□□", "正在读取服务器信息请稍等□■□□□", "正在读取服务器信息请稍等□□■□□",
    "正在读取服务器信息请稍等□□□■□", "正在读取服务器信息请稍等□□□□■"};

bool Acceptable(const std::string& page) {
  return !page.empty() && page.size() >= 50 && page.find("当前[0]页") == std::string::npos;
}

std::string Group1At(const std::vector<rx::Match>& matches, size_t i) {
  return i < matches.size() ? matches[i].group1 : std::string();
}

}  // namespace

void SetupGridHeader(ui::Window& /*window*/, ui::Grid& grid, const std::vector<std::string>& titles,
                     const std::vector<int>& widths, const std::vector<int>& kinds) {
  grid.Clear();
  grid.SetRowCount(1);
  grid.SetColumnCount(static_cast<int>(titles.size()));
  for (size_t c = 0; c < titles.size(); ++c) {
    grid.SetCell(0, static_cast<int>(c), titles[c]);
    grid.SetColumnWidth(static_cast<int>(c), widths[c]);
    grid.SetColumnKind(static_cast<int>(c), kinds[c]);
  }
  grid.SetRowColours(0xFFFFFF, 0xE7EFE7);
}

void SetupBookGridHeader() {
  ++gListLoadGeneration;
  ui::Window& main = MainWnd();
  SetupGridHeader(main, main.Get<ui::Grid>("高级表格1"), {"小说标题", "小说类型", "小说人气", "发布时间", ""},
                  {200, 100, 90, 166, 0}, {1, 1, 1, 1, 1});
}

std::string NextStatusFrame(const std::string& caption) {
  for (size_t k = 0; k < kStatusFrames.size(); ++k)
    if (caption == kStatusFrames[k]) return kStatusFrames[(k + 1) % kStatusFrames.size()];
  return caption;
}

void AnimateStatusText() {
  ui::Control& status = MainWnd()["标签2"];
  status.SetText(NextStatusFrame(status.Text()));
}

std::string MainPageCounterText(int count, int page) {
  return "共" + text::FromInt(count) + "页  当前第" + text::FromInt(page) + "页";
}

void ApplyPagingButtonRule(int page, int count, ui::Control& previous, ui::Control& next) {
  if (count <= 1) {
    next.SetDisabled(true);
    previous.SetDisabled(true);
  }
  if (count > 1) {
    if (page == count) next.SetDisabled(true);
    if (page < count) next.SetDisabled(false);
  }
  previous.SetDisabled(page == 1);
}

bool ListLoadRunning() { return gListLoadDepth > 0; }

void LoadListPage() {
  ListLoadMark mark;
  ui::Runtime& rt = ui::Rt();
  ui::Window& main = MainWnd();
  ui::Control& status = main["标签2"];
  auto& timer = main.Get<ui::Timer>("时钟1");
  auto& grid = main.Get<ui::Grid>("高级表格1");

  status.SetVisible(true);
  timer.SetInterval(100);
  SetupBookGridHeader();
  const int generation = gListLoadGeneration;
  std::string page = FetchPageText(gListUrl);
  if (!Acceptable(page)) {
    rt.Wait(5000);
    page = PlainRead(gListUrl);
    if (!Acceptable(page)) {
      main["标签1"].SetText("读取网页数据错误");
      timer.SetInterval(0);
      status.SetVisible(false);
      return;
    }
  }

  rx::Subject subject(page);
  const auto titles = rx::FindAll(rx::Compile("小说标题:(.*?)</li>", false), subject);
  const auto categories = rx::FindAll(rx::Compile("小说类别:(.*?)<span", false), subject);
  const auto times = rx::FindAll(rx::Compile("发布时间:(.*?)</li>", false), subject);
  const auto links = rx::FindAll(rx::Compile("left_play\"> <a href=\"(.*?).Html\">"), subject);
  const auto pageLinks = rx::FindAll(rx::Compile(">第(.*?)页", false), subject);

  // A row whose category, time or link the page lacks keeps that cell empty.
  for (size_t i = 0; i < titles.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    grid.AddRow(row);
    grid.SetCell(row, 0, text::Trim(titles[i].group1));
    grid.SetCell(row, 1, text::Trim(Group1At(categories, i)));
    grid.SetCell(row, 3, Group1At(times, i));
    grid.SetCell(row, 4, Group1At(links, i));
    rt.ProcessPendingEvents();
    if (generation != gListLoadGeneration) {
      // Whatever reset the grid has ended by now; a search that reset it
      // without loading a page leaves the status text to us.
      timer.SetInterval(0);
      status.SetVisible(false);
      return;
    }
  }

  timer.SetInterval(0);
  status.SetVisible(false);
  gListPageCount = static_cast<int32_t>(pageLinks.size());
  main["标签3"].SetText(MainPageCounterText(gListPageCount, gListPage));
  ApplyPagingButtonRule(gListPage, gListPageCount, main["按钮_上一页"], main["按钮_下一页"]);
}
