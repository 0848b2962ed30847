/*
 * Checks extractNewAddresses from end to end: the lines of one list whose keys are absent from
 * another replace the text of a result list, and a summary counts what happened. Fixed cases pin
 * down the text, the counts and the runs that are refused; random lists are compared with
 * literalExtraction, a second implementation. The remaining tests watch the run from outside,
 * through the callbacks in ExtractionOptions and through list subclasses that log the calls made
 * on the result. They depend on the chunk size and the event interval, which each such test sets
 * for itself.
 */
#include "core/extraction.h"
#include "reference/literal_extraction.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

TEST(Extraction, WorkedExample)
{
    // Counts that all differ, so that no two can be swapped unseen.
    StringLineList latest("a?id=1\r\nb?id=2\r\nc\r\nd?id=2\r\ne?id=5\r\n");
    // The last line has no break after it and still counts, which makes 4 previous lines. Their
    // keys 2, 3, 4 and 6 remove b and d from the latest list.
    StringLineList previous("x?id=2\r\ny?id=3\r\nz?id=4\r\nw?id=6");
    // Text already in the result must be gone after a run, not stand before the new lines.
    StringLineList result("old\r\n");
    const auto s = extractNewAddresses(latest, previous, result);
    ASSERT_TRUE(s);
    EXPECT_EQ(result.wholeText(), "a?id=1\r\nc\r\ne?id=5\r\n");
    EXPECT_EQ(s->latestCount, 5);
    EXPECT_EQ(s->previousCount, 4);
    EXPECT_EQ(s->duplicateCount, 2);
    EXPECT_EQ(s->resultCount, 3);
}

// In GBK, "\x81i" is one character, so "d=5" after it starts no key: the
// line's key is empty and so new. In UTF-8 the same bytes hold the key 5.
TEST(Extraction, TheKeyScanFollowsTheCodePage)
{
    const std::string latest = "\x81id=5\r\nb?id=6\r\n";
    for (const auto &[page, expected] : {std::pair{codepage::kUtf8, "b?id=6\r\n"},
                                         std::pair{codepage::kGbk, "\x81id=5\r\nb?id=6\r\n"}}) {
        // The only previous key is 5, so the first line drops out where its key is read as 5 and
        // stays where its key is empty; b?id=6 stays under both pages.
        StringLineList latestList(latest);
        StringLineList previous("x?id=5\r\n");
        StringLineList result;
        ExtractionOptions options;
        options.codePage = page;
        ASSERT_TRUE(extractNewAddresses(latestList, previous, result, options));
        EXPECT_EQ(result.wholeText(), expected) << "code page " << page.number;
    }
}

TEST(Extraction, SummaryTextByteForByte)
{
    ExtractionSummary s;
    s.latestCount = 7;
    s.previousCount = 5;
    s.duplicateCount = 3;
    s.resultCount = 4;
    // Written as bytes, the expected text does not depend on the encoding in which the compiler
    // reads this source. The last line of the summary ends without a CR LF.
    EXPECT_EQ(summaryText(s),
              "\xe6\x89\xa7\xe8\xa1\x8c\xe5\xae\x8c\xe6\xaf\x95\xef\xbc\x81\r\n"       // 执行完毕！
              "\xe6\x9c\x80\xe6\x96\xb0\xe4\xb8\x8b\xe8\xbd\xbd\xe7\x9a\x84\xe5\xae\x9d\xe8\xb4\x9d"
              "\xe5\x9c\xb0\xe5\x9d\x80\xe4\xb8\x80\xe5\x85\xb1\xe6\x9c\x89 7 \xe4\xb8\xaa\xef\xbc\x9b\r\n"
              "\xe4\xb8\x8a\xe6\xac\xa1\xe4\xb8\x8b\xe8\xbd\xbd\xe7\x9a\x84\xe5\xae\x9d\xe8\xb4\x9d"
              "\xe5\x9c\xb0\xe5\x9d\x80\xe4\xb8\x80\xe5\x85\xb1\xe6\x9c\x89 5 \xe4\xb8\xaa\xef\xbc\x9b\r\n"
              "\xe4\xb8\x80\xe5\x85\xb1\xe5\x88\xa0\xe9\x99\xa4\xe9\x87\x8d\xe5\xa4\x8d 3 \xe4\xb8\xaa\xef\xbc\x9b\r\n"
              "\xe5\xa4\x84\xe7\x90\x86\xe5\xae\x8c\xe4\xb9\x8b\xe5\x90\x8e\xe6\x96\xb0\xe7\x9a\x84"
              "\xe5\xae\x9d\xe8\xb4\x9d\xe5\x9c\xb0\xe5\x9d\x80\xe6\x9c\x89 4 \xe4\xb8\xaa\xe3\x80\x82");
    // The same text in readable form; this one does depend on the compiler taking the source as
    // UTF-8.
    EXPECT_EQ(summaryText(s),
              "执行完毕！\r\n最新下载的宝贝地址一共有 7 个；\r\n上次下载的宝贝地址一共有 5 个；\r\n"
              "一共删除重复 3 个；\r\n处理完之后新的宝贝地址有 4 个。");
}

