#include "core/extraction.h"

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

// The previous list's keys go into the judge.
void gatherPreviousKeys(AddressJudge &judge, std::string_view previous, EventPacer &pacer)
{
    linerules::forEachLine(previous, [&](std::string_view line) {
        judge.addPrevious(line);
        if (pacer.due()) {
            pacer.at(offsetIn(previous, line));
            pacer.run();
        }
    });
    judge.finishPrevious([&pacer] { pacer.runIfOverdue(); });
}

// Which latest lines are new, and the bytes they take with their breaks, so
// that the result can be sized once before anything is appended.
struct Verdicts {
    std::vector<bool> isNew;
    std::size_t newBytes = 0;
};

Verdicts judgeLatest(AddressJudge &judge, std::string_view latest, std::uint64_t before, EventPacer &pacer)
{
    Verdicts verdicts;
    auto note = [&](std::string_view line, bool isNew) {
        verdicts.isNew.push_back(isNew);
        if (isNew)
            verdicts.newBytes += line.size() + 2;
        if (pacer.due())
            pacer.run();
    };
    linerules::forEachLine(latest, [&](std::string_view line) {
        pacer.at(before + offsetIn(latest, line));
        judge.judge(line, note);
    });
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

// The line count of a list, read in slices with repaints between them: a
// gigabyte takes a few tenths of a second.
std::size_t pacedLineCount(const LineList &list, EventPacer &pacer)
{
    constexpr std::size_t kSlice = std::size_t(8) << 20;
    const std::string_view text = list.textView();
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < text.size(); at += kSlice) {
        // Each slice but the first starts one byte early, so that a CR LF across
        // the edge is seen, and counted once.
        const std::size_t from = at == 0 ? 0 : at - 1;
        breaks += linerules::crLfCount(text.substr(from, at + kSlice - from));
        pacer.runIfOverdue();
    }
    return linerules::lineCountFromBreaks(text, breaks);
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

    AddressJudge judge(false, options.codePage);
    gatherPreviousKeys(judge, previous.textView(), pacer);
    pacer.at(previousBytes);
    const Verdicts verdicts = judgeLatest(judge, latest.textView(), previousBytes, pacer);
    // Refused before any line goes in; the latest list fits its own pane, but
    // its last line may lack the break the result gives it.
    result.checkRoom(verdicts.newBytes);
    result.reserve(verdicts.newBytes);
    appendNewLines(result, latest.textView(), verdicts.isNew, previousBytes + latestBytes, options, pacer);
    pacer.at(previousBytes + 2 * latestBytes);

    // The line counts as the lists tell them after the pass, as the summary reports them.
    ExtractionSummary summary = judge.counts();
    summary.latestCount = static_cast<std::int64_t>(pacedLineCount(latest, pacer));
    summary.previousCount = static_cast<std::int64_t>(pacedLineCount(previous, pacer));
    summary.resultCount = static_cast<std::int64_t>(pacedLineCount(result, pacer));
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
