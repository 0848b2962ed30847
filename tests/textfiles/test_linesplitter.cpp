#include "textfiles/linesplitter.h"

#include "reference/joined_text.h"
#include "reference/line_rules.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
    std::string bytes;
    Lines lines;
};

const SplitCase kCases[] = {
    {"", {}},
    {bytesOf("\0abc"), {}},
    {"a", {"a"}},
    {"a\r\n", {"a"}},
    {"\r\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"a\r\nb", {"a", "b"}},
    {"a\nb\rc", {"a", "b", "c"}},
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\n\r\n", {"a", ""}},
    {"a\n\n", {"a", ""}},
    {"a\r\rb\r", {"a", "", "b"}},
    {" \ta b \t\r\n", {" \ta b \t"}},
    {"\xEF\xBB\xBFid=1\r\n", {"\xEF\xBB\xBFid=1"}},                   // a BOM is text
    {"\xC3\x28\xFF\xFE\xE5\xAE\r\n\xB1\xA6\xB1\xB4", {"\xC3\x28\xFF\xFE\xE5\xAE", "\xB1\xA6\xB1\xB4"}}, // invalid UTF-8, GBK
    {bytesOf("\xFF\xFE" "a\0\r\0\n\0"), {"\xFF\xFE" "a"}},              // UTF-16 ends at its first zero
    {bytesOf("a\r\nb\0c\r\nd"), {"a", "b"}},
    {bytesOf("a\r\0\nb"), {"a"}},
};

Lines splitWhole(const std::string &bytes)
{
    Lines lines;
    LineSplitter splitter;
    auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed(bytes, sink);
    splitter.finish(sink);
    return lines;
}

TEST(LineSplitter, SplitsByTheReadingRules)
{
    for (const SplitCase &c : kCases) {
        EXPECT_EQ(splitWhole(c.bytes), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(joinLines(c.bytes), joinedLines(c.lines)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(referenceLines(c.bytes), c.lines) << testing::PrintToString(c.bytes); // the reference itself
    }
}

// Every way of cutting the bytes into two blocks, and byte by byte, must give
// what the whole text gives: in particular a CR that ends one block and an LF
// that starts the next are one line break.
TEST(LineSplitter, BlockBoundariesChangeNothing)
{
    for (const SplitCase &c : kCases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            Lines lines;
            LineSplitter splitter;
            auto sink = [&](std::string_view line) { lines.emplace_back(line); };
            splitter.feed(std::string_view(c.bytes).substr(0, cut), sink);
            splitter.feed(std::string_view(c.bytes).substr(cut), sink);
            splitter.finish(sink);
            EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << " cut at " << cut;
        }
        Lines lines;
        LineSplitter splitter;
        auto sink = [&](std::string_view line) { lines.emplace_back(line); };
        for (char b : c.bytes)
            splitter.feed(std::string_view(&b, 1), sink);
        splitter.finish(sink);
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << " byte by byte";
    }
}

TEST(LineSplitter, StopsForGoodAtTheFirstZeroByte)
{
    Lines lines;
    LineSplitter splitter;
    auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed(std::string("ab\0", 3), sink);
    EXPECT_TRUE(splitter.ended());
    splitter.feed("cd\r\nef\r\n", sink);
    splitter.finish(sink);
    EXPECT_EQ(lines, Lines{"ab"});

    // finish ends the text as a zero byte does.
    LineSplitter finished;
    finished.feed("gh", sink);
    finished.finish(sink);
    EXPECT_TRUE(finished.ended());
    finished.feed("ij\r\n", sink);
    finished.finish(sink);
    EXPECT_EQ(lines, (Lines{"ab", "gh"}));
}

} // namespace