// One run of extractNewAddresses: the two inputs, the result's text before and after, and whether
// a summary comes back. When ran is false the result must keep its old text, and duplicates is not
// looked at.
struct EdgeCase {
    const char *name;
    std::string latest, previous, resultBefore;
    bool ran;
    std::string resultAfter;
    std::int64_t duplicates;
};

TEST(Extraction, EdgeCases)
{
    // An empty latest or previous text stops the run and leaves the result alone, whereas a run
    // that finds every key does clear it. A break ends a line and does not open another, so
    // "a?id=1\r\n" is one line, but an empty line between two breaks is a line with the empty key.
    // Such a line in the previous list makes "no key" a duplicate.
    const EdgeCase cases[] = {
        {"latest empty", "", "a?id=1", "keep\r\n", false, "keep\r\n", 0},
        {"latest empty, previous empty", "", "", "keep", false, "keep", 0},
        {"previous empty", "a?id=1", "", "keep\r\n", false, "keep\r\n", 0},
        {"no key found", "a?id=1\r\nb?id=2", "z?id=3", "", true, "a?id=1\r\nb?id=2\r\n", 0},
        {"every key found", "a?id=1\r\nb?id=2\r\n", "z?id=2\r\nz?id=1", "old\r\n", true, "", 2},
        {"same line twice, new", "a?id=1\r\na?id=1", "z?id=3", "", true, "a?id=1\r\na?id=1\r\n", 0},
        {"key in three previous lines", "a?id=1", "p?id=1\r\nq?id=1\r\nr?id=1", "", true, "", 1},
        {"empty key new", "no key\r\na?id=1", "z?id=1", "", true, "no key\r\n", 1},
        {"empty key found via empty previous line", "no key\r\na?id=2", "z?id=1\r\n\r\nz?id=3", "", true,
         "a?id=2\r\n", 1},
        {"empty line inside latest is new", "a?id=1\r\n\r\nb?id=2\r\n", "a?id=1", "", true, "\r\nb?id=2\r\n", 1},
        {"empty last piece is no line", "a?id=1\r\n", "z?id=9\r\n", "", true, "a?id=1\r\n", 0},
        {"leading zeros differ", "a?id=012", "z?id=12", "", true, "a?id=012\r\n", 0},
        {"whole line appended", "shop/a?id=5&x=1", "z?id=6", "", true, "shop/a?id=5&x=1\r\n", 0},
    };
    for (const EdgeCase &c : cases) {
        StringLineList latest(c.latest), previous(c.previous), result(c.resultBefore);
        const auto s = extractNewAddresses(latest, previous, result);
        EXPECT_EQ(s.has_value(), c.ran) << c.name;
        EXPECT_EQ(result.wholeText(), c.resultAfter) << c.name;
        // Both inputs must come out of the run unchanged, also when it is refused.
        EXPECT_EQ(latest.wholeText(), c.latest) << c.name;
        EXPECT_EQ(previous.wholeText(), c.previous) << c.name;
        if (s) {
            EXPECT_EQ(s->duplicateCount, c.duplicates) << c.name;
            // Each latest line is either kept or counted as a duplicate, so the two counts add up
            // to the latest count.
            EXPECT_EQ(s->resultCount + s->duplicateCount, s->latestCount) << c.name;
        }
    }
}

// Joins 0 to 12 pieces with CR LF and adds a final break half of the time. With no pieces this
// gives either an empty text, which is refused, or a lone CR LF, which is one empty line.
std::string randomList(std::mt19937 &rng)
{
    static const char *const pieces[] = {
        "a?id=1", "b?id=01", "c?id=1&id=2", "d?id=12", "e", "", "f?ID=1", "g?uid=3", "h?id=3",
        "i?id=x", "\xff?id=2", "j?id=2\x80", "k?id=" "12345678901234567890", "l?id=1234567890&id=1234567890",
    };
    std::uniform_int_distribution<int> count(0, 12);
    std::uniform_int_distribution<int> pick(0, sizeof pieces / sizeof *pieces - 1);
    std::string text;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += "\r\n";
        text += pieces[pick(rng)];
    }
    if (rng() % 2)
        text += "\r\n";
    return text;
}

