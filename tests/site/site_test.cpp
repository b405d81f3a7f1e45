// The stand-in site as the client sees it: the marker strings its patterns
// look for, the GBK search page, chapter paging, media lookup and audio,
// scripted answers and the request log.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "site.h"

namespace {

// Group 1 of every match; '.' does not cross lines, as in the client.
std::vector<std::string> Groups(const std::string& text, const std::string& pattern) {
  // Matches come back in the order they appear in the text, which the list page test relies on
  // when it pairs the i-th title, category, time and link with the i-th catalogue book.
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1].str());
  }
  return out;
}

// Counts non-overlapping hits, because each search resumes after the whole needle: "aa" in "aaa"
// counts once.
size_t Occurrences(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
  return n;
}

// Strips only ASCII spaces, not tabs or line breaks; an empty or all-space string gives "". For
// example, " 蜀山  " becomes "蜀山".
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Builds the pager numbers a page should show, from "1" up to count: Numbers(3) gives
// {"1","2","3"}, and zero gives an empty vector.
std::vector<std::string> Numbers(int count) {
  std::vector<std::string> v;
  for (int i = 1; i <= count; ++i) v.push_back(std::to_string(i));
  return v;
}

// Reads `bytes` bytes at pos as a little-endian number, walking from the last byte down so that
// the first byte ends up lowest. For example, 10 00 00 00 gives 16. pos + bytes must lie within s.
uint32_t Le(const std::string& s, size_t pos, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(s[pos + i]);
  return v;
}

// Returns the first catalogue book whose UTF-8 title is exactly `title`; a missing title throws,
// and the test that asked fails.
const site::BookInfo& BookTitled(const std::string& title) {
  for (const auto& b : site::Books()) {
    if (b.titleUtf8 == title) return b;
  }
  throw std::runtime_error("no book " + title);
}

// Each test gets a freshly started server and a client bound to its port. URL encoding is off, so
// targets such as "%u8700%u5c71" reach the server byte for byte instead of being encoded a second
// time.
class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    client_->set_url_encode(false);
  }

  // The result converts to false when no answer arrived, which is why every caller checks it
  // before reading status or body.
  httplib::Result Get(const std::string& target) { return client_->Get(target.c_str()); }

  site::Server server_;
  std::unique_ptr<httplib::Client> client_;
};

// The scenarios need one book titled exactly "蜀山" and at least one other title containing it, so a
// search can put the exact title first. They also need a one-page category, empty letters and a
// category of three or more pages for the paging cases.
TEST(SiteCatalogue, HoldsTheBooksTheClientScenariosNeed) {
  const auto& books = site::Books();
  std::set<std::string> titles;
  int exact = 0, containing = 0;
  for (const auto& b : books) {
    // insert() returns false in .second for a title already seen, which flags a duplicate.
    EXPECT_TRUE(titles.insert(b.titleUtf8).second) << "duplicate title " << b.titleUtf8;
    // Each comparison adds 1 or 0; the exact title is kept out of the containing count.
    exact += b.titleUtf8 == "蜀山";
    containing += b.titleUtf8 != "蜀山" && b.titleUtf8.find("蜀山") != std::string::npos;
  }
  EXPECT_EQ(exact, 1);
  EXPECT_GE(containing, 1);

  const auto& shushan = BookTitled("蜀山");
  EXPECT_EQ(shushan.id, "Book/p0025");
  EXPECT_EQ(shushan.letter, 'p');
  EXPECT_EQ(shushan.listPage, 2);
  EXPECT_EQ(shushan.row, 5);
  EXPECT_EQ(shushan.chapters, 95);

  EXPECT_EQ(site::CategoryPages('i'), 1);
  EXPECT_EQ(site::CategoryPages('h'), 0);
  EXPECT_GE(site::CategoryPages('j'), 3);
  EXPECT_EQ(site::CategoryPages('z'), 0);
}

