// The site's HTTP server: routes the raw request target (the client's paths
// and queries are matched as sent, not as a URL decoder would read them) to
// the page generators, scripted answers and the audio.
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "site.h"

namespace site {
namespace {

// Content types for the routes: generated pages and the fallback 404 page are UTF-8, the search
// page goes out as GBK, and media lookups answer in plain text.
const char* const kUtf8Html = "text/html; charset=utf-8";
const char* const kGbkHtml = "text/html; charset=gb2312";
const char* const kText = "text/plain; charset=utf-8";

// Compares two strings without regard to ASCII case. Each char is cast to unsigned char before
// tolower, so bytes above 0x7F are not passed as negative values. Used for the fixed .aspx paths
// and for query parameter names.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The raw value of one query parameter, still escaped; "" if absent.
std::string RawParam(const std::string& query, const std::string& name) {
  // Splits the query on '&' and returns the value of the first part whose name matches, ignoring
  // case. A part without '=' is skipped. The loop runs while pos <= size, so an empty query still
  // visits one empty part and then returns "". Example: query "id=P0025&n=3" with name "N" skips
  // "id=P0025", sets pos to 9 and returns "3".
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(pos, end - pos);
    const size_t eq = part.find('=');
    if (eq != std::string::npos && EqualsNoCase(part.substr(0, eq), name)) return part.substr(eq + 1);
    pos = end + 1;
  }
  return std::string();
}

// A small positive number, or -1.
int ToNumber(const std::string& s) {
  // The six-digit cap keeps v at or below 999999, so it cannot overflow int. Signs, spaces and an
  // empty string all give -1. Leading zeros are accepted: "007" gives 7.
  if (s.empty() || s.size() > 6) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Lowercases ASCII letters on a copy. Book codes are stored in lower case, so "P0025" from a
// request finds "Book/p0025".
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Answer(httplib::Response& res, int status, const std::string& body, const std::string& type) {
  res.status = status;
  res.set_content(body, type.c_str());
}

void NotFound(httplib::Response& res) {
  Answer(res, 404,
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
         "<title>404</title></head><body>404 您访问的页面不存在</body></html>\n",
         kUtf8Html);
}

}  // namespace

// Everything below mu is guarded by mu. The http, thread and port members are managed by Start and
// Stop; port is atomic so Root can read it without the lock.
struct Server::Impl {
  // next counts the replies handed out and stops at replies.size(), so after the list runs out the
  // last reply keeps repeating.
  struct ScriptState {
    std::vector<Reply> replies;
    size_t next = 0;
  };

  mutable std::mutex mu;
  std::condition_variable held;  // a hold was taken or released
  // A key's presence means the hold is active. Its count only grows while the hold lasts, and
  // WaitHeld treats a count above 0 as a request having arrived. Release removes the whole entry.
  std::map<std::string, int> holds;  // target -> requests waiting on it now
  bool stopping = false;
  std::vector<std::string> log;
  std::map<std::string, ScriptState> scripts;
  // Keyed by code, chapter and length, so after SetAudioSeconds the new length gets new entries
  // instead of the old audio.
  std::map<std::string, std::string> audioCache;
  double audioSeconds = 3.0;

  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  std::atomic<int> port{0};

  std::string Root() const { return "http://127.0.0.1:" + std::to_string(port.load()) + "/"; }

