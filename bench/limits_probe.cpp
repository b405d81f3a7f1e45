// What a huge page costs the program in real windows: the longest freeze of
// the UI thread (a 10 ms toolkit timer's longest gap) and the peak memory
// (VmHWM) while a big list page, chapter page or web page is loaded.
//
//   korvane_limits_probe serve               serves /list/N, /chapter/N and
//                                            /web/N (N MB, generated on the
//                                            fly) on a free port, printed first
//   korvane_limits_probe list|chapter|web ROOT N
//                                            loads ROOT's page of N MB and prints
//                                            "freeze_ms=... peak_kb=..."
//
// bench/limits.sh runs the server and every case under Xvfb.
#include <httplib.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/program.h"
#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "forms/forms.h"
#include "platform/media/media.h"
#include "platform/ui/form_builder.h"
#include "platform/ui/runtime.h"
#include "platform/ui/wx/wx_backend.h"
#include "site/site.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

int Serve() {
  static const std::string list = site::MakeListPageUtf8(1000, 30);
  static const std::string chapter = site::ChapterPageUtf8("Book/w0001", 1);
  static const std::string web = [] {
    std::string s = "<html><head><meta charset=\"utf-8\"></head><body>";
    for (int n = 1; n <= 2000; ++n)
      s += "<p>\xE6\xAE\xB5\xE8\x90\xBD" + std::to_string(n) + " <a href=\"/p" + std::to_string(n) + "\">link</a></p>\n";
    return s;
  }();
  httplib::Server server;
  server.Get(R"(/(list|chapter|web)/(\d+)(\.Html)?)", [](const httplib::Request& req, httplib::Response& res) {
    const std::string& unit = req.matches[1] == "list" ? list : req.matches[1] == "chapter" ? chapter : web;
    const size_t total = std::stoul(req.matches[2]) * 1024 * 1024;
    res.set_content_provider(total, "text/html", [&unit, total](size_t offset, size_t length, httplib::DataSink& sink) {
      const size_t at = offset % unit.size();
      const size_t n = std::min({length, unit.size() - at, total - offset});
      return sink.write(unit.data() + at, n);
    });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::printf("%d\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}

std::atomic<long long> gLastTickMs{0};
long long gLongestMs = 0;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

[[noreturn]] void Report(const char* note) {
  const long long gap = std::max(gLongestMs, NowMs() - gLastTickMs.load());
  std::printf("freeze_ms=%lld peak_kb=%ld%s\n", gap, PeakKb(), note);
  std::fflush(stdout);
  _exit(0);
}

// Reported from inside the player window, 2 s after its first page is in.
void ReportOnceLoaded() {
  if (gChapterLoadDone) return ui::Rt().CallLater(2000, [] { Report(""); });
  ui::Rt().CallLater(50, &ReportOnceLoaded);
}

class Probe : public wxTimer {
 public:
  void Notify() override {
    const long long now = NowMs();
    gLongestMs = std::max(gLongestMs, now - gLastTickMs.load());
    gLastTickMs = now;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "serve") return Serve();
  if (argc != 4) {
    std::fprintf(stderr, "usage: korvane_limits_probe serve | list|chapter|web ROOT MB\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string root = argv[2];
  const std::string mb = argv[3];
  setenv("KORVANE_SITE", root.c_str(), 1);
  if (!ui::StartToolkit(argc, argv)) return 1;
  ui::WxBackend backend;
  ui::HandlerTable handlers;
  BindAllHandlers(handlers);
  ui::RuntimeScope runtime(backend, handlers);
  media::InstallMediaPlayer(runtime.Get(), [] { return media::MakeSimulatedEngine(); });

  // A frozen UI thread cannot report itself: a watchdog does after 150 s
  // frozen, or after 300 s in all.
  gLastTickMs = NowMs();
  std::thread([start = NowMs()] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (NowMs() - gLastTickMs.load() > 150000) Report(" (still frozen: stopped)");
      if (NowMs() - start > 300000) Report(" (not done after 300 s: stopped)");
    }
  }).detach();
  Probe probe;
  probe.Start(10);

  ui::Runtime& rt = runtime.Get();
  static ui::FormDesc web;
  if (mode == "list") {
    rt.Load(forms::MainForm());
    rt.CallLater(500, [root, mb] {
      gLastTickMs = NowMs();
      gListUrl = root + "list/" + mb;
      LoadListPage();
      Report("");
    });
  } else if (mode == "chapter") {
    rt.Load(forms::MainForm());
    rt.CallLater(500, [mb] {
      gLastTickMs = NowMs();
      gBookTitle = "big";
      gBookId = "chapter/" + mb;
      gChapterLoadDone = 0;
      ui::Rt().CallLater(50, &ReportOnceLoaded);
      ui::Rt().LoadModal(forms::PlayerForm());
    });
  } else {
    web.name = "web";
    web.rect = {60, 60, 200, 400};
    ui::Add(web, "view", ui::Kind::HtmlView, "", {0, 0, 159, 366}).text = root + "web/" + mb;
    gLastTickMs = NowMs();
    rt.Load(web);
    // The page is in (or never comes) well within 30 s unless the window froze.
    rt.CallLater(30000, [] { Report(""); });
  }
  rt.RunMessageLoop();
  return 0;
}
