// The text-file format on realistic lists: splitting and joining 1,000,000
// address lines (about 100 MB) in memory, and loading them from a file.
#include "addresses.h"
#include "textfiles/filereader.h"
#include "reference/joined_text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Built on the first call and then shared, since the library may call a benchmark function several
// times to settle its iteration count. Callers fetch it before their timed loop, so generating the
// text is never measured.
static const std::string &addressText()
{
    static const std::string text = bench::addressList(0, 1000000, 1);
    return text;
}

static void BM_JoinLines(benchmark::State &state)
{
    const std::string &text = addressText();
    for (auto _ : state) {
        const std::string joined = joinLines(text);
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JoinLines)->Unit(benchmark::kMillisecond);

static void BM_SplitLoneLf(benchmark::State &state)
{
    std::string text = addressText();
    std::string lf;
    lf.reserve(text.size());
    // Dropping each CR leaves lines that end in a lone LF, one byte shorter apiece, so the rate
    // below counts lf.size() and not the original size.
    for (char c : text)
        if (c != '\r')
            lf += c;
    for (auto _ : state) {
        std::size_t lines = 0;
        // A fresh splitter per pass keeps state from one pass out of the next; finish() follows
        // the single feed() with the same callback.
        LineSplitter splitter;
        auto count = [&](std::string_view) { ++lines; };
        splitter.feed(lf, count);
        splitter.finish(count);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lf.size()));
}
BENCHMARK(BM_SplitLoneLf)->Unit(benchmark::kMillisecond);

static void BM_ImportSlices(benchmark::State &state)
{
    // A writable array, because mkstemp replaces the X's in place and the later open and unlink
    // need the resulting name.
    char path[] = "/tmp/bench-textfiles-XXXXXX";
    const int fd = ::mkstemp(path);
    const std::string &text = addressText();
    // A short write counts as failure too: the loop would otherwise read fewer bytes than the rate
    // claims.
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    ::close(fd);
    // What the import does: the file read in slices of joined lines.
    for (auto _ : state) {
        // Opened anew in each pass so that reading starts at the top of the file; the opening is
        // therefore timed as well.
        FileReader reader(path);
        TextSlices slices(reader, true, 8 << 20);
        while (slices.next())
            benchmark::DoNotOptimize(slices.slice().data());
    }
    ::unlink(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImportSlices)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
