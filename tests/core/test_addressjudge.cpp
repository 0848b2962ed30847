/*
 * Checks which lines of a latest list count as new against earlier lists, judged by key, and the
 * four counts that go with the verdicts. judgeAll takes an AddressJudge through its whole order of
 * calls: previous lines, finishPrevious, latest lines, finishLatest, then the counts. Two tests
 * give it fixed lists; the last one builds random lists and works out the expected verdicts
 * itself.
 */
#include "core/addressjudge.h"
#include "reference/regex_item_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct Judged {
    std::vector<bool> isNew;
    ExtractionSummary counts;
};

// Verdicts come through a callback that finishLatest takes too, so nothing here relies on a line's
// verdict arriving during its own judge call. Comparing the collected lines with latest shows that
// each came back once, whole and in order, which is what lets isNew be read by line index.
Judged judgeAll(const std::vector<Lines> &previousLists, const Lines &latest, bool unique)
{
    AddressJudge judge(unique);
    for (const Lines &list : previousLists)
        for (const std::string &line : list)
            judge.addPrevious(line);
    judge.finishPrevious();
    Judged judged;
    Lines seen;
    auto verdict = [&](std::string_view line, bool isNew) {
        seen.emplace_back(line);
        judged.isNew.push_back(isNew);
    };
    for (const std::string &line : latest)
        judge.judge(line, verdict);
    judge.finishLatest(verdict);
    EXPECT_EQ(seen, latest);
    judged.counts = judge.counts();
    return judged;
}

void expectCounts(const ExtractionSummary &got, std::int64_t latest, std::int64_t previous, std::int64_t duplicates,
                  std::int64_t result)
{
    EXPECT_EQ(got.latestCount, latest);
    EXPECT_EQ(got.previousCount, previous);
    EXPECT_EQ(got.duplicateCount, duplicates);
    EXPECT_EQ(got.resultCount, result);
}

TEST(AddressJudge, WorkedExample)
{
    const std::vector<Lines> previous = {{"x?id=2", "y?id=3"}, {"z?id=4", "w?id=8", "v?id=9", "u?id=10"}};
    const Lines latest = {"a?id=1", "b?id=2", "c", "d?id=2", "e?id=4", "f", "g?id=1"};

    // The previous keys are 2, 3, 4, 8, 9 and 10, from both lists together. So b, d and e are
    // duplicates, while a, c, f and g are new; g repeats the key of a, but without unique only the
    // previous lists count.
    const Judged all = judgeAll(previous, latest, false);
    EXPECT_EQ(all.isNew, (std::vector<bool>{true, false, true, false, false, true, true}));
    expectCounts(all.counts, 7, 6, 3, 4);

    // With unique, a key is new once: "f" shares the empty key with "c".
    const Judged unique = judgeAll(previous, latest, true);
    EXPECT_EQ(unique.isNew, (std::vector<bool>{true, false, true, false, false, false, false}));
    // The repeats f and g move from the result to the duplicates: 3 + 2 = 5 and 4 - 2 = 2.
    expectCounts(unique.counts, 7, 6, 5, 2);
}

TEST(AddressJudge, NothingToCompareWith)
{
    const Judged none = judgeAll({}, {"a?id=1", "a?id=1", ""}, false);
    EXPECT_EQ(none.isNew, (std::vector<bool>{true, true, true}));
    expectCounts(none.counts, 3, 0, 0, 3);
    const Judged empty = judgeAll({{}, {}}, {}, true);
    expectCounts(empty.counts, 0, 0, 0, 0);
}

Lines randomLines(std::mt19937 &rng, int maxLines)
{
    // Several pieces share a key on purpose: c and d both give 12, and the two runs of l join to
    // the 20 digits of k.
    static const char *const pieces[] = {
        "a?id=1", "b?id=01", "c?id=1&id=2", "d?id=12", "e", "", "f?ID=1", "g?uid=3", "h?id=3", "i?id=x",
        "\xff?id=2", "j?id=2\x80", "k?id=" "12345678901234567890", "l?id=1234567890&id=1234567890",
    };
    std::uniform_int_distribution<int> pick(0, sizeof pieces / sizeof *pieces - 1);
    Lines lines(std::uniform_int_distribution<int>(0, maxLines)(rng));
    for (std::string &line : lines)
        line = pieces[pick(rng)];
    return lines;
}

// Verdicts and counts against a plain set of the regular-expression keys.
TEST(AddressJudge, AgreesWithAPlainSetOfKeys)
{
    std::mt19937 rng(20261216);
    for (int round = 0; round < 2000; ++round) {
        const bool unique = round % 2;
        std::vector<Lines> previous(rng() % 4);
        std::set<std::string> keys;
        std::int64_t previousLines = 0;
        for (Lines &list : previous) {
            list = randomLines(rng, 6);
            for (const std::string &line : list)
                keys.insert(regexItemKey(line));
            previousLines += static_cast<std::int64_t>(list.size());
        }
        const Lines latest = randomLines(rng, 40);
        std::vector<bool> isNew;
        for (const std::string &line : latest) {
            // With unique the set also takes in each latest key, so insert reports true just for
            // the first line with it; without unique the set stays as the previous lists left it.
            const bool fresh = unique ? keys.insert(regexItemKey(line)).second : !keys.count(regexItemKey(line));
            isNew.push_back(fresh);
        }
        const auto newLines = std::count(isNew.begin(), isNew.end(), true);

        const Judged judged = judgeAll(previous, latest, unique);
        ASSERT_EQ(judged.isNew, isNew) << "round " << round;
        expectCounts(judged.counts, static_cast<std::int64_t>(latest.size()), previousLines,
                     static_cast<std::int64_t>(latest.size()) - newLines, newLines);
    }
}

} // namespace
