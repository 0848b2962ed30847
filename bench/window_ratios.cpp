// The window's side of bench/run: imports two files into the real window's
// panes, runs the extraction through its button, exports the result, and
// prints one row per measure as "measure|ours|yardstick|unit|goal", the two
// figures bare numbers (the yardstick may be empty); bench/run takes medians.
//   window_ratios LATEST PREVIOUS NEWADDR
// With BENCH_SCREEN_READER set, it takes the paths that change a pane's text
// with an assistive technology active instead. With BENCH_GAPS set, it tells
// on standard error where each step starts and each new longest gap, counted
// in turns of the event loop, to find what holds the window.
#include "core/extraction.h"
#include "process/setup.h"
#include "window/appservices.h"
#include "window/importexport.h"
#include "window/listpane.h"
#include "window/paneaccessible.h"
#include "window/qtfiledialog.h"
#include "window/unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Answers every box at once, names `saveName` in every file dialog, and notes
// how long the event loop went unserved.
class BenchServices : public AppServices {
public:
    BoxAnswer messageBox(const QString &, const QString &, BoxKind kind) override { return defaultAnswer(kind); }
    void showError(const std::exception &e) override { std::fprintf(stderr, "error: %s\n", e.what()); }
    bool execFileDialog(QFileDialog &dialog) override
    {
        if (QLineEdit *edit = nameFieldOf(dialog))
            edit->setText(saveName);
        else
            dialog.selectFile(saveName);
        return true;
    }
    void processPendingEvents() override
    {
        noteTurn();
        AppServices::processPendingEvents();
        m_last = Clock::now();
    }

    void start()
    {
        if (qEnvironmentVariableIsSet("BENCH_GAPS"))
            std::fprintf(stderr, "a step starts at turn %d\n", m_turns);
        m_last = Clock::now();
        m_longestGap = 0;
    }
    void noteTurn()
    {
        const double gap = secondsSince(m_last);
        if (gap > m_longestGap && qEnvironmentVariableIsSet("BENCH_GAPS"))
            std::fprintf(stderr, "gap %.0f ms after turn %d\n", gap * 1000, m_turns);
        ++m_turns;
        m_longestGap = std::max(m_longestGap, gap);
    }
    double longestGap() const { return m_longestGap; }

    QString saveName;

private:
    Clock::time_point m_last = Clock::now();
    double m_longestGap = 0;
    int m_turns = 0;
};

// Waits $BENCH_SETTLE seconds (none if unset) before a timed part: on a
// virtual machine that hands freed memory back to its host, memory written for
// the first time costs far more once that has happened, so every part, ours
// and its yardstick alike, starts from the same settled state.
void settle()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_SETTLE");
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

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

std::string fileBytes(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One bulk append straight into Scintilla: the yardstick for filling a pane.
double rawAppendSeconds(std::string_view bytes)
{
    ListPane pane;
    settle();
    const auto start = Clock::now();
    pane.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(bytes.size()), bytes.data());
    return secondsSince(start);
}

// newaddr on the same files, writing to nowhere: the median of three runs.
double newaddrSeconds(const char *newaddr, const char *latest, const char *previous)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.setStandardOutputFile(QProcess::nullDevice());
        settle();
        const auto start = Clock::now();
        child.start(QString::fromLocal8Bit(newaddr), {"-q", QString::fromLocal8Bit(latest), QString::fromLocal8Bit(previous)});
        child.waitForFinished(-1);
        runs.push_back(secondsSince(start));
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

void row(const char *measure, double ours, double yardstick, const char *unit, const char *goal)
{
    std::printf("%s|%.3f|%.3f|%s|%s\n", measure, ours, yardstick, unit, goal);
}

void info(const char *measure, double ours, const char *unit, const char *goal)
{
    std::printf("%s|%.3f||%s|%s\n", measure, ours, unit, goal);
}

// One step through the window: its time and the longest event-loop gap in it.
struct Step {
    double seconds = 0;
    double gap = 0;
};

template <typename Run>
Step timeStep(BenchServices &services, Run run)
{
    settle();
    services.start();
    const auto start = Clock::now();
    run();
    services.noteTurn();
    return {secondsSince(start), services.longestGap()};
}