// Every list page: one title, category, time and link per book, in book
// order, and one pager entry per page of the category.
TEST_F(SiteTest, ListPagesHoldOneEntryPerBookAndOnePagerEntryPerPage) {
  // The URL's page number counts from 0 and BookInfo's listPage from 1: "/1-p.html" is page 2 of
  // letter 'p'.
  struct Case {
    const char* target;
    char letter;
    int page;
  };
  for (const Case& c : {Case{"/0-w.html", 'w', 1}, Case{"/1-p.html", 'p', 2}, Case{"/0-i.html", 'i', 1},
                        Case{"/2-j.html", 'j', 3}}) {
    SCOPED_TRACE(c.target);
    auto res = Get(c.target);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string& page = res->body;

    // The books expected on this page, in catalogue order.
    std::vector<const site::BookInfo*> expected;
    for (const auto& b : site::Books()) {
      if (b.letter == c.letter && b.listPage == c.page) expected.push_back(&b);
    }
    const auto titles = Groups(page, "小说标题:(.*?)</li>");
    const auto categories = Groups(page, "小说类别:(.*?)<span");
    const auto times = Groups(page, "发布时间:(.*?)</li>");
    // The unescaped '.' before "Html" matches any character, so the group holds the id such as
    // "Book/p0025".
    const auto links = Groups(page, "left_play\"> <a href=\"(.*?).Html\">");
    ASSERT_EQ(titles.size(), expected.size());
    ASSERT_EQ(categories.size(), expected.size());
    ASSERT_EQ(times.size(), expected.size());
    ASSERT_EQ(links.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // Titles are compared after trimming spaces around them; the categories and links must match
      // exactly.
      EXPECT_EQ(Trim(titles[i]), expected[i]->titleUtf8);
      EXPECT_EQ(categories[i], expected[i]->categoryUtf8);
      EXPECT_TRUE(std::regex_match(times[i], std::regex(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{2}:\d{2})"))) << times[i];
      EXPECT_EQ(links[i], expected[i]->id);
    }
    // The pager lists every page of the category once, from 1 up, and a list page carries no "当前"
    // marker, unlike the empty page and the search page.
    EXPECT_EQ(Groups(page, ">第(.*?)页"), Numbers(site::CategoryPages(c.letter)));
    EXPECT_EQ(page.find("当前"), std::string::npos);
  }
  // ListPageUtf8 builds the same body the server sends, and page 1 of 'w' holds twenty books.
  EXPECT_EQ(site::ListPageUtf8('w', 1).size(), Get("/0-w.html")->body.size());
  EXPECT_EQ(Occurrences(site::ListPageUtf8('w', 1), "小说标题:"), 20u);
  // Index 4 is the fifth title of page 2 of 'p', matching 蜀山's row 5 on listPage 2 in the
  // catalogue test.
  EXPECT_EQ(Trim(Groups(Get("/1-p.html")->body, "小说标题:(.*?)</li>")[4]), "蜀山");
}

// The cases are a letter with no pages, a page far past the end, page 2 of the one-page 'i' and an
// unknown letter. Each still answers 200, with the zero-page marker and no book.
TEST_F(SiteTest, PagesOutsideTheCatalogueAnswerTheEmptyPage) {
  for (const char* target : {"/0-h.html", "/99-w.html", "/1-i.html", "/0-z.html"}) {
    SCOPED_TRACE(target);
    auto res = Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("当前[0]页"), std::string::npos);
    EXPECT_EQ(res->body.find("小说标题:"), std::string::npos);
  }
}

TEST_F(SiteTest, SearchAnswersGbkWithTheExactTitleFirst) {
  // GBK bytes: 小说标题: / 蜀山 / >当前N页
  const std::string titleMark = "\xD0\xA1\xCB\xB5\xB1\xEA\xCC\xE2:";
  const std::string shushan = "\xCA\xF1\xC9\xBD";
  auto current = [](int n) { return ">\xB5\xB1\xC7\xB0" + std::to_string(n) + "\xD2\xB3"; };
  // Scans the raw GBK body for the title marker and trims up to the next "</li>". The search
  // restarts one byte after each hit.
  auto titlesOf = [&](const std::string& body) {
    std::vector<std::string> titles;
    for (size_t pos = body.find(titleMark); pos != std::string::npos; pos = body.find(titleMark, pos + 1)) {
      const size_t start = pos + titleMark.size();
      titles.push_back(Trim(body.substr(start, body.find("</li>", start) - start)));
    }
    return titles;
  };
  // The hits expected for the key, with the exact title counted too.
  size_t containing = 0;
  for (const auto& b : site::Books()) containing += b.titleUtf8.find("蜀山") != std::string::npos;

  // The %u escape is accepted with lower- or upper-case hex digits, and both forms give the same
  // answer.
  for (const char* target : {"/Soclass.aspx?key=%u8700%u5c71", "/Soclass.aspx?key=%u8700%u5C71"}) {
    SCOPED_TRACE(target);
    auto res = Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=gb2312");
    const auto titles = titlesOf(res->body);
    ASSERT_EQ(titles.size(), containing);
    EXPECT_EQ(titles[0], shushan);
    for (const auto& t : titles) EXPECT_NE(t.find(shushan), std::string::npos) << t;
    // Exactly one result-page marker for 1 and none for 2, so all hits fit on one page.
    EXPECT_EQ(Occurrences(res->body, current(1)), 1u);
    EXPECT_EQ(Occurrences(res->body, current(2)), 0u);
    EXPECT_EQ(res->body.find("\xE8\x9C\x80"), std::string::npos) << "UTF-8 text in the GBK page";
  }

  // Many hits: 20 on the first page, one entry per result page.
  size_t sword = 0;
  for (const auto& b : site::Books()) sword += b.titleUtf8.find("剑") != std::string::npos;
  ASSERT_GT(sword, 20u);
  auto many = Get("/Soclass.aspx?key=%u5251");
  ASSERT_TRUE(many);
  EXPECT_EQ(titlesOf(many->body).size(), 20u);
  // Twenty hits a page, rounded up: 45 hits gives (45 + 19) / 20 = 3 pages. That means one marker
  // for page 3, and the bytes that current() puts before the number appear once per page.
  const size_t pages = (sword + 19) / 20;
  EXPECT_EQ(Occurrences(many->body, current(static_cast<int>(pages))), 1u);
  EXPECT_EQ(Occurrences(many->body, "\xB5\xB1\xC7\xB0"), pages);

  // A key with no hits still answers 200, but with neither a title nor any page marker.
  auto none = Get("/Soclass.aspx?key=zzz");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 200);
  EXPECT_EQ(none->body.find(titleMark), std::string::npos);
  EXPECT_EQ(none->body.find("\xB5\xB1\xC7\xB0"), std::string::npos);
}