  void Handle(const httplib::Request& req, httplib::Response& res);
  bool TakeScripted(const std::string& target, Reply& reply);
  void Media(const std::string& query, httplib::Response& res);
  void Audio(const std::string& code, int chapter, httplib::Response& res);
};

// Script erases a target when given no replies, so a stored list is never empty and size() - 1
// does not wrap. Example with two replies: next goes 0, 1, 2 and stays at 2, so the requests get
// reply 0, reply 1, reply 1, and so on.
bool Server::Impl::TakeScripted(const std::string& target, Reply& reply) {
  std::lock_guard<std::mutex> lock(mu);
  auto it = scripts.find(target);
  if (it == scripts.end()) return false;
  ScriptState& st = it->second;
  reply = st.replies[std::min(st.next, st.replies.size() - 1)];
  if (st.next < st.replies.size()) ++st.next;
  return true;
}

// The play query names a chapter; answer where its audio is.
void Server::Impl::Media(const std::string& query, httplib::Response& res) {
  const std::string code = Lower(RawParam(query, "id"));
  const int n = ToNumber(RawParam(query, "n"));
  const BookInfo* b = FindBookById("Book/" + code);
  if (!b || n < 1 || n > b->chapters) return NotFound(res);
  Answer(res, 200, Root() + "audio/" + code + "-" + std::to_string(n) + ".wav", kText);
}

void Server::Impl::Audio(const std::string& code, int chapter, httplib::Response& res) {
  const BookInfo* b = FindBookById("Book/" + code);
  if (!b || chapter < 1 || chapter > b->chapters) return NotFound(res);
  double seconds;
  {
    std::lock_guard<std::mutex> lock(mu);
    seconds = audioSeconds;
  }
  const std::string key = code + "-" + std::to_string(chapter) + "@" + std::to_string(seconds);
  std::string wav;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = audioCache.find(key);
    if (it != audioCache.end()) wav = it->second;
  }
  // The tone is built outside the lock, so other requests are not blocked while it is made. If two
  // requests miss at the same time, both build the tone, and emplace keeps the first entry.
  if (wav.empty()) {
    wav = ToneWav(ChapterPitchHz(code, chapter), seconds);
    std::lock_guard<std::mutex> lock(mu);
    audioCache.emplace(key, wav);
  }
  Answer(res, 200, wav, "audio/wav");
}

// The split is at the first '?': path is the whole target when there is none, and query is
// everything after the '?', still escaped.
void Server::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
  const std::string& target = req.target;
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const std::string query = q == std::string::npos ? std::string() : target.substr(q + 1);

  // The log page is answered before logging, so reading the log does not add itself to it.
  if (path == "/__log") {
    std::string body;
    std::lock_guard<std::mutex> lock(mu);
    for (const std::string& t : log) body += t + "\n";
    return Answer(res, 200, body, kText);
  }
  {
    // Every other target is logged first, held second and scripted third. A held request bumps the
    // count, wakes WaitHeld, and then sleeps until Release erases the key or Stop sets stopping.
    std::unique_lock<std::mutex> lock(mu);
    log.push_back(target);
    auto hold = holds.find(target);
    if (hold != holds.end()) {
      ++hold->second;
      held.notify_all();
      held.wait(lock, [&] { return stopping || !holds.count(target); });
    }
  }

  // Scripted replies take precedence over every generated route below. The delay sleeps on this
  // handler's thread with mu released.
  Reply scripted;
  if (TakeScripted(target, scripted)) {
    if (scripted.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(scripted.delayMs));
    return Answer(res, scripted.status, scripted.body, scripted.contentType);
  }

  // The original site ran on a case-insensitive server: ".Html", ".aspx" and
  // ".html" are all accepted in any case.
  static const std::regex listRe(R"(^/(\d{1,6})-([a-z])\.html$)", std::regex::icase);
  // The optional number is an offset from the first page: "/Book/p0025.html" is page 1 and
  // "/Book/p0025-1.html" is page 2. In the same way, "/0-a.html" asks ListPageUtf8 for page 1 of
  // category 'a'.
  static const std::regex bookRe(R"(^/Book/([a-z]\d{4})(?:-(\d{1,6}))?\.html$)", std::regex::icase);
  static const std::regex audioRe(R"(^/audio/([a-z]\d{4})-(\d{1,6})\.wav$)", std::regex::icase);
  std::smatch m;
  if (path == "/" || EqualsNoCase(path, "/index.html")) return Answer(res, 200, HomePageUtf8(), kUtf8Html);
  if (std::regex_match(path, m, listRe)) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(m.str(2)[0])));
    return Answer(res, 200, ListPageUtf8(letter, ToNumber(m.str(1)) + 1), kUtf8Html);
  }
  if (std::regex_match(path, m, bookRe)) {
    const int page = m[2].matched ? ToNumber(m.str(2)) + 1 : 1;
    // A matched suffix gives page 2 or more unless it is "-0".
    if (m[2].matched && page < 2) return NotFound(res);  // "-0" is not a form the site links to
    // ChapterPageUtf8 returns "" for an unknown book or a page past the end, and that becomes 404.
    const std::string html = ChapterPageUtf8("Book/" + Lower(m.str(1)), page);
    if (html.empty()) return NotFound(res);
    return Answer(res, 200, html, kUtf8Html);
  }
  if (EqualsNoCase(path, "/Soclass.aspx")) {
    // The key arrives in the script escape() form (%uXXXX) and is decoded to UTF-8. An absent,
    // non-numeric or zero page gives page 1.
    const int page = ToNumber(RawParam(query, "page"));
    return Answer(res, 200, SearchPageGbk(UnescapeJs(RawParam(query, "key")), page < 1 ? 1 : page), kGbkHtml);
  }
  if (EqualsNoCase(path, "/ylurl.aspx")) return Media(query, res);
  if (std::regex_match(path, m, audioRe)) return Audio(Lower(m.str(1)), ToNumber(m.str(2)), res);
  if (EqualsNoCase(path, "/Play.aspx")) {
    // What a browser opens from a chapter link: a bare player page.
    const std::string code = Lower(RawParam(query, "id"));
    // n is placed into the src attribute exactly as sent. The relative src resolves against
    // /Play.aspx to the /audio/ route.
    const std::string n = RawParam(query, "n");
    return Answer(res, 200,
                  "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
                  "<title>在线播放</title></head><body><audio controls autoplay src=\"audio/" +
                      code + "-" + n + ".wav\"></audio></body></html>\n",
                  kUtf8Html);
  }
  NotFound(res);
}

