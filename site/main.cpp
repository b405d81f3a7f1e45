// korvane-site [--port N]: serves the stand-in site on 127.0.0.1 until killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "site.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: korvane-site [--port N]   (N in 1..65535, default 18080)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 18080;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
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
