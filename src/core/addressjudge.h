#pragma once
// The judgement both programs share: built from the previous lines, it judges
// each latest line, in order, as new (its item key is the key of no previous
// line) or as a duplicate, and keeps the counts for the summary. The window
// adds its pacing and panes, newaddr its streaming; the rule itself is here.

#include "core/keyset.h"
#include "core/twothreads.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// The four counts of the summary.
struct ExtractionSummary {
    std::int64_t latestCount = 0;
    std::int64_t previousCount = 0;
    std::int64_t duplicateCount = 0;
    std::int64_t resultCount = 0;
};

class AddressJudge {
public:
    // With `unique`, a latest line whose key an earlier latest line already had
    // is a duplicate too, so each key is new at most once. Lines are text in
    // `codePage`.
    explicit AddressJudge(bool unique = false, CodePage codePage = codepage::kUtf8)
        : m_keys(codePage), m_lookup(m_keys, unique), m_unique(unique)
    {
    }
    AddressJudge(const AddressJudge &) = delete;
    AddressJudge &operator=(const AddressJudge &) = delete;

    // Takes the key of one previous line, from any number of lists.
    void addPrevious(std::string_view line)
    {
        m_inserter.add(line);
        ++m_counts.previousCount;
    }
    // Call once, after the last previous line and before the first latest one.
    // `tick`, when given, is called every few thousand keys.
    void finishPrevious(const std::function<void()> &tick = {}) { m_inserter.finish(tick); }

    // Judges one latest line. verdict(line, isNew) is called once for every
    // latest line, in order, a few lines later or from finishLatest, which must
    // get a verdict that does the same. Throws only what verdict throws, or
    // std::bad_alloc.
    template <typename Verdict>
    void judge(std::string_view line, Verdict &&verdict)
    {
        ++m_counts.latestCount;
        m_lookup.add(line, counted(verdict));
    }
    template <typename Verdict>
    void finishLatest(Verdict &&verdict)
    {
        m_lookup.finish(counted(verdict));
    }

    // Lines added and judged so far, and the verdicts given.
    const ExtractionSummary &counts() const { return m_counts; }

    // The same judgement on two threads (see TwoThreads), a block of lines at
    // a time: each thread has its own Side.
    class Side;
    // Adds the previous keys the sides gathered (instead of finishPrevious),
    // on the sides of `threads`; `tick` as for finishPrevious, on side 0.
    void finishPrevious(Side *const *sides, std::size_t count, TwoThreads &threads,
                        const std::function<void()> &tick = {});

private:
    template <typename Verdict>
    auto counted(Verdict &verdict)
    {
        return [this, &verdict](std::string_view line, bool found) {
            if (found)
                ++m_counts.duplicateCount;
            else
                ++m_counts.resultCount;
            verdict(line, !found);
        };
    }

    KeySet m_keys;
    KeySet::Inserter m_inserter{m_keys};
    KeySet::Lookup m_lookup;
    bool m_unique;
    ExtractionSummary m_counts;
};

// One thread's share of a judgement on two threads. Previous lines go in with
// addPrevious on either side, in any order. Latest lines go in a block at a
// time, in the blocks' order: a side takes a block with take, which judges its
// lines ahead of their turn where the judgement allows it (not with `unique`,
// where a line's verdict depends on the latest lines before it), and, in the
// block's turn, hands the verdicts on with deliver; the block's lines must stay
// valid until then. Verdicts and counts come out as from judge.
class AddressJudge::Side {
public:
    explicit Side(AddressJudge &judge) : m_judge(judge), m_gatherer(judge.m_keys) {}
    Side(const Side &) = delete;
    Side &operator=(const Side &) = delete;

    void addPrevious(std::string_view line)
    {
        m_gatherer.add(line);
        ++m_previousLines;
    }

    // forEachLine(sink) calls sink(line) for each line of the block, in order.
    template <typename ForEachLine>
    void take(ForEachLine &&forEachLine)
    {
        m_lines.clear();
        m_found.clear();
        forEachLine([this](std::string_view line) { m_lines.push_back(line); });
        if (m_judge.m_unique)
            return;
        // The set is only read now, so both sides look up at once; each slot
        // is prefetched some lines before it is probed.
        m_found.resize(m_lines.size());
        const std::size_t n = m_lines.size();
        for (std::size_t i = 0; i < n + kKeyPipelineDepth; ++i) {
            KeySet::Key &key = m_keys[i % kKeyPipelineDepth];
            if (i >= kKeyPipelineDepth) // the key of line i - depth, in the slot line i takes next
                m_found[i - kKeyPipelineDepth] = m_judge.m_keys.contains(key);
            if (i < n) {
                m_judge.m_keys.keyOf(m_lines[i], key);
                if (!key.isLong)
                    m_judge.m_keys.prefetch(key.code);
            }
        }
    }

    // In the block's turn: verdict(line, isNew) for each of its lines, in
    // order. With `unique` some come later, from the next block's deliver or
    // from finishLatest.
    template <typename Verdict>
    void deliver(Verdict &&verdict)
    {
        if (m_judge.m_unique) {
            for (std::string_view line : m_lines)
                m_judge.judge(line, verdict);
            return;
        }
        auto counted = m_judge.counted(verdict);
        m_judge.m_counts.latestCount += static_cast<std::int64_t>(m_lines.size());
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            counted(m_lines[i], m_found[i] != 0);
    }

private:
    friend class AddressJudge;

    AddressJudge &m_judge;
    KeySet::Gatherer m_gatherer;
    std::int64_t m_previousLines = 0;
    std::vector<std::string_view> m_lines;
    std::vector<char> m_found;
    KeySet::Key m_keys[kKeyPipelineDepth];
};

inline void AddressJudge::finishPrevious(Side *const *sides, std::size_t count, TwoThreads &threads,
                                         const std::function<void()> &tick)
{
    std::vector<KeySet::Gatherer *> gatherers;
    for (std::size_t i = 0; i < count; ++i) {
        gatherers.push_back(&sides[i]->m_gatherer);
        m_counts.previousCount += sides[i]->m_previousLines;
        sides[i]->m_previousLines = 0;
    }
    m_keys.fill(gatherers.data(), gatherers.size(), tick, &threads);
}
