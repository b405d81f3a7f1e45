// The generated catalogue and the pages built from it. Everything is derived
// from a fixed seed, so every run serves the same site.
//
// The client scrapes these pages with regular expressions, so the marker
// strings (book title, category, publish time, play link, pager entries)
// appear only where a book or a pager entry is, one match per line, and the
// surrounding noise never contains them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "site.h"

namespace site {
namespace {

// A category's shown name and the letter that its book ids and list-page file names use.
struct Category {
  const char* name;
  char letter;
};

// Each letter is distinct; this order gives CategoryIndex and the order of Build, Nav and the home
// page.
const Category kCategories[kCategoryCount] = {
    {"玄幻小说", 'w'}, {"文学故事", 'd'}, {"热门歌曲", 'm'}, {"英语读物", 'n'},
    {"经典文学", 'l'}, {"二人转", 'j'},   {"百家讲坛", 'x'}, {"武侠小说", 'p'},
    {"历史评书", 'a'}, {"恐怖悬幻", 'b'}, {"历史军事", 'c'}, {"都市言情", 'o'},
    {"纪实文学", 'e'}, {"侦探小说", 'f'}, {"人物纪实", 'g'}, {"儿童读物", 'h'},
    {"相声小品", 'i'}, {"人文社科", 'k'},
};

// Title parts. None holds the characters of the pager or search markers, nor
// those of the fixed titles below, so generated titles never collide with them.
const char* const kHeads[] = {
    "青云", "紫霞", "天龙", "玄冥", "碧血", "星河", "沧海", "烈火", "寒江", "孤城",
    "风雷", "幽冥", "万古", "九州", "昆仑", "江湖", "长河", "落日", "明月", "金戈",
    "铁马", "白鹤", "神木", "雪原", "北漠", "南疆", "东海", "西域", "苍穹", "龙城",
    "凤鸣", "夜雨", "古道", "春秋", "乱世", "盛唐", "大漠", "秋水", "灵犀", "赤焰",
};
// Every head is two characters, every core two and every tail none or one, so each head, core and
// tail triple spells a different title: 40 * 34 * 7 = 9520 in all.
const char* const kCores[] = {
    "剑客", "传说", "奇缘", "英雄", "侠影", "风云", "密码", "往事", "少年", "归来",
    "迷踪", "王朝", "秘境", "故事", "旧梦", "烽火", "恩仇", "河图", "浮生", "天下",
    "琴心", "狂刀", "飞鹰", "战神", "仙途", "魔尊", "神医", "捕快", "书生", "商道",
    "棋局", "花语", "灯影", "雁书",
};
const char* const kTails[] = {"", "传", "录", "记", "志", "行", "歌"};
// A narrator is a surname followed by a given name.
const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "孙", "林"};
const char* const kGiven[] = {"晓峰", "雅文", "建华", "丽君", "志远", "海燕", "子墨", "秋云", "俊杰", "婉清"};

// The length of a string array, fixed at compile time.
template <size_t N>
constexpr size_t Count(const char* const (&)[N]) {
  return N;
}

// splitmix64: small, and the same sequence on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // The state moves by a fixed step before mixing, so each call answers a fresh value from the
  // same seed-driven sequence.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Inclusive on both ends: Range(3, 6) takes Next() % 4 and adds 3. hi must not be below lo.
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t state_;
};

// What a page shows beside the fields of BookInfo.
struct Extra {
  std::string narrator;
  std::string published;
  bool padded;  // title shown with a blank on each side
};

// books and extras run in parallel: extras[i] belongs to books[i].
struct Catalogue {
  std::vector<BookInfo> books;
  std::vector<Extra> extras;
  // List pages per category, by category index.
  int pages[kCategoryCount] = {};
};

// Books at fixed places, for tests and the client's search scenarios.
struct Fixed {
  char letter;
  int page;
  int row;
  const char* title;  // nullptr keeps the generated title
  int chapters;       // 0 keeps the generated count
};
// Applied in Build after a book's draws, matched by letter, list page and row. Titles given here
// go into the used set first, so no generated title repeats them.
const Fixed kFixed[] = {
    {'w', 1, 1, nullptr, 95},   // three chapter pages: 40, 40, 15
    {'w', 1, 2, nullptr, 40},   // exactly one full chapter page
    {'w', 1, 3, nullptr, 41},   // a second chapter page holding one chapter
    {'p', 1, 3, "蜀山剑侠传", 0},  // contains the key, listed before the exact title
    {'p', 2, 5, "蜀山", 95},
    {'a', 1, 10, "蜀山奇侠录", 0},
};