// The step's time against its yardstick (when it has one), its longest gap
// and its time per line.
void printStep(const char *name, const Step &step, const char *yardstickName, double yardstick,
               const char *goal, double lines)
{
    char measure[160];
    if (yardstick > 0) {
        std::snprintf(measure, sizeof measure, "window %s vs %s", name, yardstickName);
        row(measure, step.seconds, yardstick, "s", goal);
    } else {
        std::snprintf(measure, sizeof measure, "window %s", name);
        info(measure, step.seconds, "s", "info");
    }
    std::snprintf(measure, sizeof measure, "longest event-loop gap during %s", name);
    info(measure, step.gap * 1000, "ms", "<=100ms");
    std::snprintf(measure, sizeof measure, "window %s time per line", name);
    info(measure, step.seconds / lines * 1e9, "ns", "growth <=1.3x");
}

// The size of the long line's row: a line of the size users meet, or the
// previous file's size when it is smaller.
constexpr std::size_t kLongLineBytes = 36'000'000;

// Lines of Chinese of `bytes` bytes or a little more, each of 8 to 40
// characters with some punctuation, ending in CR LF: titles of items, a
// page saved as text. Characters of the common range, chosen at random, so
// that a line's advances come from thousands of different characters.
std::string chineseLines(std::size_t bytes)
{
    const char32_t punctuation[] = {0xff0c, 0x3002, 0x3001, 0xff01, 0x300c, 0x300d};
    const auto utf8 = [](std::string &out, char32_t c) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    };
    std::string text;
    text.reserve(bytes + 256);
    unsigned long long state = 0x9e3779b97f4a7c15ULL;
    const auto next = [&state](unsigned n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % n);
    };
    while (text.size() < bytes) {
        const unsigned length = 8 + next(33);
        for (unsigned i = 0; i < length; ++i)
            utf8(text, (i > 0 && next(8) == 0) ? punctuation[next(6)] : 0x4e00 + next(3000));
        text += "\r\n";
    }
    return text;
}

// Imports `bytes`, written to `name`, into the emptied `pane`, and paints the
// pane before the step ends: a long line costs most when it is laid out.
Step importPainted(BenchServices &services, ListPane &pane, const QString &name, const std::string &bytes)
{
    std::ofstream(name.toStdString(), std::ios::binary) << bytes;
    pane.clear();
    return timeStep(services, [&] {
        importNamedFile(pane, name, services);
        pane.repaint();
        services.processPendingEvents();
    });
}

// Handles events until `done` holds or `seconds` have passed, waking as each
// event comes, as the window's own loop does: polling with a sleep between
// added a millisecond or two to every wait. A key sent to the window is
// handled at once, unless a screen reader listens to the keys through AT-SPI:
// Qt then hands each key over to it first, and handles the key once it is
// given back.
template <typename Done>
void handledBy(Done done, double seconds)
{
    QTimer deadline; // its timeout wakes the wait below for the last time
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(seconds * 1000));
    QApplication::processEvents();
    while (!done() && deadline.isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The longest time the window takes to answer one key, with the events it
// handles after it: caret moves through the whole of `pane`'s text, and
// characters typed at its end and taken back, which leave the text as it was.
double longestKeyAnswer(ListPane &pane)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int times;
    };
    const Key keys[] = {{Qt::Key_End, Qt::ControlModifier, 1}, {Qt::Key_PageUp, Qt::NoModifier, 10},
                        {Qt::Key_Up, Qt::NoModifier, 10},      {Qt::Key_Left, Qt::NoModifier, 10},
                        {Qt::Key_Home, Qt::ControlModifier, 1}, {Qt::Key_PageDown, Qt::NoModifier, 10},
                        {Qt::Key_Down, Qt::NoModifier, 10},    {Qt::Key_End, Qt::ControlModifier, 1},
                        {Qt::Key_X, Qt::NoModifier, 10},       {Qt::Key_Backspace, Qt::NoModifier, 10}};
    // Counts the keys that reach the pane, whenever they do.
    struct Delivered : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::KeyPress;
            return false;
        }
    } delivered;
    pane.installEventFilter(&delivered);
    pane.setFocus();
    QApplication::processEvents();
    double longest = 0;
    for (const Key &k : keys) {
        for (int i = 0; i < k.times; ++i) {
            const int before = delivered.presses;
            const auto start = Clock::now();
            QTest::keyClick(&pane, k.key, k.modifiers);
            handledBy([&] { return delivered.presses > before; }, 2);
            QApplication::processEvents();
            longest = std::max(longest, secondsSince(start));
        }
    }
    pane.removeEventFilter(&delivered);
    return longest;
}

