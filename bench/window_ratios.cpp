// The window's side of bench/run: imports two files into the real window's
// panes, runs the extraction through its button, and prints one table row per
// ratio as "measure|ours|yardstick|ratio|goal".
//   window_ratios LATEST PREVIOUS
#include "core/extraction.h"
#include "process/setup.h"
#include "window/appservices.h"
#include "window/importexport.h"
#include "window/listpane.h"
#include "window/unit1.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Answers every box at once and notes how long the event loop went unserved.
class BenchServices : public AppServices {
public:
    BoxAnswer messageBox(const QString &, const QString &, BoxKind kind) override { return defaultAnswer(kind); }
    void showError(const std::exception &e) override { std::fprintf(stderr, "error: %s\n", e.what()); }
    bool execFileDialog(QFileDialog &) override { return false; }
    void processPendingEvents() override
    {
        noteTurn();
        AppServices::processPendingEvents();
        m_last = Clock::now();
    }

    void start() { m_last = Clock::now(); m_longestGap = 0; }
    void noteTurn()
    {
        const double gap = secondsSince(m_last);
        if (gap > m_longestGap && qEnvironmentVariableIsSet("BENCH_GAPS"))
            std::fprintf(stderr, "gap %.0f ms after turn %d\n", gap * 1000, m_turns);
        ++m_turns;
        m_longestGap = std::max(m_longestGap, gap);
    }
    double longestGap() const { return m_longestGap; }

private:
    Clock::time_point m_last = Clock::now();
    double m_longestGap = 0;
    int m_turns = 0;
};

long peakRssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// One bulk append straight into Scintilla: the yardstick for filling a pane.
std::string fileBytes(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double rawAppendSeconds(const std::string &bytes)
{
    ListPane pane;
    const auto start = Clock::now();
    pane.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.data());
    return secondsSince(start);
}

void row(const char *measure, double ours, double yardstick, const char *unit, const char *goal)
{
    std::printf("%s|%.3f%s|%.3f%s|%.2fx|%s\n", measure, ours, unit, yardstick, unit, ours / yardstick, goal);
}

} // namespace

int main(int argc, char **argv)
{
    // Set up as the window program is, huge pages included.
    setUpProcess(argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_ratios LATEST PREVIOUS\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchServices services;
    TForm1 form(services);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        form.show();
    QApplication::processEvents();

    // Import: what the import button does once a file is chosen.
    auto start = Clock::now();
    importNamedFile(*form.mmo2, QString::fromLocal8Bit(argv[2]), services);
    importNamedFile(*form.mmo1, QString::fromLocal8Bit(argv[1]), services);
    const double importBoth = secondsSince(start);

    // Extraction through the button, with the window repainting between chunks.
    services.start();
    start = Clock::now();
    form.Button1Click();
    services.noteTurn();
    const double extraction = secondsSince(start);
    const long rss = peakRssKiB();
    const double held = static_cast<double>(form.mmo1->textView().size() + form.mmo2->textView().size() +
                                            form.mmo3->textView().size());

    // The yardsticks run last, so that their buffers stay out of the peak above.
    const double rawBoth = rawAppendSeconds(fileBytes(argv[1])) + rawAppendSeconds(fileBytes(argv[2]));

    // The core on plain strings plus one bulk append of its result.
    StringLineList latest, previous, result;
    latest.append(form.mmo1->textView());
    previous.append(form.mmo2->textView());
    start = Clock::now();
    extractNewAddresses(latest, previous, result);
    const double core = secondsSince(start) + rawAppendSeconds(std::string(result.textView()));
    if (result.textView() != form.mmo3->textView()) {
        std::fprintf(stderr, "window and core results differ\n");
        return 1;
    }

    row("window import of both files vs raw bulk append", importBoth, rawBoth, "s", "goal <=1.5x");
    row("window extraction vs core + bulk append", extraction, core, "s", "goal <=2x");
    std::printf("longest event-loop gap during extraction|%.0fms||-|goal <=100ms\n", services.longestGap() * 1000);
    row("window peak RSS vs text held in panes", static_cast<double>(rss) / 1024, held / 1048576, "MiB", "goal <=2.5x");
    return 0;
}
