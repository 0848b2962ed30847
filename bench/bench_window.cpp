// The extraction through the window's list panes, with the event processing a
// run does between chunks: N latest lines against N previous lines, half of
// the keys shared. Also filling a pane with one large append.
#include "addresses.h"
#include "core/extraction.h"
#include "window/listpane.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_PaneExtraction(benchmark::State &state)
{
    // With n = 100000 the previous keys are 0 to 99999 and the latest 50000 to 149999, so 50000
    // latest keys are new.
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const std::string previousText = bench::addressList(0, n, 1);
    const std::string latestText = bench::addressList(n / 2, n, 2);
    // The input panes are filled once, outside the timing, and every pass writes to the same
    // result pane.
    ListPane latest, previous, result;
    latest.append(latestText);
    previous.append(previousText);
    ExtractionOptions options;
    int eventCalls = 0;
    // Captures the counter by reference, so it sums over all passes and is divided by the
    // iterations at the end.
    options.processPendingEvents = [&] {
        ++eventCalls;
        QApplication::processEvents();
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(extractNewAddresses(latest, previous, result, options));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(latestText.size() + previousText.size()));
    state.counters["new_lines"] = static_cast<double>(result.lineCount());
    state.counters["event_calls_per_run"] = static_cast<double>(eventCalls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PaneExtraction)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Each pass appends to a new, empty pane, so constructing and destroying the pane are part of the
// time.
static void BM_PaneFill(benchmark::State &state)
{
    const std::string text = bench::addressList(0, static_cast<std::uint64_t>(state.range(0)), 1);
    for (auto _ : state) {
        ListPane pane;
        pane.append(text);
        benchmark::DoNotOptimize(pane.textView().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PaneFill)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A main of its own, because the panes are widgets and need a QApplication alive before any
// benchmark runs.
int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; a value set
    // by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv first, leaving the rest to the benchmark
    // library.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