Server::Server() : impl_(std::make_unique<Impl>()) {}

Server::~Server() { Stop(); }

bool Server::Start(int port) {
  // A server that is already running, or a port outside 0..65535, is refused without touching the
  // running server.
  if (impl_->http || port < 0 || port > 65535) return false;
  auto http = std::make_unique<httplib::Server>();
  Impl* impl = impl_.get();
  // Handle answers every request in the pre-routing step and reports it as handled, so httplib's
  // own routes never run and every method and path reaches Handle.
  http->set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    impl->Handle(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // SO_REUSEADDR only: httplib's default adds SO_REUSEPORT, which would let a
  // second site bind the same port and silently share its requests.
  http->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  int bound = -1;
  // Port 0 lets httplib pick a free port and return it. A non-positive result, or a failed bind to
  // the given port, leaves bound at or below 0 and Start fails.
  if (port == 0) {
    bound = http->bind_to_any_port("127.0.0.1");
  } else if (http->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return false;
  // Stored before listening starts, so Root() is already correct when Start returns.
  impl_->port = bound;
  httplib::Server* raw = http.get();
  impl_->http = std::move(http);
  // The flag is shared by Start and the listener thread, so Start's wait loop also ends if
  // listening returns before it ever runs.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  impl_->thread = std::thread([raw, finished] {
    raw->listen_after_bind();
    *finished = true;
  });
  // stop() is a no-op until the accept loop runs, so wait for it.
  while (!raw->is_running() && !*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Listening ended at once: Stop joins the thread and drops the server so a later Start can try
  // again.
  if (*finished) {
    Stop();
    return false;
  }
  return true;
}

void Server::Stop() {
  // Sets stopping and wakes held handlers before stopping httplib, so their threads finish instead
  // of waiting for a Release that will not come. After the join, stopping and holds are reset so a
  // later Start begins fresh. The log and scripts are kept.
  if (!impl_->http) return;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->held.notify_all();
  impl_->http->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->http.reset();
  impl_->port = 0;
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->stopping = false;
  impl_->holds.clear();
}

int Server::Port() const { return impl_->port; }

std::string Server::Root() const { return impl_->Root(); }

std::vector<std::string> Server::RequestLog() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->log;
}

void Server::ClearLog() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->log.clear();
}

void Server::Script(const std::string& target, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  if (replies.empty()) {
    impl_->scripts.erase(target);  // no replies: back to the generated site
    return;
  }
  // Replacing a script starts it again from its first reply.
  impl_->scripts[target] = Impl::ScriptState{std::move(replies), 0};
}

void Server::Hold(const std::string& target) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  // emplace leaves an existing hold and its count unchanged.
  impl_->holds.emplace(target, 0);
}

void Server::Release(const std::string& target) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->holds.erase(target);
  }
  impl_->held.notify_all();
}

bool Server::WaitHeld(const std::string& target, int ms) {
  std::unique_lock<std::mutex> lock(impl_->mu);
  // The predicate is checked before waiting, so a request that is already held returns true at
  // once. The result is false on timeout.
  return impl_->held.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    auto it = impl_->holds.find(target);
    return it != impl_->holds.end() && it->second > 0;
  });
}

void Server::SetAudioSeconds(double s) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->audioSeconds = s;
}

}  // namespace site
