#include "core/linelist.h"

#include "reference/line_at.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

struct ListCase {
    const char *name;
    std::string initial;
    std::optional<std::string> appended; // appended once when set
    std::string text;                    // whole text afterwards
    std::vector<std::string> lines;      // every line afterwards
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class LineListRules : public ::testing::TestWithParam<ListCase> {};

TEST_P(LineListRules, CountLinesAndWholeText)
{
    const ListCase &c = GetParam();
    StringLineList list(c.initial);
    if (c.appended)
        list.append(*c.appended);

    EXPECT_EQ(list.wholeText(), c.text);
    ASSERT_EQ(list.lineCount(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(lineAt(list, i), c.lines[i]) << "line " << i;
    // Reading at or beyond the count gives the empty text.
    EXPECT_EQ(lineAt(list, c.lines.size()), "");
    EXPECT_EQ(lineAt(list, c.lines.size() + 7), "");
}

const std::string big(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, LineListRules,
    ::testing::Values(
        ListCase{"Empty", "", std::nullopt, "", {}},
        ListCase{"SingleCrLf", "\r\n", std::nullopt, "\r\n", {""}},
        ListCase{"TwoLinesNoFinalBreak", "x\r\ny", std::nullopt, "x\r\ny", {"x", "y"}},
        ListCase{"AppendAfterNoFinalBreak", "x\r\ny", "z", "x\r\ny\r\nz", {"x", "y", "z"}},
        ListCase{"AppendAfterFinalBreak", "x\r\n", "z", "x\r\nz\r\n", {"x", "z"}},
        ListCase{"EmptyLineBeforeFinalBreak", "x\r\n\r\n", std::nullopt, "x\r\n\r\n", {"x", ""}},
        ListCase{"AppendEmptyToEmpty", "", "", "\r\n", {""}},
        ListCase{"AppendEmptyAfterNoFinalBreak", "x", "", "x\r\n", {"x"}},
        ListCase{"AppendHoldingBreaks", "", "a\r\nb\r\nc", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        ListCase{"AppendEndingInBreak", "", "a\r\n", "a\r\n\r\n", {"a", ""}},
        // Only CR LF separates lines: a lone CR or LF stays inside its line.
        ListCase{"LoneCrAndLf", "a\rb\nc\n\r", std::nullopt, "a\rb\nc\n\r", {"a\rb\nc\n\r"}},
        ListCase{"CrCrLf", "a\r\r\nb", std::nullopt, "a\r\r\nb", {"a\r", "b"}},
        ListCase{"AppendAfterALoneLf", "x\r\ny\n", "z", "x\r\ny\n\r\nz", {"x", "y\n", "z"}},
        ListCase{"NulAndInvalidUtf8Kept", std::string("a\0\xff\xfe", 4), "\xc3", std::string("a\0\xff\xfe\r\n\xc3", 7),
                 {std::string("a\0\xff\xfe", 4), "\xc3"}},
        // Long lines are returned whole, never cut at 4096 bytes.
        ListCase{"LongLineWhole", big + "\r\nid=1", std::nullopt, big + "\r\nid=1", {big, "id=1"}}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

TEST(LineList, AppendsBuildLinesAndClearEmpties)
{
    StringLineList list;
    list.append("s1");
    list.append("s2");
    list.append("s3");
    EXPECT_EQ(list.wholeText(), "s1\r\ns2\r\ns3\r\n");
    EXPECT_EQ(list.lineCount(), 3u);
    EXPECT_EQ(lineAt(list, 1), "s2");

    list.clear();
    EXPECT_EQ(list.lineCount(), 0u);
    EXPECT_EQ(list.wholeText(), "");
    list.clear();
    EXPECT_EQ(list.lineCount(), 0u);
}

TEST(LineRules, ForEachLineWalksPiecesAndLineEnds)
{
    const std::string text = "ab\r\n\r\nc\rd\ne";
    std::vector<std::string> pieces;
    linerules::forEachLine(text, [&](std::string_view line) { pieces.emplace_back(line); });
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "", "c\rd\ne"}));
}

// Each line handed over with its CR LF on the side the append asks for, one
// piece per line, gives the bytes of one append of the lines joined; and
// rollback, even after finish has started, gives the list back.
TEST(PiecewiseAppend, GivesTheBytesOfOneAppendAndRollsBackToTheStart)
{
    using Lines = std::vector<std::string>;
    for (const std::string initial : {"", "x", "x\r\n", "x\r", "\r\n\r\n"}) {
        for (const Lines &lines : {Lines{}, Lines{""}, Lines{"a"}, Lines{"a", "", "b"}, Lines{"a", ""}}) {
            std::string joined;
            for (std::size_t i = 0; i < lines.size(); ++i)
                joined += (i ? "\r\n" : "") + lines[i];
            StringLineList expected(initial);
            expected.append(joined);

            StringLineList list(initial);
            PiecewiseAppend append(list);
            for (const std::string &line : lines)
                append.add(append.breakAfter() ? line + "\r\n" : "\r\n" + line);
            append.finish();
            const std::string what = testing::PrintToString(initial) + " + " + testing::PrintToString(lines);
            EXPECT_EQ(list.wholeText(), expected.wholeText()) << what;

            append.rollback();
            EXPECT_EQ(list.wholeText(), initial) << what;
        }
    }
}

// An append left open, as by an error between its pieces, gives the list back
// as it goes; a finished one stays.
TEST(PiecewiseAppend, LeftOpenItRollsBackAsItGoes)
{
    for (const bool finished : {false, true}) {
        StringLineList list("x");
        {
            PiecewiseAppend append(list);
            append.add("\r\na");
            if (finished)
                append.finish();
        }
        EXPECT_EQ(list.wholeText(), finished ? "x\r\na" : "x");
    }
}

} // namespace

namespace {

// A byte-string list that holds at most `limit` bytes, as a window's pane does.
class LimitedList : public StringLineList {
public:
    explicit LimitedList(std::size_t limit) : m_limit(limit) {}
    std::size_t maxBytes() const override { return m_limit; }

private:
    std::size_t m_limit;
};

} // namespace

TEST(LineList, NothingGoesPastTheLimitAndARefusalChangesNothing)
{
    LimitedList list(10);
    list.append("abcdef"); // 8 bytes with its break
    EXPECT_THROW(list.append("a"), ListFull);
    EXPECT_EQ(list.wholeText(), "abcdef\r\n");
    list.append(""); // exactly full
    EXPECT_EQ(list.wholeText(), "abcdef\r\n\r\n");
    EXPECT_THROW(list.append(""), ListFull);
    EXPECT_THROW(list.checkRoom(1), ListFull);
    EXPECT_THROW(list.checkRoom(std::numeric_limits<std::size_t>::max()), ListFull);

    // Appended in pieces: the piece that would pass it is refused, and the
    // append rolls back whole, whichever piece it was.
    LimitedList pieces(10);
    pieces.append("ab");
    {
        PiecewiseAppend append(pieces);
        append.add("cd\r\n");
        EXPECT_THROW(append.add("ef\r\n"), ListFull);
    }
    EXPECT_EQ(pieces.wholeText(), "ab\r\n");
    LimitedList full(2);
    full.append("");
    PiecewiseAppend nothing(full);
    EXPECT_THROW(nothing.finish(), ListFull); // its one break has no room
    nothing.rollback();
    EXPECT_EQ(full.wholeText(), "\r\n");

    try {
        list.append("x");
    } catch (const ListFull &e) {
        EXPECT_STREQ(e.what(), "窗格放不下这些文字：一个窗格最多容纳 10 个字节。这次没有加入任何文字，窗格保持原样");
    }
}
