// Core extraction on realistic lists: N latest lines against N previous lines,
// half of the keys shared. Reports time and input MB/s.
#include "addresses.h"
#include "core/extraction.h"
#include "core/itemkey.h"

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

// The key scan alone over 1M lines, in UTF-8 (a byte scan) and in GBK (which
// also checks that the "i" of each "id=" is not the second byte of a character);
// `chinese` puts a GBK shop title before each address, as some tools save it.
static void BM_KeyScan(benchmark::State &state)
{
    const CodePage codePage{static_cast<unsigned>(state.range(0))};
    const std::string title = state.range(1) ? "\xb1\xa6\xb1\xb4\xb5\xd8\xd6\xb7 " : "";
    std::string text;
    std::mt19937_64 rng(3);
    for (std::uint64_t i = 0; i < 1000000; ++i)
        text += title + bench::addressLine(i, rng) + "\n";
    for (auto _ : state) {
        std::size_t digits = 0;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            forEachKeyRun(std::string_view(text).substr(at, end - at),
                          [&](std::string_view run) { digits += run.size(); }, codePage);
        benchmark::DoNotOptimize(digits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KeyScan)->Args({65001, 0})->Args({936, 0})->Args({65001, 1})->Args({936, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
