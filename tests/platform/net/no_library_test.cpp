// Without the HTTP client's library every fetch fails as any failed fetch
// does, and says why on stderr. A process of its own, since the library is
// looked for once per process.
#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/net/net.h"

namespace {

TEST(NetWithoutLibraryTest, EveryFetchFailsWithANote) {
  ::setenv("KORVANE_LIBCURL", "libkorvane-no-such-client.so.9", 1);
  httplib::Server server;
  std::atomic<int> served{0};
  server.Get("/text", [&](const httplib::Request&, httplib::Response& res) {
    ++served;
    res.set_content("hello", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread thread([&] { server.listen_after_bind(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/text";

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(net::Get(url), "");
  EXPECT_EQ(net::Get(url), "");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, ::testing::HasSubstr("libkorvane-no-such-client.so.9"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "noted more than once: " << err;
  EXPECT_EQ(served, 0);

  while (!server.is_running()) std::this_thread::yield();  // a stop before the loop is lost
  server.stop();
  thread.join();
}

}  // namespace
