// korvane-site [--port N] [--not-found TARGET]...: serves the stand-in site on
// 127.0.0.1 until killed; each TARGET (path and query, as sent) answers 404.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "site.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: korvane-site [--port N] [--not-found TARGET]...   (N in 1..65535, default 18080)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 18080;
  std::vector<std::string> notFound;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg == "--not-found" && i + 1 < argc && argv[i + 1][0] == '/') {
      notFound.push_back(argv[++i]);
      continue;
    }
    if (arg == "--port" && i + 1 < argc) {
      value = argv[++i];
    } else if (arg.rfind("--port=", 0) == 0) {
      value = arg.substr(7);
    } else {
      return Usage();
    }
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || v < 1 || v > 65535) return Usage();
    port = static_cast<int>(v);
  }

  // Block the stop signals before the server's threads start, so that only
  // sigwait below receives them and the server shuts down cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  site::Server server;
  for (const std::string& target : notFound)
    server.Script(target, {site::Reply{404, "<html><body>404</body></html>\n"}});
  if (!server.Start(port)) {
    std::fprintf(stderr, "korvane-site: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("korvane-site listening on %s\n", server.Root().c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.Stop();
  return 0;
}
