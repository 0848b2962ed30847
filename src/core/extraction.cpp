#include "core/extraction.h"

#include "core/twothreads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Calls the event callback once the interval has passed; checks the clock only
// every few hundred lines, since reading it costs more than a short line.
class EventPacer {
public:
    // `total` is how much work the whole run does, for the progress callback.
    EventPacer(const ExtractionOptions &options, std::uint64_t total)
        : m_options(options), m_last(Clock::now()), m_total(total)
    {
    }

    bool due()
    {
        if (!m_options.processPendingEvents || ++m_ticks % 256 != 0)
            return false;
        return Clock::now() - m_last >= m_options.eventInterval;
    }

    // For steps that each do thousands of lines' work: reads the clock every time.
    void runIfOverdue()
    {
        if (m_options.processPendingEvents && Clock::now() - m_last >= m_options.eventInterval)
            run();
    }

    void run()
    {
        if (!m_options.processPendingEvents)
            return;
        if (m_options.progress)
            m_options.progress(m_done, m_total);
        m_options.processPendingEvents();
        m_last = Clock::now();
    }

    // How far the run is, for the progress callback.
    void at(std::uint64_t done) { m_done = done; }

private:
    const ExtractionOptions &m_options;
    Clock::time_point m_last;
    unsigned m_ticks = 0;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
};

// The offset of `line`, a view into `text`, from the start of `text`.
std::uint64_t offsetIn(std::string_view text, std::string_view line)
{
    return static_cast<std::uint64_t>(line.data() - text.data());
}

// Blocks of whole lines of a list's text, handed out in order to whichever
// side asks: each ends just after a CR LF, or at the end of the text.
class TextBlocks {
public:
    TextBlocks(std::string_view text, std::size_t blockBytes)
        : m_text(text), m_blockBytes(std::max<std::size_t>(blockBytes, 1))
    {
    }

    struct Block {
        std::string_view lines;
        std::uint64_t index;
    };

    bool next(Block &block)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_at >= m_text.size())
            return false;
        const std::size_t want = std::min(m_at + m_blockBytes, m_text.size());
        // The line that runs over the block's size ends the block.
        const std::size_t end = want == m_text.size() ? want : linerules::nextLine(m_text, want).next;
        block.lines = m_text.substr(m_at, end - m_at);
        block.index = m_index++;
        m_at = end;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_blockBytes;
    std::mutex m_mutex;
    std::size_t m_at = 0;
    std::uint64_t m_index = 0;
};