// A book's first chapter page has no suffix, and "-N" is its page N + 1. The 95 chapters of p0025
// split as 40, 40 and 15, starting at chapters 1, 41 and 81. w0003's second page holds only
// chapter 41.
TEST_F(SiteTest, ChapterPagesListFortyChaptersAPageWithAPager) {
  // The fifth list entry has at most 40 chapters, so a single page; its code is the id without the
  // five characters "Book/".
  const auto& regular = site::Books()[3];  // w0004: generated count, one page
  ASSERT_LE(regular.chapters, 40);
  struct Case {
    std::string target;
    int chapters;  // on this page
    int first;
    int pages;
    std::string code;
  };
  for (const Case& c : {Case{"/Book/p0025.Html", 40, 1, 3, "p0025"}, Case{"/Book/p0025-1.Html", 40, 41, 3, "p0025"},
                        Case{"/Book/p0025-2.Html", 15, 81, 3, "p0025"}, Case{"/Book/w0003-1.Html", 1, 41, 2, "w0003"},
                        Case{"/" + regular.id + ".Html", regular.chapters, 1, 1, regular.id.substr(5)}}) {
    SCOPED_TRACE(c.target);
    auto res = Get(c.target);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::string& page = res->body;
    const auto names = Groups(page, "title=\"(.*?).mp3");
    // The unescaped '?' makes the 'x' optional, so the URL's own '?' lands in the group and the
    // expected values start with "?id=". Every chapter's play link appears twice with the same
    // query.
    const auto plays = Groups(page, "Play.Aspx?(.*?)'");
    ASSERT_EQ(names.size(), static_cast<size_t>(c.chapters));
    ASSERT_EQ(plays.size(), 2u * c.chapters);
    EXPECT_EQ(Occurrences(page, "title=\""), names.size());
    for (int i = 0; i < c.chapters; ++i) {
      EXPECT_EQ(plays[2 * i], plays[2 * i + 1]);
      EXPECT_EQ(plays[2 * i + 1], "?id=" + c.code + "&n=" + std::to_string(c.first + i));
    }
    // The chapter pager differs from the list pager by a space before "第".
    EXPECT_EQ(Groups(page, "> 第(.*?)页"), Numbers(c.pages));
  }
  EXPECT_EQ(Groups(Get("/Book/p0025.Html")->body, "title=\"(.*?).mp3").front(), "蜀山_第001集");

  // These are refused: page index 3 of a three-page book, an explicit "-0", an unknown book, and a
  // second page of a one-page book.
  for (const char* target : {"/Book/p0025-3.Html", "/Book/p0025-0.Html", "/Book/z9999.Html", "/Book/w0004-1.Html"}) {
    auto res = Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << target;
  }
}

