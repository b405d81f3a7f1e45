// The scraping path: the five list-page patterns over a generated 1,000-book
// page, next to a plain memchr scan of the same bytes (the bound no scan beats).
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/regex/rx.h"
#include "platform/text/text.h"
#include "site/site.h"

namespace {

// Built once on first use: the generated 1,000-book UTF-8 page, converted to GB18030 before any
// pattern runs over it.
const std::string& Page() {
  static const std::string page = text::Utf8ToGb18030(site::MakeListPageUtf8(1000, 30));
  return page;
}

void BM_FiveListPatterns(benchmark::State& state) {
  const std::string& page = Page();
  size_t rows = 0;
  for (auto _ : state) {
    // Each iteration builds its own subject and calls Compile for every pattern, as LoadListPage
    // does on each load.
    rx::Subject subject(page);
    // Only the title count is kept; it is checked against the 1,000 books once the loop ends.
    rows = rx::FindAll(rx::Compile("小说标题:(.*?)</li>", false), subject).size();
    benchmark::DoNotOptimize(rx::FindAll(rx::Compile("小说类别:(.*?)<span", false), subject));
    benchmark::DoNotOptimize(rx::FindAll(rx::Compile("发布时间:(.*?)</li>", false), subject));
    // The link pattern uses Compile's default second argument, unlike the other four, which pass
    // false.
    benchmark::DoNotOptimize(rx::FindAll(rx::Compile("left_play\"> <a href=\"(.*?).Html\">"), subject));
    benchmark::DoNotOptimize(rx::FindAll(rx::Compile(">第(.*?)页", false), subject));
  }
  // A count other than 1000 means the patterns no longer fit the generated page, so the timing is
  // reported as an error instead.
  if (rows != 1000) state.SkipWithError("the page did not give 1000 titles");
  // Page bytes times iterations gives a throughput figure that can be set beside BM_MemchrScan's,
  // which reports the same figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_FiveListPatterns)->Unit(benchmark::kMillisecond);

void BM_MemchrScan(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) {
    size_t count = 0;
    const char* p = page.data();
    const char* end = p + page.size();
    // Counts every '<' byte; after each hit p steps past it so memchr resumes beyond it, and a
    // null result ends the loop.
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
      ++count;
      ++p;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

}  // namespace