// The window made larger, then smaller again, each painted: the longest of
// the two, with the longest gap in it.
Step resized(BenchServices &services, TForm1 &form)
{
    const QSize size = form.size();
    Step longest;
    for (const QSize &to : {size + QSize(300, 200), size}) {
        const Step step = timeStep(services, [&] {
            form.resize(to);
            services.processPendingEvents();
            form.repaint();
            services.processPendingEvents();
        });
        longest.seconds = std::max(longest.seconds, step.seconds);
        longest.gap = std::max(longest.gap, step.gap);
    }
    return longest;
}

// The longest answer to a click and to a move of the horizontal scroll bar,
// at places along the pane's first line, and to a key typed at its start.
double longestPointerAnswer(ListPane &pane)
{
    QScrollBar *bar = pane.horizontalScrollBar();
    double longest = 0;
    const auto timed = [&longest](const std::function<void()> &step) {
        const auto start = Clock::now();
        step();
        QApplication::processEvents();
        longest = std::max(longest, secondsSince(start));
    };
    for (const int percent : {50, 100, 25, 75, 0}) {
        timed([&] {
            bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * percent / 100));
            pane.viewport()->repaint();
        });
        for (const int at : {5, 150, 300})
            timed([&] { QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(at, 5)); });
    }
    timed([&] { QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier); });
    for (int i = 0; i < 5; ++i)
        timed([&] { QTest::keyClick(&pane, Qt::Key_X); });
    return longest;
}

// One long line against the same bytes in lines: the lines (`ordinary`)
// and the line they make joined by blanks (`joined`), each imported into the
// emptied previous pane and painted; then, in the line, the window resized,
// keys, clicks and scrolls.
struct LongLine {
    Step ordinaryLines;
    Step line;
    Step resize;
    double keyAnswer = 0;
    double pointerAnswer = 0;
    double lines = 0;
};

LongLine measureLongLine(TForm1 &form, BenchServices &services, const QTemporaryDir &dir, const std::string &ordinary,
                         const std::string &joined)
{
    LongLine measured;
    measured.lines = static_cast<double>(std::count(ordinary.begin(), ordinary.end(), '\n'));
    measured.ordinaryLines = importPainted(services, *form.mmo2, dir.filePath("ordinary.txt"), ordinary);
    measured.line = importPainted(services, *form.mmo2, dir.filePath("long.txt"), joined);
    settle();
    measured.resize = resized(services, form);
    settle();
    measured.keyAnswer = longestKeyAnswer(*form.mmo2);
    measured.pointerAnswer = longestPointerAnswer(*form.mmo2);
    return measured;
}

// The rows of a long line: "one line of 36 MB", then `what` ("" or " of
// Chinese").
void printLongLine(const LongLine &measured, std::size_t bytes, const char *what)
{
    char longLineName[96];
    std::snprintf(longLineName, sizeof longLineName, "one line of %.0f MB%s", static_cast<double>(bytes) / 1e6, what);
    char name[160];
    std::snprintf(name, sizeof name, "import of %s", longLineName);
    printStep(name, measured.line, "the same bytes in lines", measured.ordinaryLines.seconds, "<=1.5x", measured.lines);
    std::snprintf(name, sizeof name, "longest event-loop gap during a resize with %s", longLineName);
    info(name, measured.resize.gap * 1000, "ms", "<=100ms");
    std::snprintf(name, sizeof name, "longest answer to a key in the %s", longLineName + 4); // "line of ..."
    info(name, measured.keyAnswer * 1000, "ms", "<=100ms");
    std::snprintf(name, sizeof name, "longest answer to a click, a scroll or a key at the start of the %s",
                  longLineName + 4);
    info(name, measured.pointerAnswer * 1000, "ms", "<=100ms");
}

