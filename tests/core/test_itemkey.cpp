#include "core/itemkey.h"

#include "reference/gbk_item_key.h"

#include <gtest/gtest.h>

#include <random>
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

namespace {

// GBK: "\xb5" + "i" is one character (a trail byte can be "i" or "d"), so it
// starts no "id="; the same bytes in UTF-8 do.
TEST(ItemKeyInGbk, TrailBytesAreNeverLetters)
{
    struct Case {
        std::string line;
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"\xb5id=5", "", "5"},                         // the trail byte is the "i"
        {"\xb5\xb5id=5", "5", "5"},                    // a whole character, then "id="
        {"\xb5\xb5\xb5id=5", "", "5"},                 // three lead-range bytes: the third takes "i"
        {"a\xb1\xa6\xb1\xb4id=42", "42", "42"},       // GBK text before the key
        {"\xb1i\xb1\xb4?id=42&\xb1id=7", "42", "427"}, // the second "i" belongs to \xb1
        {"\xb5" "5id=6", "6", "6"},                    // an invalid pair: "5" is no trail byte
        {"\xb5\x7fid=6", "6", "6"},                    // 0x7f neither
        {"\xff" "id=6", "6", "6"},                     // 0xff is no lead byte
        {"\x80id=6", "6", "6"},                        // nor 0x80
        {"id=\xb5" "1", "", ""},                        // no digit after "="
        {"id=1\xb5id=2", "1", "12"},
        {std::string("\xb5\0id=5", 6), "", ""},         // the NUL ends the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line));
        EXPECT_EQ(gbkreference::itemKey(c.line), c.gbk);
        EXPECT_EQ(ExtractMatches(c.line, kItemKeyPattern, kItemKeyTemplate, codepage::kGbk), c.gbk);
        EXPECT_EQ(ExtractMatches(c.line, kItemKeyPattern, kItemKeyTemplate), c.utf8);
    }
}

// Random lines of the bytes that matter, held against the reference that cuts
// the line into characters first.
TEST(ItemKeyInGbk, AgreesWithDecodingFirst)
{
    const char alphabet[] = {'i', 'd', '=', '1', '2', 'x', '\x81', '\xb5', '\xfe', '\x40', '\x7f', '\x80', '\xff', ' '};
    std::mt19937 rng(20);
    for (int n = 0; n < 20000; ++n) {
        std::string line(rng() % 16, ' ');
        for (char &c : line)
            c = alphabet[rng() % sizeof alphabet];
        ASSERT_EQ(ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate, codepage::kGbk), gbkreference::itemKey(line))
            << ::testing::PrintToString(line);
    }
}

// The other double-byte code pages the panes show as characters: the key is
// found among characters there too, where a second byte can be "i", "d", or
// in Johab even "=" and the digits. A Big5 "可" is A5 69: "可d=7" has no key.
TEST(ItemKeyInDoubleBytePages, FollowsEachPagesCharacters)
{
    using gbkreference::ByteRanges;
    const struct {
        unsigned page;
        ByteRanges ranges;
        std::vector<std::pair<std::string, std::string>> lines; // line, key
    } pages[] = {
        {932, {{{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x40, 0x7E}, {0x80, 0xFC}}},
         {{"\x83id=5", ""}, {"\xA0id=5", "5"}, {"\xFDid=5", "5"}, {"\x83\x83id=5", "5"}}},
        {949, {{{0x81, 0xFE}}, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}},
         {{"\xB0id=3", ""}, {"\xB0\x40id=3", "3"}, {"a?id=3&\xB0id=4", "3"}}},
        {950, {{{0x81, 0xFE}}, {{0x40, 0x7E}, {0xA1, 0xFE}}},
         {{"\xA5\x69" "d=7", ""}, {"\xA5id=7", ""}, {"\x81\x81id=7", ""}, {"\xA5\xA5id=7", "7"}}},
        {1361, {{{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}, {{0x31, 0x7E}, {0x81, 0xFE}}},
         {{"\x84id=5", ""}, {"id\x84=5", ""}, {"id=5\x84" "6", "5"}, {"\xD4id=5", "5"}}},
    };
    const char alphabet[] = {'i', 'd', '=', '1', '2', 'x', '\x81', '\x84', '\xA0', '\xA5', '\xD4', '\xFE', '\x40', '\x7f', '\x80', ' '};
    std::mt19937 rng(21);
    for (const auto &p : pages) {
        const CodePage page{p.page};
        ASSERT_TRUE(page.isDoubleByte());
        for (const auto &[line, key] : p.lines) {
            EXPECT_EQ(gbkreference::itemKey(line, p.ranges), key) << p.page << " " << ::testing::PrintToString(line);
            EXPECT_EQ(ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate, page), key)
                << p.page << " " << ::testing::PrintToString(line);
        }
        for (int n = 0; n < 20000; ++n) {
            std::string line(rng() % 16, ' ');
            for (char &c : line)
                c = alphabet[rng() % sizeof alphabet];
            ASSERT_EQ(ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate, page), gbkreference::itemKey(line, p.ranges))
                << p.page << " " << ::testing::PrintToString(line);
        }
    }
}

} // namespace
