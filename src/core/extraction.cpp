#include "core/extraction.h"

#include "core/keyset.h"

#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Calls the event callback once the interval has passed; checks the clock only
// every few hundred lines, since reading it costs more than a short line.
class EventPacer {
public:
    explicit EventPacer(const ExtractionOptions &options)
        : m_options(options), m_last(Clock::now())
    {
    }

    bool due()
    {
        if (!m_options.processPendingEvents || ++m_ticks % 256 != 0)
            return false;
        return Clock::now() - m_last >= m_options.eventInterval;
    }

    void run()
    {
        if (!m_options.processPendingEvents)
            return;
        m_options.processPendingEvents();
        m_last = Clock::now();
    }

private:
    const ExtractionOptions &m_options;
    Clock::time_point m_last;
    unsigned m_ticks = 0;
};

} // namespace

std::optional<ExtractionSummary> extractNewAddresses(LineList &latest, LineList &previous,
                                                     LineList &result,
                                                     const ExtractionOptions &options)
{
    if (latest.lineCount() == 0)
        return std::nullopt;
    const std::size_t previousLines = previous.lineCount();
    if (previousLines == 0)
        return std::nullopt;
    result.clear();
    const std::size_t latestLines = latest.lineCount();

    EventPacer pacer(options);
    pacer.run();

    KeySet previousKeys;
    previousKeys.reserve(previousLines);
    {
        KeySet::Inserter inserter(previousKeys);
        linerules::forEachLine(previous.textView(), [&](std::string_view line) {
            inserter.add(line);
            if (pacer.due())
                pacer.run();
        });
        inserter.finish();
    }

    // First pass: judge every latest line, in order, and note which are new and
    // how many bytes they will take, so that the result can be sized once.
    ExtractionSummary summary;
    const std::string_view text = latest.textView();
    std::vector<bool> isNew(latestLines, false);
    std::size_t newBytes = 0;
    std::size_t judged = 0;
    auto judge = [&](std::string_view line, bool found) {
        if (found) {
            ++summary.duplicateCount;
        } else {
            isNew[judged] = true;
            newBytes += line.size() + 2;
        }
        ++judged;
        if (pacer.due())
            pacer.run();
    };
    {
        KeySet::Lookup<decltype(judge) &> lookup(previousKeys, judge);
        linerules::forEachLine(text, [&](std::string_view line) { lookup.add(line); });
        lookup.finish();
    }
    result.reserve(newBytes);

    // Second pass: the new lines go to the result in chunks, each one append of
    // its lines joined by CR LF.
    std::string chunk;
    std::size_t chunkLines = 0;
    auto flush = [&] {
        if (chunkLines == 0)
            return;
        result.append(chunk);
        chunk.clear();
        chunkLines = 0;
    };
    std::size_t index = 0;
    linerules::forEachLine(text, [&](std::string_view line) {
        if (isNew[index++]) {
            if (chunkLines > 0)
                chunk.append("\r\n");
            chunk.append(line);
            ++chunkLines;
            if (chunk.size() >= options.maxChunkBytes) {
                flush();
                pacer.run();
                return;
            }
        }
        if (pacer.due()) {
            flush();
            pacer.run();
        }
    });
    flush();

    summary.latestCount = static_cast<std::int64_t>(latest.lineCount());
    summary.previousCount = static_cast<std::int64_t>(previous.lineCount());
    summary.resultCount = static_cast<std::int64_t>(result.lineCount());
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