// fmt may use at most six ints; output is cut at 63 characters.
std::string Format(const char* fmt, int a, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e, f);
  return buf;
}

// PadNumber(7, 4) gives "0007"; a longer number is kept whole, so PadNumber(12345, 4) gives
// "12345".
std::string PadNumber(int value, int width) {
  std::string s = std::to_string(value);
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

// Three draws in this order; changing the order changes every later draw of the catalogue.
std::string GeneratedTitle(Rng& rng) {
  return std::string(kHeads[rng.Next() % Count(kHeads)]) + kCores[rng.Next() % Count(kCores)] +
         kTails[rng.Next() % Count(kTails)];
}

Catalogue Build() {
  Catalogue cat;
  Rng rng(20090314);
  std::set<std::string> used;
  for (const Fixed& f : kFixed) {
    if (f.title) used.insert(f.title);
  }
  for (int c = 0; c < kCategoryCount; ++c) {
    const char letter = kCategories[c].letter;
    // The page count is drawn for every category, even the two overridden below, so the overrides
    // shift no later draw.
    int pages = rng.Range(3, 6);
    if (letter == 'i') pages = 1;
    if (letter == 'h') pages = 0;
    cat.pages[c] = pages;
    // Also drawn for a category with no pages, to keep the sequence aligned.
    const int lastRows = rng.Range(8, kBooksPerListPage);
    int seq = 0;
    for (int page = 1; page <= pages; ++page) {
      // Full pages hold kBooksPerListPage rows and the last holds lastRows; a one-page category
      // holds only lastRows.
      const int rows = page < pages ? kBooksPerListPage : lastRows;
      for (int row = 1; row <= rows; ++row) {
        ++seq;
        std::string title;
        // A title already taken is drawn again, three more draws each time, until an unused one
        // comes.
        do {
          title = GeneratedTitle(rng);
        } while (!used.insert(title).second);
        // seq counts across the category's pages, so its 12th book gets "Book/w0012". Chapters are
        // drawn from 8 to 30.
        BookInfo b{"Book/" + std::string(1, letter) + PadNumber(seq, 4), title, kCategories[c].name,
                   letter, page, row, rng.Range(8, 30)};
        // Overrides come after every draw, so a fixed title or chapter count leaves the rest of
        // the catalogue as drawn.
        for (const Fixed& f : kFixed) {
          if (f.letter != letter || f.page != page || f.row != row) continue;
          if (f.title) b.titleUtf8 = f.title;
          if (f.chapters) b.chapters = f.chapters;
        }
        Extra x;
        x.narrator = std::string(kSurnames[rng.Next() % Count(kSurnames)]) + kGiven[rng.Next() % Count(kGiven)];
        x.published = Format("%d-%d-%d %d:%02d:%02d", rng.Range(2006, 2011), rng.Range(1, 12), rng.Range(1, 28),
                             rng.Range(0, 23), rng.Range(0, 59), rng.Range(0, 59));
        // Books 4, 11, 18 and so on of each category show a padded title.
        x.padded = seq % 7 == 4;
        cat.books.push_back(std::move(b));
        cat.extras.push_back(std::move(x));
      }
    }
  }
  return cat;
}

const Catalogue& Cat() {
  // Built once, on first use, and shared by every page after that.
  static const Catalogue cat = Build();
  return cat;
}

// b must be an element of Cat().books: its offset in that vector picks its Extra.
const Extra& ExtraOf(const BookInfo& b) { return Cat().extras[&b - Cat().books.data()]; }

// "Book/w0012" gives "w0012"; with no slash find answers npos, npos + 1 wraps to 0, and the whole
// id is kept.
std::string IdCode(const BookInfo& b) { return b.id.substr(b.id.find('/') + 1); }

// ---- page pieces -----------------------------------------------------------

std::string Head(const std::string& title, const char* charsetMeta) {
  // The caller picks the charset meta, so the GBK search page can declare gb2312.
  return std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">\n") +
         "<html>\n<head>\n" + charsetMeta + "\n<base href=\"/\" />\n<title>" + title +
         "</title>\n"
         "<meta name=\"keywords\" content=\"有声小说,评书,相声,在线收听,免费下载\" />\n"
         "<style type=\"text/css\">body{font-size:12px;margin:0} .book{border-bottom:1px dashed #ccc}"
         " .sep{color:#999;padding:0 4px} .cur{color:#c00}</style>\n"
         "</head>\n<body>\n"
         "<div class=\"top\"><a href=\"/\">首页</a> | 收藏本站 | 设为主页 | 网站地图</div>\n";
}

