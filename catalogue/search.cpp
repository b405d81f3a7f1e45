/*
 * Searches the site for a book by its typed title. The key is turned into UTF-16 units and
 * percent-escaped, and the result page is scraped with regular expressions. An exact title match
 * fills row 1 of the grid and selects its category. The category list is then paged until the
 * title shows among the first six rows, where it is opened. Otherwise, or when nothing is found,
 * the paging counter and buttons are reset from the count of "current page" markers.
 */
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/site_access.h"
#include "platform/regex/rx.h"
#include "platform/text/text.h"

namespace {

// UTF-8 to UTF-16 code units; bytes that are not valid UTF-8 pass as U+FFFD.
std::vector<uint16_t> Utf16Units(const std::string& utf8) {
  std::vector<uint16_t> units;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // Sequence length from the lead byte: 0xxxxxxx takes none, 110xxxxx one, 1110xxxx two,
    // 11110xxx three; any other byte, a stray continuation byte among them, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // Checks that the trailing bytes fit in the string; a lone 0xE4 as the last byte needs i + 2 <
    // size, fails, and becomes U+FFFD with only that byte skipped.
    bool ok = extra >= 0 && i + extra < utf8.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    // Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

void ClosingSteps(size_t currentPageMatches) {
  ui::Window& main = MainWnd();
  // The page count is how many "current page" markers the search page held, and the counter shows
  // page 1 of it.
  gListPageCount = static_cast<int32_t>(currentPageMatches);
  gListPage = 1;
  main["标签3"].SetText(MainPageCounterText(gListPageCount, 1));
  // With one page or none, every paging button is disabled before the shared rule sets previous
  // and next.
  if (gListPageCount <= 1)
    for (const char* name : {"按钮_首页", "按钮_尾页", "按钮_下一页", "按钮_上一页"}) main[name].SetDisabled(true);
  ApplyPagingButtonRule(gListPage, gListPageCount, main["按钮_上一页"], main["按钮_下一页"]);
}

}  // namespace

std::string EscapeSearchKey(const std::string& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Letters are lowercased and other units escaped by size: "A" gives "a", a space gives %20, and
  // 中 (U+4E2D) gives %u4e2d.
  for (uint16_t u : Utf16Units(text::Gb18030ToUtf8(key))) {
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                       (u < 0x80 && std::string_view("@*_+-./").find(static_cast<char>(u)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
    } else if (u <= 0xFF) {
      out += {'%', kHex[u >> 4], kHex[u & 15]};
    } else {
      out += {'%', 'u', kHex[u >> 12], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15]};
    }
  }
  return out;
}

void SearchBooks() {
  ui::Window& main = MainWnd();
  auto& grid = main.Get<ui::Grid>("高级表格1");
  const std::string key = main["编辑框2"].Text();
  gListUrl = SearchPageAddress(EscapeSearchKey(key));
  const std::string page = PlainRead(gListUrl);

  rx::Subject subject(page);
  const auto titles = rx::FindAll(rx::Compile("小说标题:(.*?)</li>", false), subject);
  const auto categories = rx::FindAll(rx::Compile("小说类别:(.*?)<span", false), subject);
  const auto times = rx::FindAll(rx::Compile("发布时间:(.*?)</li>", false), subject);
  const auto links = rx::FindAll(rx::Compile("left_play\"> <a href=\"(.*?).Html\">", false), subject);
  const auto currentPages = rx::FindAll(rx::Compile(">当前(.*?)页", false), subject);
  SetupBookGridHeader();
  // No title at all: only the paging counter and buttons are reset, and the grid keeps just its
  // header.
  if (titles.empty()) return ClosingSteps(currentPages.size());

  const std::string title = text::Trim(titles[0].group1);
  // Only an exact match of the first result's trimmed title with the key goes on; any other result
  // leaves the header-only grid and the paging as they were.
  if (title != key || categories.empty() || times.empty() || links.empty()) return;
  const std::string category = text::Trim(categories[0].group1);
  grid.AddRow(1);
  grid.SetCell(1, 0, title);
  grid.SetCell(1, 1, category);
  grid.SetCell(1, 3, times[0].group1);
  grid.SetCell(1, 4, links[0].group1);
  main.Get<ui::ComboBox>("组合框1").SetCurrentIndex(CategoryIndexOf(category));
  gSearchMatchTitle = title;
  LoadCategory();

  // Page through the category until the title stands in one of the first
  // six book rows; the header row holds no book, whatever its text.
  const int pages = gListPageCount;
  // Each pass looks at rows 1 to 6 of the page now loaded; on a shorter page the check stops at
  // the grid's row count.
  for (int p = 1; p <= pages; ++p) {
    for (int r = 1; r <= 6; ++r) {
      if (r >= grid.RowCount() || text::Trim(grid.Cell(r, 0)) != text::Trim(gSearchMatchTitle)) continue;
      grid.SelectCell(r, 0);
      OpenSelectedBook();
      return;
    }
    // Setting the page to p before NextListPage loads page p + 1, so the last page is never
    // passed.
    if (p < pages) {
      gListPage = p;
      NextListPage();
    }
  }
  // Reaching here means the title was on none of the pages checked.
  ClosingSteps(currentPages.size());
}
