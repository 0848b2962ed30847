#include "core/itemkey.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct KeyCase {
    std::string line;
    std::string key;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << ::testing::PrintToString(c.line);
}

class ItemKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ItemKeyTable, KeyOfLine)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(ExtractMatches(c.line, "id=(\\d+)", "$1"), c.key) << "line: " << c.line;
}

const std::string thirtyDigits = std::string(29, '0') + "1";

INSTANTIATE_TEST_SUITE_P(
    Lines, ItemKeyTable,
    ::testing::Values(
        KeyCase{"", ""},
        KeyCase{"item.htm?id=123", "123"},
        KeyCase{"item.htm?ID=123", ""},
        KeyCase{"item.htm?Id=5&id=6", "6"},
        KeyCase{"item.htm?iD=5", ""},
        KeyCase{"item.htm?id=abc", ""},
        KeyCase{"item.htm?id= 7", ""},
        KeyCase{"item.htm?id=012", "012"},
        KeyCase{"item.htm?id=12", "12"},
        KeyCase{"item.htm?id=123abc456", "123"},
        KeyCase{"a?id=5&sku=7&id=8", "58"},
        KeyCase{"a?uid=7&id=8", "78"},
        KeyCase{"a?id=id=5", "5"},
        KeyCase{"a?iid=3", "3"},
        KeyCase{"a?id=5id=6", "56"},
        KeyCase{"a?id=1&id=2", "12"},
        KeyCase{"a?id=\xef\xbc\x91\xef\xbc\x92", ""},           // full-width digits
        KeyCase{"a?id=\xd9\xa1", ""},                           // Arabic-Indic one
        KeyCase{"a?\xef\xbd\x89\xef\xbd\x84=5", ""},            // full-width i and d
        KeyCase{"a?id=" + thirtyDigits, thirtyDigits},
        KeyCase{"id=7", "7"},                                   // at the very start
        KeyCase{"x?id=", ""},                                   // "id=" at the very end
        KeyCase{"a?i\r\nd=5", ""},                              // nothing stands in between
        // The scan stops at the first NUL byte.
        KeyCase{std::string("a?id=1\0id=2", 11), "1"},
        KeyCase{std::string("a?id=\0" "5", 7), ""},
        KeyCase{std::string("\0?id=5", 6), ""},
        // Bytes that are not valid UTF-8 never turn into ASCII, and ASCII next to
        // them keeps its meaning.
        KeyCase{"\xff" "id=9", "9"},
        KeyCase{"a?\xe4id=4", "4"},
        KeyCase{"a?id=4\x80" "5", "4"},
        KeyCase{"\xe5\xae\x9d\xe8\xb4\x9d?id=42&\xe5\x90\x8d=x", "42"}));

TEST(ExtractMatches, RejectsOtherPatterns)
{
    EXPECT_THROW(ExtractMatches("id=1", "x=(\\d+)", "$1"), std::invalid_argument);
    EXPECT_THROW(ExtractMatches("id=1", "id=(\\d+)", "$0"), std::invalid_argument);
}

TEST(ForEachKeyRun, RunsAreViewsIntoTheLine)
{
    const std::string line = "p?id=12&q=3&id=045";
    std::vector<std::string_view> runs;
    forEachKeyRun(line, [&](std::string_view r) { runs.push_back(r); });
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], "12");
    EXPECT_EQ(runs[1], "045");
    EXPECT_EQ(runs[1].data(), line.data() + 15);
}

} // namespace