const char* const kMetaUtf8 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />";
const char* const kMetaGbk = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />";

// Each category links to the file of its first list page, "0-<letter>.html", since file numbers
// count from 0.
std::string Nav() {
  std::string s = "<div class=\"nav\">\n";
  for (int c = 0; c < kCategoryCount; ++c) {
    s += std::string("<a href=\"0-") + kCategories[c].letter + ".html\">" + kCategories[c].name + "</a>\n";
  }
  return s +
         "</div>\n<div class=\"search\"><form action=\"Soclass.aspx\" method=\"get\">"
         "搜索作品:<input name=\"key\" type=\"text\" /><input type=\"submit\" value=\"搜索\" /></form></div>\n";
}

std::string Footer() {
  return "<div class=\"foot\">\n<p>本站所有有声作品均来自网友上传，仅供试听交流，如有侵权请来信告知。</p>\n"
         "<p>Copyright &copy; 2006-2011 有声小说网 版权所有 客服邮箱 service@example.com</p>\n"
         "</div>\n</body>\n</html>\n";
}

// A few titles of other books, linked without the play-link markup: noise the
// client must not take for list entries.
std::string Sidebar(size_t salt) {
  const auto& books = Cat().books;
  std::string s = "<div class=\"side\">\n<h3>热门推荐</h3>\n<ul>\n";
  for (size_t k = 0; k < 5; ++k) {
    // With salt 0 the five picks are indices 11, 112, 213, 314 and 415, each taken modulo the book
    // count.
    const BookInfo& b = books[(salt * 37 + k * 101 + 11) % books.size()];
    s += "<li><a href=\"" + b.id + ".Html\">" + b.titleUtf8 + "</a> (" + b.categoryUtf8 + ")</li>\n";
  }
  return s + "</ul>\n</div>\n";
}

std::string BookBlock(const std::string& id, const std::string& title, const std::string& category,
                      const std::string& narrator, const std::string& published, int chapters, bool padded) {
  // Only the shown title is padded; the id, category and link are unchanged.
  const std::string shown = padded ? " " + title + " " : title;
  return "<div class=\"book\">\n<ul class=\"info\">\n<li>小说标题:" + shown + "</li>\n<li>小说类别:" + category +
         "<span class=\"sep\">|</span>播音:" + narrator + "<span class=\"sep\">|</span>共" +
         std::to_string(chapters) + "集</li>\n<li>发布时间:" + published +
         "</li>\n</ul>\n<div class=\"left_play\"> <a href=\"" + id +
         ".Html\">在线收听</a></div>\n<div class=\"down\"><a href=\"" + id + ".Html#down\">下载</a></div>\n</div>\n";
}

// Reads the book's Extra through ExtraOf, so b must come from the catalogue.
std::string BookBlock(const BookInfo& b) {
  const Extra& x = ExtraOf(b);
  return BookBlock(b.id, b.titleUtf8, b.categoryUtf8, x.narrator, x.published, b.chapters, x.padded);
}

// File names count pages from 0: on page 2 of 4 in 'w', 上一页 links to "0-w.html" and 下一页 to
// "2-w.html". The current page is a span, not a link.
std::string ListPager(char letter, int page, int pages) {
  std::string s = "<div class=\"pager\">\n";
  const std::string l(1, letter);
  if (page > 1) s += "<a href=\"" + std::to_string(page - 2) + "-" + l + ".html\">上一页</a>\n";
  for (int n = 1; n <= pages; ++n) {
    const std::string label = "第" + std::to_string(n) + "页";
    s += n == page ? "<span class=\"cur\">" + label + "</span>\n"
                   : "<a href=\"" + std::to_string(n - 1) + "-" + l + ".html\">" + label + "</a>\n";
  }
  if (page < pages) s += "<a href=\"" + std::to_string(page) + "-" + l + ".html\">下一页</a>\n";
  return s + "</div>\n";
}

// Served for an unknown letter or a page out of range; it carries no navigation.
std::string EmptyPage() {
  return Head("有声小说网", kMetaUtf8) + "<div class=\"empty\">没有找到相关作品。当前[0]页</div>\n" + Footer();
}

}  // namespace

const std::vector<BookInfo>& Books() { return Cat().books; }

