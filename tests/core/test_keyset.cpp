#include "core/keyset.h"

#include "support/memoryuse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

void insertAll(KeySet &set, const Lines &lines)
{
    KeySet::Inserter inserter(set);
    for (const std::string &line : lines)
        inserter.add(line);
    inserter.finish();
}

// Whether each probe's key is in the set, asked through the pipeline as the
// programs ask; also checks that the lines come back whole and in order.
std::vector<bool> lookUp(KeySet &set, const Lines &probes, bool addMissing = false)
{
    std::vector<bool> found;
    Lines seen;
    auto done = [&](std::string_view line, bool hit) {
        seen.emplace_back(line);
        found.push_back(hit);
    };
    KeySet::Lookup lookup(set, addMissing);
    for (const std::string &probe : probes)
        lookup.add(probe, done);
    lookup.finish(done);
    EXPECT_EQ(seen, probes);
    return found;
}

struct PairCase {
    const char *stored;
    const char *probe;
    bool found;
};

TEST(KeySet, ComparesKeysAsExactDigitStrings)
{
    const std::string d19 = "1234567890123456789";
    const std::string d20 = d19 + "0";
    const std::string d40 = d20 + d20;
    const PairCase cases[] = {
        {"a?id=012", "b?id=12", false},
        {"a?id=12", "b?id=012", false},
        {"a?id=1&id=2", "b?id=12", true},
        {"a?id=0", "b?id=00", false},
        {"a?id=0", "b?id=0", true},
        {"no key", "", true},                 // both empty
        {"no key", "b?id=0", false},
        {"a?id=9", "no key", false},
    };
    for (const PairCase &c : cases) {
        KeySet set;
        insertAll(set, {c.stored});
        EXPECT_EQ(lookUp(set, {c.probe}), std::vector<bool>{c.found}) << c.stored << " vs " << c.probe;
    }

    // Around the packing limit and far beyond it.
    KeySet set;
    insertAll(set, {"a?id=" + d19, "a?id=" + d40, "a?id=" + d20.substr(0, 10) + "&id=" + d20.substr(10),
                    "a?id=9999999999999999999"}); // the last is the largest packed key
    const struct {
        std::string probe;
        bool found;
    } probes[] = {
        {"x?id=" + d19, true},
        {"x?id=0" + d19, false},
        {"x?id=" + d40, true},
        {"x?id=" + d40.substr(1), false},
        {"x?id=" + d20, true}, // joined runs equal one run
        {"x?id=" + d20.substr(1), false},
        {"x?id=99999999999999999&id=99", true},
        {"x?id=999999999999999999", false},
        {"x?id=10000000000000000000", false},
    };
    Lines lines;
    std::vector<bool> expected;
    for (const auto &p : probes) {
        lines.push_back(p.probe);
        expected.push_back(p.found);
    }
    EXPECT_EQ(lookUp(set, lines), expected);
}

TEST(KeySet, GrowsAndKeepsEveryKey)
{
    KeySet set;
    Lines stored, probes;
    for (int i = 0; i < 100000; ++i)
        stored.push_back("a?id=" + std::to_string(i * 2));
    insertAll(set, stored);
    EXPECT_EQ(set.size(), 100000u);
    for (int i = 0; i < 200000; ++i)
        probes.push_back("b?id=" + std::to_string(i));
    const std::vector<bool> found = lookUp(set, probes);
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(found[i], i % 2 == 0) << i;
    insertAll(set, {"c?id=0"}); // already there
    EXPECT_EQ(set.size(), 100000u);
}

TEST(KeySet, FillingALargeTableCallsBackAsItGoes)
{
    // A window repaints from these calls while millions of keys go in; without
    // them it would freeze for the whole filling.
    KeySet set;
    KeySet::Inserter inserter(set);
    const int keys = 300000;
    for (int i = 0; i < keys; ++i)
        inserter.add("a?id=" + std::to_string(i));
    int ticks = 0;
    inserter.finish([&] { ++ticks; });
    EXPECT_EQ(set.size(), static_cast<std::size_t>(keys));
    // About one per 65,536 keys inserted, and not one per key: each call reads
    // the clock, which costs more than an insert.
    EXPECT_GE(ticks, keys / 65536);
    EXPECT_LE(ticks, 4 * (keys / 65536 + 1));
}

