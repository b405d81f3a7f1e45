#include "platform/net/net.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 that is never served: connections complete
// in the kernel's backlog and then nothing is ever said.
class SilentListener {
 public:
  // Binds to port 0 so the kernel picks a free port, then reads the chosen port back with
  // getsockname. If any step fails, port_ stays 0, which callers assert against.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
  }
  // Once this closes the socket, a connect to the port is refused, which
  // RefusedConnectionFailsWithoutWaiting relies on.
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class NetTest : public ::testing::Test {
 protected:
  // One server serves every test in the suite. The raw pointers it creates are owned by the suite
  // and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    // Only the loopback server below may be reached, never through a proxy.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(v);
    }
    server_ = new httplib::Server;
    server_->Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello \xD6\xD0\xCE\xC4", "text/html");
    });
    server_->Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(AllBytes(), "application/octet-stream");
    });
    server_->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_->Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    server_->Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    server_->Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server_->Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    server_->Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("User-Agent"), "text/plain");
    });
    server_->Get("/echo/.*", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.target + "\n" + req.path, "text/plain");
    });
    // A body of N bytes, with its length declared or sent in chunks.
    server_->Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Filler(std::stoul(req.matches[1])), "text/html");
    });
    server_->Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t size = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("text/html", [size](size_t offset, httplib::DataSink& sink) {
        // With size 100000 and kChunk 65536, the call at offset 0 writes 65536 bytes. The call at
        // offset 65536 writes 34464 and, as offset + n equals size, ends the body. Size 0 ends it
        // at once. Passing offset to Filler keeps the pattern continuous across chunks, so the
        // whole body equals Filler(size).
        const size_t n = std::min<size_t>(kChunk, size - offset);
        if (n > 0) sink.write(Filler(n, offset).data(), n);
        if (offset + n == size) sink.done();
        return true;
      });
    });
    // 100 MB in chunks, counting what the connection took before it broke.
    server_->Get("/flood", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "text/html",
          [](size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(kChunk, 'x');
            // Returning false ends the response, either after kFlood bytes or as soon as a write
            // fails because the client hung up. sent therefore counts only chunks that were
            // accepted.
            if (offset >= kFlood || !sink.write(chunk.data(), chunk.size())) return false;
            flood_.sent += chunk.size();
            return true;
          },
          [](bool) {
            std::lock_guard<std::mutex> lock(flood_.mutex);
            flood_.over = true;
            flood_.cv.notify_all();
          });
    });
    // A failed bind leaves a non-positive port, which SetUp turns into a failed assertion for
    // every test.
    port_ = server_->bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks serving requests until stop() is called.
    thread_ = new std::thread([] { server_->listen_after_bind(); });
  }

  static void TearDownTestSuite() {
    // stop() must come before join(), or the listening thread never returns.
    server_->stop();
    thread_->join();
    delete thread_;
    delete server_;
  }

  void SetUp() override {
    ASSERT_GT(port_, 0);
    // Tests that change timeouts would otherwise leak them into later tests.
    saved_ = net::GetTimeouts();
  }
  void TearDown() override { net::SetTimeouts(saved_); }

  static std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kFlood = 100 * 1024 * 1024;

  // The same bytes for the same length: a body that arrived whole is equal.
  static std::string Filler(size_t size, size_t from = 0) {
    std::string out(size, '\0');
    // Letters cycle through 'a' to 'w' with period 23, so from 23 gives the same bytes as from 0.
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (from + i) % 23);
    return out;
  }

  static std::string AllBytes() {
    std::string bytes;
    // Makes 300 × 256 = 76800 bytes holding every byte value, zero included.
    for (int round = 0; round < 300; ++round) {
      for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
  }

  static httplib::Server* server_;
  static std::thread* thread_;
  static int port_;
  struct Flood {
    std::atomic<size_t> sent{0};
    std::mutex mutex;
    std::condition_variable cv;
    bool over = false;
  };
  static Flood flood_;
  net::Timeouts saved_;
};

// Static members need one out-of-class definition.
NetTest::Flood NetTest::flood_;

httplib::Server* NetTest::server_ = nullptr;
std::thread* NetTest::thread_ = nullptr;
int NetTest::port_ = 0;

TEST_F(NetTest, BodyComesBackByteForByte) {
  EXPECT_EQ(net::Get(Url("/text")), "hello \xD6\xD0\xCE\xC4");
  // Zero bytes included: cutting at the first one is the caller's business.
  const std::string binary = net::Get(Url("/binary"));
  EXPECT_EQ(binary.size(), 300u * 256u);
  EXPECT_TRUE(binary == AllBytes());
  EXPECT_EQ(net::Get(Url("/redirect")), "hello \xD6\xD0\xCE\xC4");
  EXPECT_NE(net::Get(Url("/agent")).find("Mozilla/5.0"), std::string::npos);
}