// The previous file's first kLongLineBytes, and as many bytes of Chinese
// lines, each joined by blanks into one line.
std::string asciiLines(const char *previous)
{
    return fileBytes(previous).substr(0, kLongLineBytes);
}

std::string joinedByBlanks(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Only the long lines' rows (with BENCH_LONG_LINES_ONLY set): a quick look
// at them alone.
int longLineRows(TForm1 &form, BenchServices &services, const QTemporaryDir &dir, char **argv)
{
    const std::string ascii = asciiLines(argv[2]);
    const LongLine asciiLine = measureLongLine(form, services, dir, ascii, joinedByBlanks(ascii));
    form.mmo2->clear();
    const std::string chinese = chineseLines(ascii.size());
    const LongLine chineseLine = measureLongLine(form, services, dir, chinese, joinedByBlanks(chinese));
    form.mmo2->clear();
    printLongLine(asciiLine, ascii.size(), "");
    printLongLine(chineseLine, chinese.size(), " of Chinese");
    return 0;
}

// `file` pasted from the clipboard into the emptied previous pane with
// Ctrl+V. The clipboard is this program's own, so handing the text over
// costs nothing; from another program it comes over the window system
// first. The other panes are emptied first: their text is not needed any
// more.
Step pasteIntoPrevious(TForm1 &form, BenchServices &services, const char *file)
{
    form.mmo1->clear();
    form.mmo3->clear();
    QApplication::clipboard()->setText(QString::fromStdString(fileBytes(file)));
    form.mmo2->clear();
    form.mmo2->setFocus();
    const Step paste = timeStep(services, [&] {
        QTest::keyClick(form.mmo2, Qt::Key_V, Qt::ControlModifier);
        handledBy([&] { return !form.mmo2->textView().empty(); }, 600);
    });
    QApplication::clipboard()->clear();
    return paste;
}

// Whether the pane's text, as an assistive technology reads it, has as many
// characters as it has bytes: the bench's lists are ASCII.
bool readsWhole(ListPane &pane)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&pane);
    QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr;
    return text && static_cast<std::size_t>(text->characterCount()) == pane.textView().size();
}

