// A whole list-page load of a 1,000-book page on the headless backend, from
// the fetch to the last grid row, and its parts: fetch, conversion, matching
// and the fill (with the pending-events pass after every row).
#include <benchmark/benchmark.h>

#include "catalogue/catalogue.h"
#include "catalogue/globals.h"
#include "catalogue/site_access.h"
#include "platform/net/net.h"
#include "platform/regex/rx.h"
#include "platform/text/text.h"
#include "tests/support/program_fixture.h"

namespace {

// The program's fixture, outside of a test.
class Bench : public ProgramTest {
 public:
  void TestBody() override {}
  using ProgramTest::LoadMain;
  using ProgramTest::site_;
  using ProgramTest::Grid;
};

Bench& Fixture() {
  static Bench* bench = [] {
    auto* b = new Bench;
    b->LoadMain();
    b->site_.Script("/big.html", {{200, site::MakeListPageUtf8(1000, 30)}});
    return b;
  }();
  return *bench;
}

std::string Url() { return Fixture().site_.Root() + "big.html"; }

void BM_LoadListPage1000(benchmark::State& state) {
  Bench& b = Fixture();
  for (auto _ : state) {
    gListUrl = Url();
    LoadListPage();
  }
  if (b.Grid().RowCount() != 1001) state.SkipWithError("the grid did not get 1000 rows");
  state.counters["us_per_row"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadListPage1000)->Unit(benchmark::kMillisecond);

void BM_Part_Fetch(benchmark::State& state) {
  Fixture();
  for (auto _ : state) benchmark::DoNotOptimize(net::Get(Url()));
}
BENCHMARK(BM_Part_Fetch)->Unit(benchmark::kMillisecond);

void BM_Part_Convert(benchmark::State& state) {
  const std::string body = site::MakeListPageUtf8(1000, 30);
  for (auto _ : state) benchmark::DoNotOptimize(text::Utf8ToGb18030(body));
}
BENCHMARK(BM_Part_Convert)->Unit(benchmark::kMillisecond);

void BM_Part_Match(benchmark::State& state) {
  const std::string page = text::Utf8ToGb18030(site::MakeListPageUtf8(1000, 30));
  for (auto _ : state) {
    rx::Subject subject(page);
    for (const char* p : {"小说标题:(.*?)</li>", "小说类别:(.*?)<span", "发布时间:(.*?)</li>", ">第(.*?)页"})
      benchmark::DoNotOptimize(rx::FindAll(rx::Compile(p, false), subject));
    benchmark::DoNotOptimize(rx::FindAll(rx::Compile("left_play\"> <a href=\"(.*?).Html\">"), subject));
  }
}
BENCHMARK(BM_Part_Match)->Unit(benchmark::kMillisecond);

void BM_Part_Fill(benchmark::State& state) {
  Bench& b = Fixture();
  ui::Grid& grid = b.Grid();
  // As in a load: the status animation runs while the grid fills.
  auto& timer = MainWnd().Get<ui::Timer>("时钟1");
  timer.SetInterval(100);
  for (auto _ : state) {
    SetupBookGridHeader();
    for (int row = 1; row <= 1000; ++row) {
      grid.AddRow(row);
      grid.SetCell(row, 0, "title");
      grid.SetCell(row, 1, "category");
      grid.SetCell(row, 3, "2009-1-1 10:00:00");
      grid.SetCell(row, 4, "Book/w0001");
      ui::Rt().ProcessPendingEvents();
    }
  }
  timer.SetInterval(0);
}
BENCHMARK(BM_Part_Fill)->Unit(benchmark::kMillisecond);

}  // namespace
