#pragma once
// The judgement both programs share: built from the previous lines, it judges
// each latest line, in order, as new (its item key is the key of no previous
// line) or as a duplicate, and keeps the counts for the summary. The window
// adds its pacing and panes, newaddr its streaming; the rule itself is here.

#include "core/keyset.h"

#include <cstdint>
#include <functional>
#include <string_view>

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
        : m_keys(codePage), m_lookup(m_keys, unique)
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
    ExtractionSummary m_counts;
};