// A linear scan; nullptr when no book has that id.
const BookInfo* FindBookById(const std::string& id) {
  for (const BookInfo& b : Cat().books) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

int CategoryIndex(char letter) {
  for (int c = 0; c < kCategoryCount; ++c) {
    if (kCategories[c].letter == letter) return c;
  }
  return -1;
}

// '\0' for an index outside the table.
char CategoryLetter(int index) { return index >= 0 && index < kCategoryCount ? kCategories[index].letter : '\0'; }

std::string CategoryNameUtf8(int index) {
  return index >= 0 && index < kCategoryCount ? kCategories[index].name : std::string();
}

int CategoryPages(char letter) {
  int c = CategoryIndex(letter);
  return c < 0 ? 0 : Cat().pages[c];
}

std::string ListPageUtf8(char letter, int page) {
  const int c = CategoryIndex(letter);
  const int pages = CategoryPages(letter);
  // Category 'h' has no pages, so every page of it gives the empty page.
  if (c < 0 || page < 1 || page > pages) return EmptyPage();
  std::string s = Head(std::string(kCategories[c].name) + " - 有声小说网", kMetaUtf8) + Nav() +
                  "<div class=\"list\">\n<h2>" + kCategories[c].name + "</h2>\n";
  // Build appends books page by page and row by row, so they appear in row order.
  for (const BookInfo& b : Cat().books) {
    if (b.letter == letter && b.listPage == page) s += BookBlock(b);
  }
  s += "</div>\n" + ListPager(letter, page, pages) + Sidebar(c * 10 + page);
  return s + Footer();
}

// A list page built apart from the catalogue, with books entries in the 'w' layout. Its ids use
// the letter 's', which no category has, so FindBookById never finds them.
std::string MakeListPageUtf8(int books, int pageLinks) {
  std::string s = Head("玄幻小说 - 有声小说网", kMetaUtf8) + Nav() + "<div class=\"list\">\n<h2>玄幻小说</h2>\n";
  const size_t heads = Count(kHeads), cores = Count(kCores), tails = Count(kTails);
  for (int i = 0; i < books; ++i) {
    const size_t n = static_cast<size_t>(i);
    // Book i takes head i % 40, core (i / 40) % 34 and tail (i / 1360) % 7: i = 41 gives head 1,
    // core 1 and no tail.
    std::string title = std::string(kHeads[n % heads]) + kCores[(n / heads) % cores] + kTails[(n / heads / cores) % tails];
    // Past 9520 books a number is appended, so titles keep differing.
    if (n >= heads * cores * tails) title += std::to_string(n / (heads * cores * tails));
    s += BookBlock("Book/s" + PadNumber(i + 1, 5), title, "玄幻小说",
                   std::string(kSurnames[n % Count(kSurnames)]) + kGiven[n % Count(kGiven)],
                   Format("%d-%d-%d %d:%02d:%02d", 2006 + i % 6, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60),
                   8 + i % 23, i % 7 == 3);
  }
  // With pageLinks 0 the pager is called with page 0 of 0 and shows no links at all.
  s += "</div>\n" + ListPager('w', pageLinks > 0 ? 1 : 0, pageLinks) + Sidebar(0);
  return s + Footer();
}

// Answers an empty string for an unknown id or a page out of range.
std::string ChapterPageUtf8(const std::string& bookId, int page) {
  const BookInfo* b = FindBookById(bookId);
  if (!b) return std::string();
  // Page count is chapters / kChaptersPerPage rounded up.
  const int pages = (b->chapters + kChaptersPerPage - 1) / kChaptersPerPage;
  if (page < 1 || page > pages) return std::string();
  const std::string code = IdCode(*b);
  std::string s = Head(b->titleUtf8 + " 在线收听 - 有声小说网", kMetaUtf8) + Nav() +
                  "<div class=\"bookinfo\">\n<h1>" + b->titleUtf8 + "</h1>\n<p>类别:<a href=\"0-" + b->letter +
                  ".html\">" + b->categoryUtf8 + "</a> 播音:" + ExtraOf(*b).narrator + " 共" +
                  std::to_string(b->chapters) + "集 更新:" + ExtraOf(*b).published + "</p>\n</div>\n" +
                  "<ul class=\"chapters\">\n";
  // Page p lists chapters (p - 1) * kChaptersPerPage + 1 through p * kChaptersPerPage, cut at the
  // book's last chapter.
  const int first = (page - 1) * kChaptersPerPage + 1;
  const int last = std::min(b->chapters, page * kChaptersPerPage);
  for (int n = first; n <= last; ++n) {
    // Chapter names pad the number to three digits, as in "<title>_第007集".
    const std::string name = b->titleUtf8 + "_第" + PadNumber(n, 3) + "集";
    const std::string play = "Play.Aspx?id=" + code + "&n=" + std::to_string(n);
    // Each chapter line holds its title attribute once, ending in .mp3, and the play query twice,
    // once in each link.
    s += "<li><a title=\"" + name + ".mp3\" href=\"javascript:void(0)\" onclick=\"window.open('" + play +
         "','_blank')\">" + name + "</a> <a class=\"listen\" href=\"javascript:void(0)\" onclick=\"window.open('" +
         play + "','_blank')\">收听</a></li>\n";
  }
  s += "</ul>\n<div class=\"pager\">\n";
  for (int p = 1; p <= pages; ++p) {
    const std::string label = " 第" + std::to_string(p) + "页";
    // Page 1 is "<id>.Html" and page p > 1 is "<id>-(p - 1).Html"; each label starts with a blank
    // before 第.
    const std::string href = b->id + (p == 1 ? std::string() : "-" + std::to_string(p - 1)) + ".Html";
    s += p == page ? "<span class=\"cur\">" + label + "</span>\n" : "<a href=\"" + href + "\">" + label + "</a>\n";
  }
  // The book's position in the catalogue seeds its sidebar.
  s += "</div>\n" + Sidebar(static_cast<size_t>(b - Cat().books.data()));
  return s + Footer();
}

// Exact matches come first and substring matches after, each in catalogue order. For 蜀山 the exact
// title leads, then 蜀山剑侠传 and 蜀山奇侠录, since category 'p' comes before 'a' in the table.
std::vector<const BookInfo*> SearchTitles(const std::string& rawKeyUtf8) {
  std::vector<const BookInfo*> hits;
  // Like a search box on the web, the site ignores blanks around the key.
  const size_t first = rawKeyUtf8.find_first_not_of(" \t");
  // A key of only blanks and tabs finds nothing.
  if (first == std::string::npos) return hits;
  // " 蜀山 " becomes "蜀山".
  const std::string keyUtf8 = rawKeyUtf8.substr(first, rawKeyUtf8.find_last_not_of(" \t") - first + 1);
  for (const BookInfo& b : Cat().books) {
    if (b.titleUtf8 == keyUtf8) hits.push_back(&b);
  }
  for (const BookInfo& b : Cat().books) {
    if (b.titleUtf8 != keyUtf8 && b.titleUtf8.find(keyUtf8) != std::string::npos) hits.push_back(&b);
  }
  return hits;
}

std::string SearchPageGbk(const std::string& keyUtf8, int page) {
  const auto hits = SearchTitles(keyUtf8);
  // Hits per page are kBooksPerListPage, rounded up; no hits means no pages and no pager links.
  const int pages = static_cast<int>((hits.size() + kBooksPerListPage - 1) / kBooksPerListPage);
  std::string s = Head("搜索结果 - 有声小说网", kMetaGbk) + Nav() + "<div class=\"list\">\n<h2>搜索结果</h2>\n<p>共找到" +
                  std::to_string(hits.size()) + "部相关作品</p>\n";
  // A page out of range still shows the hit count and the pager, only without books.
  if (page >= 1 && page <= pages) {
    const size_t first = static_cast<size_t>(page - 1) * kBooksPerListPage;
    for (size_t i = first; i < hits.size() && i < first + kBooksPerListPage; ++i) s += BookBlock(*hits[i]);
  }
  s += "</div>\n<div class=\"pager\">\n";
  // The key is escaped once and reused in every pager link.
  const std::string escaped = EscapeJs(keyUtf8);
  for (int p = 1; p <= pages; ++p) {
    s += "<a href=\"Soclass.aspx?key=" + escaped + "&amp;page=" + std::to_string(p) + "\">当前" + std::to_string(p) +
         "页</a>\n";
  }
  s += "</div>\n" + Footer();
  // The page is built in UTF-8 and converted to GBK as a whole at the end.
  return Utf8ToGbk(s);
}

// Shows each category's list-page count, 0 for a category without pages.
std::string HomePageUtf8() {
  std::string s = Head("有声小说网 - 有声小说在线收听", kMetaUtf8) + Nav() + "<div class=\"home\">\n";
  for (int c = 0; c < kCategoryCount; ++c) {
    s += std::string("<p><a href=\"0-") + kCategories[c].letter + ".html\">" + kCategories[c].name + "</a> 共" +
         std::to_string(Cat().pages[c]) + "页</p>\n";
  }
  return s + "</div>\n" + Footer();
}

}  // namespace site