// How far the sides have gone through the lists, in bytes, for the progress
// that side 0 reports.
class SharedProgress {
public:
    void add(std::size_t bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
    std::uint64_t done() const { return m_done.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_done{0};
};

// The previous list's keys go into the judge, gathered on both sides.
void gatherPreviousKeys(AddressJudge &judge, std::string_view previous, const ExtractionOptions &options,
                        TwoThreads &threads, EventPacer &pacer)
{
    AddressJudge::Side first(judge), second(judge);
    AddressJudge::Side *const sides[] = {&first, &second};
    TextBlocks blocks(previous, options.blockBytes);
    SharedProgress progress;
    threads.run([&](unsigned side) {
        TextBlocks::Block block;
        while (!threads.stopped() && blocks.next(block)) {
            linerules::forEachLine(block.lines, [&](std::string_view line) {
                sides[side]->addPrevious(line);
                if (side == 0 && pacer.due()) {
                    pacer.at(progress.done() + offsetIn(block.lines, line));
                    pacer.run();
                }
            });
            progress.add(block.lines.size());
        }
    }, previous.size() > 2 * options.blockBytes);
    pacer.at(previous.size());
    judge.finishPrevious(sides, 2, threads, [&pacer] { pacer.runIfOverdue(); });
}

// Which latest lines are new, and the bytes they take with their breaks, so
// that the result can be sized once before anything is appended.
struct Verdicts {
    std::vector<bool> isNew;
    std::size_t newBytes = 0;
};

// Each side judges a block of the latest list, then notes its verdicts in the
// block's turn; side 0 keeps the window answering, while it waits too.
Verdicts judgeLatest(AddressJudge &judge, std::string_view latest, std::uint64_t before,
                     const ExtractionOptions &options, TwoThreads &threads, EventPacer &pacer)
{
    Verdicts verdicts;
    auto note = [&](std::string_view line, bool isNew) {
        verdicts.isNew.push_back(isNew);
        if (isNew)
            verdicts.newBytes += line.size() + 2;
    };
    TextBlocks blocks(latest, options.blockBytes);
    SharedProgress progress;
    const std::function<void()> pace = [&] {
        pacer.at(before + progress.done());
        pacer.runIfOverdue();
    };
    threads.run([&](unsigned side) {
        AddressJudge::Side judging(judge);
        TextBlocks::Block block;
        while (!threads.stopped() && blocks.next(block)) {
            judging.take([&](auto &&sink) {
                linerules::forEachLine(block.lines, [&](std::string_view line) {
                    sink(line);
                    if (side == 0 && pacer.due()) {
                        pacer.at(before + progress.done() + offsetIn(block.lines, line));
                        pacer.run();
                    }
                });
            });
            progress.add(block.lines.size());
            if (!threads.awaitTurn(block.index, side == 0 ? pace : std::function<void()>()))
                return;
            judging.deliver(note);
            threads.endTurn();
        }
    }, latest.size() > 2 * options.blockBytes);
    judge.finishLatest(note);
    return verdicts;
}

// Collects new lines and appends them to the result in chunks, each one append
// of its lines joined by CR LF, so that the window can repaint between chunks.
// A list that shows its text shows the end once, when the last chunk is in:
// moving there at every chunk sent a screen reader a caret move and a scroll
// bar's move each time.
class ChunkedAppender {
public:
    ChunkedAppender(LineList &result, const ExtractionOptions &options, EventPacer &pacer)
        : m_result(result), m_shown(result), m_maxBytes(options.maxChunkBytes), m_pacer(pacer)
    {
    }

    // Takes the next latest line; appends the chunk once it is full, or once
    // the window is due a repaint. Of the full chunks only the first brings a
    // repaint of its own, so that the result shows at once; a repaint after
    // each one cost more than the extraction itself at a thousand chunks.
    void take(std::string_view line, bool isNew)
    {
        if (isNew) {
            if (m_lines > 0)
                m_chunk.append("\r\n");
            m_chunk.append(line);
            ++m_lines;
            if (m_chunk.size() >= m_maxBytes) {
                flush();
                if (m_fullChunks++ == 0)
                    m_pacer.run();
                else
                    m_pacer.runIfOverdue();
                return;
            }
        }
        if (m_pacer.due()) {
            flush();
            m_pacer.run();
        }
    }

    void flush()
    {
        if (m_lines == 0)
            return;
        m_result.append(m_chunk);
        m_chunk.clear();
        m_lines = 0;
    }

private:
    LineList &m_result;
    AppendsShownAtEnd m_shown; // the result was reserved before
    std::size_t m_maxBytes;
    EventPacer &m_pacer;
    std::string m_chunk;
    std::size_t m_lines = 0;
    std::size_t m_fullChunks = 0;
};

void appendNewLines(LineList &result, std::string_view latest, const std::vector<bool> &isNew,
                    std::uint64_t before, const ExtractionOptions &options, EventPacer &pacer)
{
    ChunkedAppender appender(result, options, pacer);
    std::size_t index = 0;
    linerules::forEachLine(latest, [&](std::string_view line) {
        pacer.at(before + offsetIn(latest, line));
        appender.take(line, isNew[index++]);
    });
    appender.flush();
}

// The line count of `text`, read in slices of 8 MiB taken from `nextSlice`
// by whichever side is free; side 0 keeps the window answering between its
// slices. A gigabyte takes a few tenths of a second.
constexpr std::size_t kCountSlice = std::size_t(8) << 20;

std::size_t breaksInSlices(std::string_view text, std::atomic<std::size_t> &nextSlice, TwoThreads &threads,
                           EventPacer *pacer)
{
    std::size_t breaks = 0;
    for (std::size_t at; !threads.stopped() && (at = nextSlice.fetch_add(1) * kCountSlice) < text.size();) {
        // Each slice but the first starts one byte early, so that a CR LF across
        // the edge is seen, and counted once.
        const std::size_t from = at == 0 ? 0 : at - 1;
        breaks += linerules::crLfCount(text.substr(from, at + kCountSlice - from));
        if (pacer)
            pacer->runIfOverdue();
    }
    return breaks;
}

std::size_t pacedLineCount(const LineList &list, TwoThreads &threads, EventPacer &pacer)
{
    const std::string_view text = list.textView();
    std::atomic<std::size_t> nextSlice{0};
    std::atomic<std::size_t> breaks{0};
    threads.run([&](unsigned side) {
        breaks.fetch_add(breaksInSlices(text, nextSlice, threads, side == 0 ? &pacer : nullptr));
    }, text.size() > kCountSlice);
    return linerules::lineCountFromBreaks(text, breaks.load());
}

// Sizes the result for the new lines on side 0 while side 1 counts the lines
// of the two lists, which stay as they are through the run: a large buffer
// is made on another thread, and side 0 only waits for it. Either side
// counts what the other has not.
void reserveWhileCounting(LineList &result, std::size_t bytes, const LineList &latest, const LineList &previous,
                          TwoThreads &threads, EventPacer &pacer, std::size_t lines[2])
{
    const std::string_view texts[] = {latest.textView(), previous.textView()};
    std::atomic<std::size_t> nextSlice[2] = {{0}, {0}};
    std::atomic<std::size_t> breaks[2] = {{0}, {0}};
    // Lists of a slice or less are counted at once, with no turn of events.
    const bool large = texts[0].size() + texts[1].size() > kCountSlice;
    threads.run([&](unsigned side) {
        if (side == 0)
            result.reserve(bytes);
        for (int i = 0; i < 2; ++i)
            breaks[i].fetch_add(
                breaksInSlices(texts[i], nextSlice[i], threads, side == 0 && large ? &pacer : nullptr));
    }, large);
    for (int i = 0; i < 2; ++i)
        lines[i] = linerules::lineCountFromBreaks(texts[i], breaks[i].load());
}

} // namespace

std::optional<ExtractionSummary> extractNewAddresses(LineList &latest, LineList &previous,
                                                     LineList &result,
                                                     const ExtractionOptions &options)
{
    // Only the empty text has no line; asked of the text, that costs no count.
    if (latest.textView().empty() || previous.textView().empty())
        return std::nullopt;
    result.clear();
    const std::uint64_t previousBytes = previous.textView().size();
    const std::uint64_t latestBytes = latest.textView().size();
    EventPacer pacer(options, previousBytes + 2 * latestBytes);
    pacer.run();

    TwoThreads threads(options.threads > 1);
    AddressJudge judge(false, options.codePage);
    gatherPreviousKeys(judge, previous.textView(), options, threads, pacer);
    pacer.at(previousBytes);
    const Verdicts verdicts = judgeLatest(judge, latest.textView(), previousBytes, options, threads, pacer);
    // Refused before any line goes in; the latest list fits its own pane, but
    // its last line may lack the break the result gives it.
    result.checkRoom(verdicts.newBytes);
    // The line counts as the lists tell them, as the summary reports them;
    // the input lists do not change during the run.
    std::size_t lines[2];
    reserveWhileCounting(result, verdicts.newBytes, latest, previous, threads, pacer, lines);
    appendNewLines(result, latest.textView(), verdicts.isNew, previousBytes + latestBytes, options, pacer);
    pacer.at(previousBytes + 2 * latestBytes);

    ExtractionSummary summary = judge.counts();
    summary.latestCount = static_cast<std::int64_t>(lines[0]);
    summary.previousCount = static_cast<std::int64_t>(lines[1]);
    summary.resultCount = static_cast<std::int64_t>(pacedLineCount(result, threads, pacer));
    return summary;
}

std::string summaryText(const ExtractionSummary &summary)
{
    std::string text = "执行完毕！\r\n最新下载的宝贝地址一共有 ";
    text += std::to_string(summary.latestCount);
    text += " 个；";
    text += "\r\n";
    text += "上次下载的宝贝地址一共有 ";
    text += std::to_string(summary.previousCount);
    text += " 个；";
    text += "\r\n";
    text += "一共删除重复 ";
    text += std::to_string(summary.duplicateCount);
    text += " 个；";
    text += "\r\n";
    text += "处理完之后新的宝贝地址有 ";
    text += std::to_string(summary.resultCount);
    text += " 个。";
    return text;
}