// A list that notes every size it is asked to make room for.
class SizeNotingList : public StringLineList {
public:
    using StringLineList::StringLineList;
    // Passes the call on after noting it, so the list behaves like its base.
    void reserve(std::size_t bytes) override
    {
        reserved.push_back(bytes);
        StringLineList::reserve(bytes);
    }
    std::vector<std::size_t> reserved;
};

TEST(Extraction, AgreesWithLiteralLoopWhateverTheChunks)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        const std::string latestText = randomList(rng), previousText = randomList(rng);
        // Old text in half of the rounds shows both that a run replaces it and that a refused run
        // keeps it.
        const std::string before = (rng() % 2) ? "stale\r\n" : "";

        // Each implementation gets lists of its own, so neither can see what the other did to
        // them.
        StringLineList l1(latestText), p1(previousText), r1(before);
        const auto expected = literalExtraction(l1, p1, r1);

        // Chunk boundaries anywhere, empty lines included, must not change a byte.
        StringLineList l2(latestText), p2(previousText);
        SizeNotingList r2(before);
        ExtractionOptions options;
        int calls = 0;
        options.processPendingEvents = [&] { ++calls; };
        // Limits of 1 to 16 bytes end chunks after a line or a few: "a?id=1" with its break has 8
        // bytes, and the longer pieces exceed any of these limits by themselves.
        options.maxChunkBytes = 1 + rng() % 16;
        const auto got = extractNewAddresses(l2, p2, r2, options);

        // Has to stop the test on a mismatch, since got is dereferenced below whenever expected
        // has a value.
        ASSERT_EQ(got.has_value(), expected.has_value()) << latestText << " | " << previousText;
        ASSERT_EQ(r2.wholeText(), r1.wholeText()) << latestText << " | " << previousText;
        if (expected) {
            EXPECT_EQ(got->latestCount, expected->latestCount);
            EXPECT_EQ(got->previousCount, expected->previousCount);
            EXPECT_EQ(got->duplicateCount, expected->duplicateCount);
            EXPECT_EQ(got->resultCount, expected->resultCount);
            // The result is sized once, before its first line, for exactly the
            // bytes it ends up with.
            EXPECT_EQ(r2.reserved, std::vector<std::size_t>{r2.textView().size()});
        }
    }
}

TEST(Extraction, CallsBackBetweenChunksAndResultGrows)
{
    std::string latest, previous;
    for (int i = 0; i < 5000; ++i)
        latest += "https://shop.example/item.htm?id=" + std::to_string(i) + "\r\n";
    // The previous keys are the multiples of 3 from 0 to 11997. Of the latest keys 0 to 4999 they
    // cover 0, 3, up to 4998, which is 1667 keys, and leave 3333.
    for (int i = 0; i < 4000; ++i)
        previous += "https://shop.example/item.htm?id=" + std::to_string(i * 3) + "\r\n";
    StringLineList l(latest), p(previous), r;
    ExtractionOptions options;
    std::vector<std::size_t> seen;
    // Reads the result while the run is still filling it, so seen holds its line count at each
    // turn of events.
    options.processPendingEvents = [&] { seen.push_back(r.lineCount()); };
    // How far the run is: the previous text once, the latest text twice.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    options.progress = [&](std::uint64_t done, std::uint64_t total) { progress.emplace_back(done, total); };
    options.maxChunkBytes = 4096;
    // With no interval to wait for, turns come often enough to follow the run; the result of about
    // 129,000 bytes alone fills some 31 chunks of 4096.
    options.eventInterval = std::chrono::milliseconds(0);
    const auto s = extractNewAddresses(l, p, r, options);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->latestCount, 5000);
    EXPECT_EQ(s->previousCount, 4000);
    EXPECT_EQ(s->duplicateCount, 1667);
    EXPECT_EQ(s->resultCount, 3333);
    ASSERT_GT(seen.size(), 10u);
    // The line count may stand still between turns but never falls, and the first turn comes
    // before the result is complete.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), 3333u);

    // Sizes are in bytes of text, line breaks included. The total must be the same in each report,
    // and the last report must reach it.
    const std::uint64_t total = previous.size() + 2 * latest.size();
    ASSERT_EQ(progress.size(), seen.size()); // one report before each turn of events
    EXPECT_EQ(progress.front().first, 0u);
    EXPECT_EQ(progress.back().first, total);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, total);
        if (i > 0) {
            EXPECT_LE(progress[i - 1].first, progress[i].first) << i;
        }
    }
    // Reports fall inside each of the three passes.
    const auto inside = [&](std::uint64_t from, std::uint64_t to) {
        // Both bounds are strict, so a report made exactly where one pass ends and the next begins
        // counts for neither.
        return std::any_of(progress.begin(), progress.end(),
                           [&](const auto &p) { return p.first > from && p.first < to; });
    };
    EXPECT_TRUE(inside(0, previous.size()));
    EXPECT_TRUE(inside(previous.size(), previous.size() + latest.size()));
    EXPECT_TRUE(inside(previous.size() + latest.size(), total));
}

