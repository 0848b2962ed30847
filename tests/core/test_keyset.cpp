#include "core/keyset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        set.insertKeyOf(c.stored);
        EXPECT_EQ(set.containsKeyOf(c.probe), c.found) << c.stored << " vs " << c.probe;
    }

    // Around the packing limit and far beyond it.
    KeySet set;
    set.insertKeyOf("a?id=" + d19);
    set.insertKeyOf("a?id=" + d40);
    set.insertKeyOf("a?id=" + d20.substr(0, 10) + "&id=" + d20.substr(10));
    EXPECT_TRUE(set.containsKeyOf("x?id=" + d19));
    EXPECT_FALSE(set.containsKeyOf("x?id=0" + d19));
    EXPECT_TRUE(set.containsKeyOf("x?id=" + d40));
    EXPECT_FALSE(set.containsKeyOf("x?id=" + d40.substr(1)));
    EXPECT_TRUE(set.containsKeyOf("x?id=" + d20)); // joined runs equal one run
    EXPECT_FALSE(set.containsKeyOf("x?id=" + d20.substr(1)));
    set.insertKeyOf("a?id=9999999999999999999");                     // the largest packed key
    EXPECT_TRUE(set.containsKeyOf("x?id=99999999999999999&id=99"));
    EXPECT_FALSE(set.containsKeyOf("x?id=999999999999999999"));
    EXPECT_FALSE(set.containsKeyOf("x?id=10000000000000000000"));
}

TEST(KeySet, GrowsAndKeepsEveryKey)
{
    KeySet set;
    for (int i = 0; i < 100000; ++i)
        set.insertKeyOf("a?id=" + std::to_string(i * 2));
    EXPECT_EQ(set.size(), 100000u);
    for (int i = 0; i < 200000; ++i)
        ASSERT_EQ(set.containsKeyOf("b?id=" + std::to_string(i)), i % 2 == 0) << i;
    set.insertKeyOf("c?id=0"); // already there
    EXPECT_EQ(set.size(), 100000u);
}

} // namespace