// The lookup answers with an absolute URL under Root(), and that URL is then fetched from this
// same server.
TEST_F(SiteTest, MediaLookupNamesAPlayableWavOnThisServer) {
  server_.SetAudioSeconds(0.5);
  auto lookup = Get("/ylurl.aspx?id=p0025&n=7");
  ASSERT_TRUE(lookup);
  ASSERT_EQ(lookup->status, 200);
  EXPECT_EQ(lookup->body, server_.Root() + "audio/p0025-7.wav");

  // Cuts Root() but keeps its trailing '/', leaving the path "/audio/p0025-7.wav".
  auto wav = Get(lookup->body.substr(server_.Root().size() - 1));
  ASSERT_TRUE(wav);
  ASSERT_EQ(wav->status, 200);
  EXPECT_EQ(wav->get_header_value("Content-Type"), "audio/wav");
  const std::string& w = wav->body;
  ASSERT_EQ(w.size(), 44u + 8000u);  // 0.5 s of 16-bit samples at 8000 Hz
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  // The RIFF size excludes the first 8 bytes of the file, and the data size excludes the 44-byte
  // header.
  EXPECT_EQ(Le(w, 4, 4), w.size() - 8);
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(w, 16, 4), 16u);
  EXPECT_EQ(Le(w, 20, 2), 1u);     // PCM
  EXPECT_EQ(Le(w, 22, 2), 1u);     // mono
  EXPECT_EQ(Le(w, 24, 4), 8000u);  // rate
  // The byte rate is 8000 Hz times 1 channel times 2 bytes, which is 16000; the block align is 2
  // and the sample size 16 bits.
  EXPECT_EQ(Le(w, 28, 4), 16000u);
  EXPECT_EQ(Le(w, 32, 2), 2u);
  EXPECT_EQ(Le(w, 34, 2), 16u);
  EXPECT_EQ(w.substr(36, 4), "data");
  EXPECT_EQ(Le(w, 40, 4), w.size() - 44);
  EXPECT_NE(w.find_first_not_of('\0', 44), std::string::npos) << "silent audio";

  auto next = Get("/audio/p0025-8.wav");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body.size(), w.size());
  // Chapters of one book have the same length but different samples.
  EXPECT_NE(next->body, w) << "two chapters share one tone";

  // Refused: chapter 96 of a 95-chapter book, chapter 0, an unknown book, and audio past the last
  // chapter.
  for (const char* target : {"/ylurl.aspx?id=p0025&n=96", "/ylurl.aspx?id=p0025&n=0", "/ylurl.aspx?id=q9999&n=1",
                             "/audio/p0025-96.wav"}) {
    auto res = Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << target;
  }
}

// Scripted replies for a target are used one per request; the last one keeps answering, and its
// fourth field holds the answer back at least that many milliseconds. The script affects only its
// own target, and an empty script brings back the generated page.
TEST_F(SiteTest, ScriptedRepliesComeInOrderAndTheLastRepeats) {
  server_.Script("/0-w.html", {site::Reply{503, "busy", "text/plain", 0}, site::Reply{200, "slow", "text/plain", 200}});
  auto first = Get("/0-w.html");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->body, "busy");
  for (int i = 0; i < 2; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto res = Get("/0-w.html");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "slow");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  }
  EXPECT_NE(Get("/1-w.html")->body.find("小说标题:"), std::string::npos) << "script leaked to another target";
  server_.Script("/0-w.html", {});
  EXPECT_NE(Get("/0-w.html")->body.find("小说标题:"), std::string::npos);
}

TEST_F(SiteTest, AHeldPageIsAnsweredOnlyWhenReleased) {
  server_.Hold("/Book/w0001.Html");
  std::atomic<bool> answered{false};
  std::string body;
  // A separate client on its own thread, because a Get on a held target blocks until Release.
  std::thread reader([&] {
    auto res = httplib::Client("127.0.0.1", server_.Port()).Get("/Book/w0001.Html");
    if (res) body = res->body;
    answered = true;
  });
  ASSERT_TRUE(server_.WaitHeld("/Book/w0001.Html", 10000));
  // Other pages, the same book's next page among them, are not held.
  ASSERT_TRUE(Get("/Book/w0001-1.Html"));
  EXPECT_FALSE(answered);
  EXPECT_EQ(server_.RequestLog().front(), "/Book/w0001.Html") << "logged when received";
  server_.Release("/Book/w0001.Html");
  reader.join();
  EXPECT_NE(body.find("_第001集.mp3"), std::string::npos);
  // After the release nothing is held, so a zero wait returns false at once.
  EXPECT_FALSE(server_.WaitHeld("/Book/w0001.Html", 0));
}