// The paths that change a pane's text, taken with an assistive technology
// active from the start, as a screen-reader user has the window: each pane
// then keeps a character index, which grows with its text. The events go
// nowhere, as no bridge runs here.
int screenReaderRows(TForm1 &form, BenchServices &services, char **argv)
{
    const Step importPrevious =
        timeStep(services, [&] { importNamedFile(*form.mmo2, QString::fromLocal8Bit(argv[2]), services); });
    const Step importLatest =
        timeStep(services, [&] { importNamedFile(*form.mmo1, QString::fromLocal8Bit(argv[1]), services); });
    const Step extraction = timeStep(services, [&] { form.Button1Click(); });
    const Step importOnto =
        timeStep(services, [&] { importNamedFile(*form.mmo3, QString::fromLocal8Bit(argv[2]), services); });
    if (!readsWhole(*form.mmo1) || !readsWhole(*form.mmo2) || !readsWhole(*form.mmo3)) {
        std::fprintf(stderr, "a pane's accessible text does not count its characters\n");
        return 1;
    }
    const double previousLines = static_cast<double>(form.mmo2->lineCount());
    const double latestLines = static_cast<double>(form.mmo1->lineCount());
    const std::size_t imported = std::hash<std::string_view>()(form.mmo2->textView());
    const Step paste = pasteIntoPrevious(form, services, argv[2]);
    if (std::hash<std::string_view>()(form.mmo2->textView()) != imported) {
        std::fprintf(stderr, "the pasted text differs from the imported one\n");
        return 1;
    }
    if (!readsWhole(*form.mmo2)) {
        std::fprintf(stderr, "the pasted pane's accessible text does not count its characters\n");
        return 1;
    }
    settle();
    const double keyAnswer = longestKeyAnswer(*form.mmo2);
    printStep("import of the previous file with a screen reader", importPrevious, "", 0, "", previousLines);
    printStep("import of the latest file with a screen reader", importLatest, "", 0, "", latestLines);
    printStep("extraction with a screen reader", extraction, "", 0, "", latestLines);
    printStep("import into a pane that holds text with a screen reader", importOnto, "", 0, "", previousLines);
    printStep("paste of the previous file with a screen reader", paste, "", 0, "", previousLines);
    info("longest answer to a key with a screen reader", keyAnswer * 1000, "ms", "info");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Set up as the window program is, huge pages included.
    setUpProcess(argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_ratios LATEST PREVIOUS NEWADDR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool screenReader = qEnvironmentVariableIsSet("BENCH_SCREEN_READER");
    if (screenReader) {
        installPaneAccessibleOnce();
        setAccessibleEventSink([](QAccessibleEvent *) {});
        QAccessible::setActive(true);
    }
    BenchServices services;
    QTemporaryDir exportDir;
    services.saveName = exportDir.filePath("new.txt");
    TForm1 form(services);
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        form.show();
    QApplication::processEvents();
    if (screenReader)
        return screenReaderRows(form, services, argv);
    if (qEnvironmentVariableIsSet("BENCH_LONG_LINES_ONLY"))
        return longLineRows(form, services, exportDir, argv);

    // Import: what the import button does once a file is chosen.
    const Step importPrevious =
        timeStep(services, [&] { importNamedFile(*form.mmo2, QString::fromLocal8Bit(argv[2]), services); });
    const Step importLatest =
        timeStep(services, [&] { importNamedFile(*form.mmo1, QString::fromLocal8Bit(argv[1]), services); });
    // Extraction through the button, with the window repainting between chunks.
    const Step extraction = timeStep(services, [&] { form.Button1Click(); });
    // Export of the result through the save dialog.
    const Step exportResult = timeStep(services, [&] { ExportTextFile(*form.mmo3, services); });
    const long rss = peakRssKiB();
    // The extraction once more with its keys scanned on one thread, against
    // the two that the program uses.
    services.pacing.scanThreads = 1;
    const Step extractionOnOneThread = timeStep(services, [&] { form.Button1Click(); });
    services.pacing.scanThreads = 2;
    const double held = static_cast<double>(form.mmo1->textView().size() + form.mmo2->textView().size() +
                                            form.mmo3->textView().size());
    const double latestLines = static_cast<double>(form.mmo1->lineCount());
    const double previousLines = static_cast<double>(form.mmo2->lineCount());

    // The previous file once more, into the result pane, which holds text:
    // the pane's buffer is made anew with its text in it. The bench keeps its
    // own copies only while it checks them, so that 20M lines fit in memory.
    const double resultLines = static_cast<double>(form.mmo3->lineCount());
    if (fileBytes(qPrintable(services.saveName)) != form.mmo3->textView()) {
        std::fprintf(stderr, "the exported file differs from the result pane\n");
        return 1;
    }
    {
        // The core on plain strings gives the same bytes as the window.
        StringLineList latest, previous, coreResult;
        latest.append(form.mmo1->textView());
        previous.append(form.mmo2->textView());
        extractNewAddresses(latest, previous, coreResult);
        if (coreResult.textView() != form.mmo3->textView()) {
            std::fprintf(stderr, "window and core results differ\n");
            return 1;
        }
    }
    const double newaddrAndAppend = newaddrSeconds(argv[3], argv[1], argv[2]) + rawAppendSeconds(form.mmo3->textView());
    const Step importOnto =
        timeStep(services, [&] { importNamedFile(*form.mmo3, QString::fromLocal8Bit(argv[2]), services); });

    // The yardsticks run last, so that their buffers stay out of the peak above.
    const double rawLatest = rawAppendSeconds(fileBytes(argv[1]));
    const double rawPrevious = rawAppendSeconds(fileBytes(argv[2]));

    // The previous file pasted into the emptied previous pane, against its
    // import.
    const std::size_t imported = std::hash<std::string_view>()(form.mmo2->textView());
    const Step paste = pasteIntoPrevious(form, services, argv[2]);
    if (std::hash<std::string_view>()(form.mmo2->textView()) != imported) {
        std::fprintf(stderr, "the pasted text differs from the imported one: %zu bytes, first line %s\n",
                     form.mmo2->textView().size(), std::string(form.mmo2->textView().substr(0, 80)).c_str());
        return 1;
    }

    // Caret moves and typing in the pasted list: what a screen reader follows
    // most closely.
    settle();
    const double keyAnswer = longestKeyAnswer(*form.mmo2);
    if (std::hash<std::string_view>()(form.mmo2->textView()) != imported) {
        std::fprintf(stderr, "the keys left the pasted text changed\n");
        return 1;
    }

    // The pasted list emptied with its 清空 button.
    const Step clear = timeStep(services, [&] { form.Button7Click(); });

    // One line of kLongLineBytes, the previous file's first lines joined by
    // blanks, against the same bytes in their lines; then as many bytes of
    // Chinese lines, likewise.
    const std::string ordinary = asciiLines(argv[2]);
    const std::string joined = joinedByBlanks(ordinary);
    const LongLine longLine = measureLongLine(form, services, exportDir, ordinary, joined);
    form.mmo2->clear();
    LongLine chineseLine;
    std::size_t chineseBytes = 0;
    {
        const std::string chinese = chineseLines(ordinary.size());
        chineseBytes = chinese.size();
        chineseLine = measureLongLine(form, services, exportDir, chinese, joinedByBlanks(chinese));
        form.mmo2->clear();
    }

    // 1000 lines of 1 MB each, made of the long line's start: imported and
    // painted, then keys, clicks and scrolls in them.
    const std::size_t kMegabyteLines = 1000;
    const QString manyName = exportDir.filePath("many.txt");
    {
        std::ofstream many(manyName.toStdString(), std::ios::binary);
        const std::string_view megabyte = std::string_view(joined).substr(0, 1'000'000);
        for (std::size_t i = 0; i < kMegabyteLines; ++i)
            many << megabyte << "\r\n";
    }
    form.mmo2->clear();
    const Step manyLines = timeStep(services, [&] {
        importNamedFile(*form.mmo2, manyName, services);
        form.mmo2->repaint();
        services.processPendingEvents();
    });
    QFile::remove(manyName);
    settle();
    const double manyLinesAnswer = std::max(longestKeyAnswer(*form.mmo2), longestPointerAnswer(*form.mmo2));
    form.mmo2->clear();

    printStep("import of the previous file", importPrevious, "raw bulk append", rawPrevious, "<=1.5x", previousLines);
    printStep("import of the latest file", importLatest, "raw bulk append", rawLatest, "<=1.5x", latestLines);
    printStep("extraction", extraction, "newaddr + bulk append", newaddrAndAppend, "<=2x", latestLines);
    row("window extraction, keys on two threads vs one", extraction.seconds, extractionOnOneThread.seconds, "s",
        "<=0.7x");
    printStep("export", exportResult, "", 0, "", resultLines);
    printStep("import into a pane that holds text", importOnto, "", 0, "", previousLines);
    printLongLine(longLine, joined.size(), "");
    printStep("paste of the previous file", paste, "its import", importPrevious.seconds, "<=1.5x", previousLines);
    printStep("clear of the previous list", clear, "", 0, "", previousLines);
    info("longest answer to a caret move or a typed key", keyAnswer * 1000, "ms", "info");
    printLongLine(chineseLine, chineseBytes, " of Chinese");
    info("window import of 1000 lines of 1 MB", manyLines.seconds, "s", "info");
    info("longest event-loop gap during import of 1000 lines of 1 MB", manyLines.gap * 1000, "ms", "<=100ms");
    info("longest answer to a key, a click or a scroll in 1000 lines of 1 MB", manyLinesAnswer * 1000, "ms", "<=100ms");
    row("window peak RSS vs text held in panes", static_cast<double>(rss) / 1024, held / 1048576, "MiB", "<=1.5x");
    return 0;
}