TEST_F(NetTest, GbkBytesAndBlanksInTheAddressArePercentEncoded) {
  const std::string body = net::Get(Url("/echo/\xCA\xE9 1\x01"));
  // The server reports the raw request target, which shows the encoding net::Get sent. It also
  // reports the path it decoded back, which must match the original bytes.
  EXPECT_EQ(body, "/echo/%CA%E9%201%01\n/echo/\xCA\xE9 1\x01");
}

TEST_F(NetTest, FailuresGiveAnEmptyBody) {
  EXPECT_EQ(net::Get(Url("/missing")), "");
  EXPECT_EQ(net::Get(Url("/broken")), "");
  EXPECT_EQ(net::Get(Url("/loop")), "");     // more than five redirects
  EXPECT_EQ(net::Get(Url("/to-file")), "");  // a redirect may not leave http
  EXPECT_EQ(net::Get("not a url"), "");
  EXPECT_EQ(net::Get(""), "");
}

TEST_F(NetTest, ABodyOverTheLimitFailsLikeAnyOtherFetch) {
  const size_t limit = net::kMaxBodyBytes;
  // Pins the constant so that the sizes below hit both sides of the boundary.
  ASSERT_EQ(limit, 8u * 1024 * 1024);
  for (const char* how : {"/sized/", "/chunked/"}) {
    SCOPED_TRACE(how);
    const std::string whole = net::Get(Url(how + std::to_string(limit)));
    EXPECT_EQ(whole.size(), limit);
    EXPECT_TRUE(whole == Filler(limit));
    // Exactly limit and limit − 1 bytes succeed and limit + 1 fails, so the limit is inclusive,
    // whether the length is declared or chunked.
    EXPECT_EQ(net::Get(Url(how + std::to_string(limit - 1))).size(), limit - 1);
    EXPECT_EQ(net::Get(Url(how + std::to_string(limit + 1))), "");
  }
}

TEST_F(NetTest, AFloodIsCutOffOnceItPassesTheLimit) {
  EXPECT_EQ(net::Get(Url("/flood")), "");
  std::unique_lock<std::mutex> lock(flood_.mutex);
  // The 60 s bound turns a hang in the flood handler into a failure instead of a stuck test.
  ASSERT_TRUE(flood_.cv.wait_for(lock, std::chrono::seconds(60), [] { return flood_.over; }));
  // The limit plus what the sockets' buffers held, far from all 100 MB.
  EXPECT_GE(flood_.sent.load(), net::kMaxBodyBytes);
  // 40 MB leaves room for buffering while still proving the fetch stopped well before the 100 MB
  // total.
  EXPECT_LT(flood_.sent.load(), 40u * 1024 * 1024);
}

TEST_F(NetTest, ADeclaredLengthOverTheLimitFailsBeforeAnyBody) {
  // Headers that promise one byte too many, then nothing: only the declared
  // length can end this before the total time-out.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::thread server([fd] {
    const int client = ::accept(fd, nullptr, nullptr);
    if (client < 0) return;
    char request[4096];
    (void)!::recv(client, request, sizeof request, 0);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(net::kMaxBodyBytes + 1) + "\r\n\r\n";
    (void)!::send(client, head.data(), head.size(), MSG_NOSIGNAL);
    // recv returns 0 once the client closes, which ends this thread so join() returns.
    while (::recv(client, request, sizeof request, 0) > 0) {
    }  // until the client hangs up
    ::close(client);
  });
  // A 5 s connect and 30 s total time-out. Finishing in under 15 s shows the declared length, not
  // the total time-out, ended the fetch.
  net::SetTimeouts({5000, 30000});
  const auto start = Clock::now();
  EXPECT_EQ(net::Get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"), "");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
  server.join();
  ::close(fd);
}

TEST_F(NetTest, OnlyHttpAndHttpsSchemes) {
  // mkstemp replaces the X's and creates the file, so the path is unique.
  char path[] = "/tmp/korvane-net-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "secret", 6), 6);
  ::close(fd);
  EXPECT_EQ(net::Get("file://"s + path), "");
  ::unlink(path);
}

TEST_F(NetTest, RefusedConnectionFailsWithoutWaiting) {
  int port = 0;
  {
    // Closing at the end of this scope leaves a port that nothing listens on.
    const SilentListener probe;  // find a port that is free once closed
    port = probe.port();
  }
  ASSERT_GT(port, 0);
  net::SetTimeouts({20000, 60000});
  const auto start = Clock::now();
  EXPECT_EQ(net::Get("http://127.0.0.1:" + std::to_string(port) + "/"), "");
  // A refusal is immediate; waiting for the 20 s connect time-out would be a fault.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(NetTest, SilentServerEndsAtTheTotalTimeout) {
  const SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  // The connection completes in the backlog, so only the 300 ms total time-out can end the fetch.
  // The 250 ms lower bound allows for clock slack.
  net::SetTimeouts({300, 300});
  EXPECT_EQ(net::GetTimeouts().totalMs, 300);
  const auto start = Clock::now();
  EXPECT_EQ(net::Get("http://127.0.0.1:" + std::to_string(silent.port()) + "/"), "");
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(10));  // not the default 30 s
}

}  // namespace