// Stop must end a request that is held; otherwise reader.join() below would never return.
TEST(SiteServer, StopReleasesAHeldRequest) {
  site::Server server;
  ASSERT_TRUE(server.Start(0));
  server.Hold("/0-w.html");
  std::thread reader([port = server.Port()] { httplib::Client("127.0.0.1", port).Get("/0-w.html"); });
  ASSERT_TRUE(server.WaitHeld("/0-w.html", 10000));
  server.Stop();  // must not wait for a release that never comes
  reader.join();
}

// ClearLog drops the warm-up request. "/__log" answers each target, 404s included, one per line,
// and is itself left out of the log, as RequestLog() shows afterwards.
TEST_F(SiteTest, LogListsEveryTargetAsReceived) {
  Get("/0-w.html");
  server_.ClearLog();
  const std::vector<std::string> targets = {"/1-j.html", "/Soclass.aspx?key=%u8700%u5c71", "/no/such/page",
                                            "/ylurl.aspx?id=p0025&n=7"};
  for (const auto& t : targets) ASSERT_TRUE(Get(t));
  auto log = Get("/__log");
  ASSERT_TRUE(log);
  EXPECT_EQ(log->body, "/1-j.html\n/Soclass.aspx?key=%u8700%u5c71\n/no/such/page\n/ylurl.aspx?id=p0025&n=7\n");
  EXPECT_EQ(server_.RequestLog(), targets);
}

// A second Start on a running server fails, and so does another server taking the busy port. After
// Stop the port can be used again; b's empty log shows the answer comes from b.
TEST(SiteServer, APortServesOneSiteAtATimeAndIsFreeAgainAfterStop) {
  site::Server a, b;
  ASSERT_TRUE(a.Start());
  const int port = a.Port();
  EXPECT_EQ(a.Root(), "http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(httplib::Client("127.0.0.1", port).Get("/0-w.html"));
  EXPECT_FALSE(a.Start());
  EXPECT_FALSE(b.Start(port));
  a.Stop();
  ASSERT_TRUE(b.Start(port));
  auto res = httplib::Client("127.0.0.1", port).Get("/__log");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "") << "the stopped server still answers";
}

// UnescapeJs decodes %uXXXX in either case and %XX as a code point below 256 (so %E9 gives é), and
// joins a surrogate pair into one character. Escapes that are not well formed stay as written.
TEST(SiteText, UnescapesTheScriptEscapeForm) {
  struct Case {
    const char* escaped;
    const char* utf8;
  };
  for (const Case& c : {Case{"%u8700%u5c71", "蜀山"}, Case{"%u8700%u5C71", "蜀山"}, Case{"a%20b%2fc", "a b/c"},
                        Case{"%E9", "é"}, Case{"@*_+-./", "@*_+-./"}, Case{"%uD83D%uDE00", "😀"},
                        Case{"100%", "100%"}, Case{"%zz%u12", "%zz%u12"}}) {
    EXPECT_EQ(site::UnescapeJs(c.escaped), c.utf8) << c.escaped;
  }
  // EscapeJs writes upper-case hex and %20 for a space, and leaves '+' as it is. Characters below
  // 256 get two digits, and characters above the 16-bit range become a surrogate pair.
  EXPECT_EQ(site::EscapeJs("蜀山 é+😀"), "%u8700%u5C71%20%E9+%uD83D%uDE00");
}

// MakeListPageUtf8(books, pages) writes every field once per book and a pager of 1 to pages.
TEST(SitePages, SyntheticListPageScalesToTheRequestedSize) {
  const std::string page = site::MakeListPageUtf8(1000, 50);
  EXPECT_EQ(Occurrences(page, "小说标题:"), 1000u);
  EXPECT_EQ(Occurrences(page, "小说类别:"), 1000u);
  EXPECT_EQ(Occurrences(page, "发布时间:"), 1000u);
  EXPECT_EQ(Occurrences(page, "left_play\"> <a href=\""), 1000u);
  EXPECT_EQ(Groups(page, ">第(.*?)页"), Numbers(50));
}

}  // namespace