TEST(Extraction, TheFirstFullChunkShowsAtOnce)
{
    // However long the interval, the window gets a turn as soon as the first
    // chunk is in, so that the result starts to show; later chunks wait for it.
    std::string latest;
    // Four digits in each key keep the lines equally long, and none of the keys equals the
    // previous key 1, so all 1000 lines are new and the line counts can be foretold.
    for (int i = 1000; i < 2000; ++i)
        latest += "x?id=" + std::to_string(i) + "\r\n"; // 9 bytes a line
    StringLineList l(latest), p("p?id=1"), r;
    ExtractionOptions options;
    std::vector<std::size_t> seen;
    options.processPendingEvents = [&] { seen.push_back(r.lineCount()); };
    // Far longer than the test runs, so no turn can come from the interval running out.
    options.eventInterval = std::chrono::hours(1);
    options.maxChunkBytes = 40; // 9, 20, 31, 42 bytes: four lines make a chunk
    ASSERT_TRUE(extractNewAddresses(l, p, r, options));
    // The first turn finds the result still empty, the second finds the four lines of the first
    // chunk. The other 996 lines go in without a further turn.
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(r.lineCount(), 1000u);
}

// The result's chunks are one append to a list that shows its text, which it
// shows once, at the end, however the run ends.
TEST(Extraction, TheChunksAreOneAppendShownWhenTheRunEnds)
{
    // Logs the calls as one string: "[" and "]" for the start and end of the append, "c" for each
    // chunk. A run with three chunks reads "[ccc]".
    struct ShowingList : StringLineList {
        std::string calls;
        void appendBegins() override { calls += "["; }
        void appendEnds() override { calls += "]"; }
        void appendRaw(std::string_view first, std::string_view second) override
        {
            calls += "c";
            StringLineList::appendRaw(first, second);
        }
    };
    std::string latest;
    for (int i = 1000; i < 1100; ++i)
        latest += "x?id=" + std::to_string(i) + "\r\n";
    for (const bool cancelled : {false, true}) {
        StringLineList l(latest), p("p?id=1");
        ShowingList r;
        ExtractionOptions options;
        options.maxChunkBytes = 40;
        int turns = 0;
        // Events are the way to cancel a run: what the callback throws must reach the caller of
        // extractNewAddresses, and the append must still be closed on the way out.
        options.processPendingEvents = [&] {
            if (cancelled && ++turns == 3)
                throw std::runtime_error("cancelled");
        };
        options.eventInterval = std::chrono::milliseconds(0);
        if (cancelled)
            EXPECT_THROW(extractNewAddresses(l, p, r, options), std::runtime_error);
        else
            ASSERT_TRUE(extractNewAddresses(l, p, r, options));
        // Three characters are the least for "[c]", so this also makes sure that a chunk was in
        // before the run was cancelled.
        ASSERT_GE(r.calls.size(), 3u) << cancelled;
        EXPECT_EQ(r.calls.front(), '[') << r.calls;
        EXPECT_EQ(r.calls.back(), ']') << r.calls;
        // The search starts after the opening "[" and must meet nothing but "c" up to the last
        // character. A second "[" or an early "]" would be found sooner.
        EXPECT_EQ(r.calls.find_first_not_of('c', 1), r.calls.size() - 1) << r.calls;
    }
}

TEST(Extraction, CountsLinesWhoseBreakMeetsTheCountingSliceEdge)
{
    // The counts are read in slices of 8 MiB; a CR LF may straddle the edge or
    // end just before it, and is one break either way.
    constexpr std::size_t kSlice = std::size_t(8) << 20;
    // With the CR at kSlice - 1 its LF is the first byte of the next slice; with the CR at kSlice
    // - 2 the pair fills the last two bytes of the first slice.
    for (const std::size_t crAt : {kSlice - 1, kSlice - 2}) {
        const std::string text = std::string(crAt, 'x') + "\r\nb?id=2\r\nc?id=3";
        StringLineList latest(text), previous("z?id=3"), result;
        const auto s = extractNewAddresses(latest, previous, result);
        ASSERT_TRUE(s);
        // Counting the straddling pair as two breaks would give 4 lines, missing it would give 2.
        EXPECT_EQ(s->latestCount, 3) << crAt;
        // The long line of x has the empty key and b has key 2, so both are new; c has the
        // previous key 3.
        EXPECT_EQ(s->resultCount, 2) << crAt;
        EXPECT_EQ(s->duplicateCount, 1) << crAt;
    }
}

} // namespace
