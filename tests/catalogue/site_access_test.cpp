// The two ways of reading a site page and the address forms, over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "catalogue/site_access.h"
#include "platform/net/net.h"
#include "tests/support/program_fixture.h"

namespace {

using SiteAccessTest = ProgramTest;

TEST_F(SiteAccessTest, AddressForms) {
  // Page n maps to index n minus 1, so page 0 gives minus 1. Chapter page 1 has no suffix and page
  // k gets "-" and k minus 1, so page 0 gives "--1". Search keys and lookup queries are appended
  // as given.
  const std::string root = site_.Root();
  EXPECT_EQ(ListPageAddress(1, "w"), root + "0-w.html");
  EXPECT_EQ(ListPageAddress(2, "w"), root + "1-w.html");
  EXPECT_EQ(ListPageAddress(12, "j"), root + "11-j.html");
  EXPECT_EQ(ListPageAddress(0, ""), root + "-1-.html");
  EXPECT_EQ(ChapterListAddress("Book/p0012", 1), root + "Book/p0012.Html");
  EXPECT_EQ(ChapterListAddress("Book/p0012", 2), root + "Book/p0012-1.Html");
  EXPECT_EQ(ChapterListAddress("Book/p0012", 3), root + "Book/p0012-2.Html");
  EXPECT_EQ(ChapterListAddress("Book/p0012", 0), root + "Book/p0012--1.Html");
  EXPECT_EQ(SearchPageAddress("%u8700%u5c71"), root + "Soclass.aspx?key=%u8700%u5c71");
  EXPECT_EQ(MediaLookupAddress("?id=p0012&n=3"), root + "ylurl.aspx?id=p0012&n=3");
}

TEST_F(SiteAccessTest, BothReadsDifferExactlyWhereThePageLeavesAscii) {
  site_.Script("/ascii.html", {{200, "<html>plain ascii page, nothing else</html>"}});
  // An all-ASCII body reads the same both ways.
  EXPECT_EQ(FetchPageText(site_.Root() + "ascii.html"), PlainRead(site_.Root() + "ascii.html"));

  const std::string url = site_.Root() + "0-j.html";
  // The plain read returns the UTF-8 bytes as sent, while FetchPageText returns their GBK
  // conversion.
  const std::string converted = FetchPageText(url);
  const std::string plain = PlainRead(url);
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(converted, plain);
  EXPECT_EQ(plain, site::ListPageUtf8('j', 1));
  EXPECT_EQ(converted, Gbk(plain));
  EXPECT_NE(converted.find("小说标题:"), std::string::npos);  // GBK literal
}

TEST_F(SiteAccessTest, ZeroByteCutsTheTextAndBadUtf8DoesNotCrash) {
  // Both reads stop at the first zero byte.
  site_.Script("/zero.html", {{200, std::string("before\0after", 12)}});
  EXPECT_EQ(FetchPageText(site_.Root() + "zero.html"), "before");
  EXPECT_EQ(PlainRead(site_.Root() + "zero.html"), "before");
  // FetchPageText drops the bytes FF, FE and C3 and the cut-off E4 B8 at the end, keeping the
  // spaces around them.
  site_.Script("/bad.html", {{200, "ok \xff\xfe\xc3 tail \xe4\xb8"}});
  EXPECT_EQ(FetchPageText(site_.Root() + "bad.html"), "ok  tail ");
}

TEST_F(SiteAccessTest, FailuresGiveTheEmptyText) {
  // A 404 gives the empty text even though it has a body.
  site_.Script("/gone.html", {{404, "not here"}});
  EXPECT_EQ(FetchPageText(site_.Root() + "gone.html"), "");
  EXPECT_EQ(PlainRead(site_.Root() + "gone.html"), "");

  const int port = site_.Port();
  site_.Stop();
  // With the server stopped, both reads must fail fast, within 3 seconds together.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FetchPageText("http://127.0.0.1:" + std::to_string(port) + "/0-w.html"), "");
  EXPECT_EQ(PlainRead("http://127.0.0.1:" + std::to_string(port) + "/0-w.html"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(SiteAccessTest, ASilentServerGivesTheEmptyTextAfterTheTimeOut) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const net::Timeouts old = net::GetTimeouts();
  // Shorter timeouts keep the wait brief. The old values are restored afterwards, since EXPECT
  // does not return early.
  net::SetTimeouts({500, 700});
  // The kernel accepts the connection; nobody ever answers.
  EXPECT_EQ(FetchPageText("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/0-w.html"), "");
  net::SetTimeouts(old);
  close(listener);
}

}  // namespace
