// The stand-in audiobook site: an HTTP server on 127.0.0.1 that serves the
// category lists, the search page, chapter lists, the media lookup and the
// audio in the site's own formats, plus the page generators behind it.
//
// Everything here is UTF-8 unless a name says Gbk. This header holds no
// non-ASCII literals, so targets compiled to GBK may include it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace site {

// One scripted answer. delayMs holds the answer back, to model a slow site.
struct Reply {
  int status = 200;
  std::string body;
  std::string contentType = "text/html; charset=utf-8";
  int delayMs = 0;
};

class Server {
 public:
  Server();
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // 0 = a free port. Serves from a background thread; returns once listening,
  // false if the port cannot be bound or the server already runs.
  bool Start(int port = 0);
  void Stop();
  int Port() const;
  std::string Root() const;  // "http://127.0.0.1:PORT/"

  // Targets (path + query, as received) of every request but "/__log".
  std::vector<std::string> RequestLog() const;
  void ClearLog();

  // Scripted answers for one target (path + query): successive requests get
  // the replies in order, the last one repeats. Overrides the generated site.
  void Script(const std::string& target, std::vector<Reply> replies);
  void SetAudioSeconds(double s);  // length of the generated audio, default 3

  // Holds every request for one target (path + query, exactly) back, logged
  // as received, until Release: a page that is loading for as long as a test
  // needs. Stop releases everything.
  void Hold(const std::string& target);
  void Release(const std::string& target);
  // Waits up to `ms` for a request for `target` to be held; true when one is.
  bool WaitHeld(const std::string& target, int ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The generated catalogue. id is the link target without ".Html", e.g.
// "Book/p0025"; letter + 4 digits is the id code used in play queries.
// listPage and row count from 1.
struct BookInfo {
  std::string id;
  std::string titleUtf8;
  std::string categoryUtf8;
  char letter;
  int listPage;
  int row;
  int chapters;
};

constexpr int kBooksPerListPage = 20;
constexpr int kChaptersPerPage = 40;
constexpr int kCategoryCount = 18;

const std::vector<BookInfo>& Books();
const BookInfo* FindBookById(const std::string& id);  // nullptr if unknown
int CategoryIndex(char letter);                       // -1 if unknown
char CategoryLetter(int index);
std::string CategoryNameUtf8(int index);
int CategoryPages(char letter);  // 0 for an unknown letter

// Page generators, as served.
std::string HomePageUtf8();
std::string ListPageUtf8(char letter, int page);  // "当前[0]页" page beyond range
std::string MakeListPageUtf8(int books, int pageLinks);  // synthetic, any size
std::string ChapterPageUtf8(const std::string& bookId, int page);  // "" if none
std::string SearchPageGbk(const std::string& keyUtf8, int page = 1);
// Search order: the exact title first, then titles containing the key.
std::vector<const BookInfo*> SearchTitles(const std::string& keyUtf8);

// Text helpers.
std::string UnescapeJs(const std::string& escaped);  // escape() form -> UTF-8
std::string EscapeJs(const std::string& utf8);       // UTF-8 -> escape() form
std::string Utf8ToGbk(const std::string& utf8);      // GB18030 bytes

// A mono 16-bit 8000 Hz PCM WAV holding a sine tone.
std::string ToneWav(double hz, double seconds);
// The pitch of one chapter's audio: distinct for every chapter of a book.
double ChapterPitchHz(const std::string& idCode, int chapter);

}  // namespace site