TEST(KeySet, LookupCanAddTheKeysItMisses)
{
    // Repeats sit closer together than the pipeline is deep, so a key must be in
    // the set before the next line is looked up, packed or long.
    const std::string d40(40, '7');
    KeySet set;
    insertAll(set, {"p?id=2"});
    EXPECT_EQ(lookUp(set, {"a?id=1", "b?id=1", "no key", "", "x?id=" + d40, "y?id=" + d40, "z?id=2", "c?id=01"},
                     true),
              (std::vector<bool>{false, true, false, true, false, true, true, false}));
    EXPECT_EQ(lookUp(set, {"d?id=1", "e?id=" + d40}), (std::vector<bool>{true, true}));

    // Enough new keys that the table grows while lines are in flight.
    KeySet grown;
    Lines twice;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5000; ++i)
            twice.push_back("a?id=" + std::to_string(i));
    const std::vector<bool> found = lookUp(grown, twice, true);
    for (std::size_t i = 0; i < twice.size(); ++i)
        ASSERT_EQ(found[i], i >= 5000) << i;
    EXPECT_EQ(grown.size(), 5000u);
}

// The most codes that share one of `slots` homes under `hash`.
template <typename Codes>
std::size_t crowdedHome(const KeyHash &hash, const Codes &codes, std::uint64_t slots)
{
    std::map<std::uint64_t, std::size_t> homes;
    std::size_t most = 0;
    for (const auto &code : codes)
        most = std::max(most, ++homes[hash(code) & (slots - 1)]);
    return most;
}

TEST(KeyHash, KeysMadeToCollideForOneProcessSpreadInAnother)
{
    // Someone who knew one run's secrets could find keys that all land on
    // one home; another run, with its own secrets, spreads them as it spreads
    // any keys. Long keys alike.
    const KeyHash known(0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x5555aaaa3333ccccULL);
    const KeyHash other = KeyHash::forProcess();
    const std::uint64_t slots = 1024;
    std::vector<std::uint64_t> codes;
    std::vector<std::string> texts;
    for (std::uint64_t code = 0; codes.size() < 500; ++code)
        if ((known(code) & (slots - 1)) == 0)
            codes.push_back(code);
    for (std::uint64_t i = 0; texts.size() < 500; ++i) {
        const std::string text = std::string(25, '7') + std::to_string(i);
        if ((known(text) & (slots - 1)) == 0)
            texts.push_back(text);
    }
    ASSERT_EQ(crowdedHome(known, codes, slots), codes.size());
    ASSERT_EQ(crowdedHome(known, texts, slots), texts.size());
    // About half a key a home on average; a few at most.
    EXPECT_LE(crowdedHome(other, codes, slots), 8u);
    EXPECT_LE(crowdedHome(other, texts, slots), 8u);
    // Keyed by all three secrets: a change to any one moves the keys.
    const KeyHash changed[] = {{0x9e3779b97f4a7c15ULL, 0xfedcba9876543210ULL, 0x5555aaaa3333ccccULL},
                               {0x0123456789abcdefULL, 0xd1b54a32d192ed03ULL, 0x5555aaaa3333ccccULL},
                               {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x8cb92ba72f3d8dd7ULL}};
    for (const KeyHash &hash : changed) {
        EXPECT_LE(crowdedHome(hash, codes, slots), 8u);
        EXPECT_LE(crowdedHome(hash, texts, slots), 8u);
    }
}

TEST(KeySet, ManyLinesOfFewKeysTakeTheMemoryOfFewKeys)
{
    const std::optional<std::size_t> before = mappedHeapBytes();
    if (!before)
        GTEST_SKIP() << "this C library does not say what it maps";
    // Blank lines and a handful of keys, interleaved as a real list would
    // have them; a table and a buffer sized by lines would take tens of MB,
    // where one block of gathered codes takes 2 MB.
    KeySet set;
    {
        KeySet::Inserter inserter(set);
        for (int i = 0; i < 3000000; ++i)
            inserter.add(i % 3 == 0 ? std::string() : i % 3 == 1 ? "a?id=1" : "b?id=" + std::to_string(i % 50));
        EXPECT_LT(*mappedHeapBytes(), *before + (4u << 20));
        inserter.finish();
    }
    EXPECT_LT(*mappedHeapBytes(), *before + (4u << 20));
    EXPECT_EQ(set.size(), 51u); // the empty key, 1, and 0 to 49 (1 among them)
    EXPECT_EQ(lookUp(set, {"", "x?id=1", "x?id=49", "x?id=50"}), (std::vector<bool>{true, true, true, false}));
}

} // namespace
