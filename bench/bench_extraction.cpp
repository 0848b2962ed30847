// Core extraction on realistic lists: N latest lines against N previous lines,
// half of the keys shared. Reports time and input MB/s.
#include "addresses.h"
#include "core/extraction.h"

#include <benchmark/benchmark.h>

static void BM_Extraction(benchmark::State &state)
{
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const std::string previousText = bench::addressList(0, n, 1);
    const std::string latestText = bench::addressList(n / 2, n, 2);
    StringLineList latest(latestText), previous(previousText);
    std::int64_t newLines = 0;
    for (auto _ : state) {
        StringLineList result;
        const auto s = extractNewAddresses(latest, previous, result);
        newLines = s->resultCount;
        benchmark::DoNotOptimize(result.textView().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(latestText.size() + previousText.size()));
    state.counters["new_lines"] = static_cast<double>(newLines);
    state.counters["input_MB"] = static_cast<double>(latestText.size() + previousText.size()) / 1e6;
}
BENCHMARK(BM_Extraction)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
