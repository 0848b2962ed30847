// Whatever a download produced, through the real import into a window pane and
// the real export out of it: every file comes in by the reading rules and goes
// out again byte for byte.
#include "reference/line_at.h"
#include "support/scriptedservices.h"
#include "support/tempdir.h"
#include "textfiles/filereader.h"
#include "window/importexport.h"
#include "window/listpane.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// The reading rules written out plainly, as a yardstick: the text ends at the
// first zero byte; a line runs up to the next CR or LF, then one CR and after
// it one LF are passed over.
Lines readingRuleLines(std::string_view bytes)
{
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    Lines lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(text.substr(i, end - i));
        i = end;
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
    return lines;
}

// Each line followed by CR LF: what an empty pane holds after importing a file
// with these lines, and what its export writes.
std::string withCrLf(const Lines &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// Equality of long byte strings, reported by the first difference rather than
// by printing megabytes.
testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    auto around = [at](const std::string &s) {
        return testing::PrintToString(s.substr(at, 16));
    };
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at << ": " << around(actual)
                                       << " instead of " << around(expected);
}

class HostileFiles : public ::testing::Test {
protected:
    // Imports a file holding `bytes` into the emptied pane, exports the pane
    // unchanged and returns the bytes of the exported file.
    std::string importThenExport(const std::string &bytes)
    {
        pane.clear();
        services.boxes.clear();
        const std::string in = dir.path("in.txt");
        const std::string out = dir.path("out.txt");
        writeBytes(in, bytes);
        std::remove(out.c_str()); // no overwrite question
        importNamedFile(pane, qs(in), services);
        services.dialogAnswers = {qs(out)};
        ExportTextFile(pane, services);
        EXPECT_EQ(services.boxes.size(), 1u);
        if (!services.boxes.empty()) {
            EXPECT_EQ(services.boxes.back().text, QStringLiteral("导出成功！"));
        }
        EXPECT_TRUE(services.errors.empty());
        return readBytes(out);
    }

    TempDir dir;
    ScriptedServices services;
    ListPane pane;
};

TEST_F(HostileFiles, EachKindOfFileGivesExactlyItsLines)
{
    const std::string invalidUtf8 = "\x80\xbf lone continuations\r\n"
                              "\xc0\xaf\xe0\x80\xaf overlong\n"
                              "\xed\xa0\x80\xed\xbf\xbf surrogates\r"
                              "\xf5\xf8\xfc\xfe\xff never valid\r\n"
                              "cut short \xe4\xb8\r\n"
                              "\xe4\xb8\xad\xf0\x9f"; // ends inside a character
    std::mt19937 rng(20240607);
    std::string binary(1 << 20, '\0');
    for (char &c : binary)
        c = static_cast<char>(rng());
    ASSERT_NE(binary.find('\0'), std::string::npos); // it ends the text early

    const struct {
        const char *what;
        std::string bytes;
        std::string pane;
        std::size_t lines;
    } cases[] = {
        // No lines: the append of the empty text leaves one empty line.
        {"0 bytes", "", "\r\n", 1},
        {"first byte zero", bytesOf("\0a?id=1\r\nb?id=2\r\n"), "\r\n", 1},
        {"only CRs", std::string(1000, '\r'), withCrLf(Lines(1000, "")), 1000},
        // "宝贝地址?id=12" in UTF-16 with its byte-order mark: the text ends at
        // the first zero byte, the one after "?" (or in front of it).
        {"UTF-16LE with BOM", bytesOf("\xff\xfe\x9d\x5b\x1d\x8d\x30\x57\x40\x57?\0i\0d\0=\0" "1\0" "2\0\r\0\n\0"),
         "\xff\xfe\x9d\x5b\x1d\x8d\x30\x57\x40\x57?\r\n", 1},
        {"UTF-16BE with BOM", bytesOf("\xfe\xff\x5b\x9d\x8d\x1d\x57\x30\x57\x40\0?\0i\0d\0=\0" "1\0" "2\0\r\0\n"),
         "\xfe\xff\x5b\x9d\x8d\x1d\x57\x30\x57\x40\r\n", 1},
        // "宝贝地址" and "新的" in GBK; a trail byte may be "\" or "@".
        {"GBK", "\xb1\xa6\xb1\xb4\xb5\xd8\xd6\xb7?id=7\r\n\xd0\xc2\xb5\xc4\x81\x5c\x81\x40\n",
         "\xb1\xa6\xb1\xb4\xb5\xd8\xd6\xb7?id=7\r\n\xd0\xc2\xb5\xc4\x81\x5c\x81\x40\r\n", 2},
        {"invalid UTF-8", invalidUtf8,
         "\x80\xbf lone continuations\r\n\xc0\xaf\xe0\x80\xaf overlong\r\n\xed\xa0\x80\xed\xbf\xbf surrogates\r\n"
         "\xf5\xf8\xfc\xfe\xff never valid\r\ncut short \xe4\xb8\r\n\xe4\xb8\xad\xf0\x9f\r\n",
         6},
        {"random binary", binary, withCrLf(readingRuleLines(binary)), readingRuleLines(binary).size()},
    };
    for (const auto &c : cases) {
        const std::string exported = importThenExport(c.bytes);
        EXPECT_TRUE(sameBytes(pane.wholeText(), c.pane)) << c.what;
        EXPECT_EQ(pane.lineCount(), c.lines) << c.what;
        EXPECT_TRUE(sameBytes(exported, c.pane)) << c.what;
    }
}

TEST_F(HostileFiles, OneLineOf50MegabytesStaysWhole)
{
    std::string line(50 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < line.size(); i += 4099)
        line[i] = static_cast<char>(0x80 + i % 64); // no break, no zero; not UTF-8
    const std::string exported = importThenExport(line);
    EXPECT_EQ(pane.lineCount(), 1u);
    EXPECT_TRUE(sameBytes(exported, line + "\r\n"));
}

TEST_F(HostileFiles, TwoMillionEmptyLines)
{
    std::string bytes;
    bytes.reserve(4'000'000);
    for (int i = 0; i < 2'000'000; ++i)
        bytes += "\r\n";
    const std::string exported = importThenExport(bytes);
    EXPECT_EQ(pane.lineCount(), 2'000'000u);
    EXPECT_EQ(lineAt(pane, 1'999'999), "");
    EXPECT_TRUE(sameBytes(exported, bytes));
}

// Random bytes other than zero; CR and LF are frequent, so that every
// combination of line breaks turns up.
std::string randomText(std::mt19937 &rng, std::size_t size)
{
    std::string bytes(size, ' ');
    for (char &c : bytes) {
        const unsigned r = rng();
        c = r % 4 == 0 ? '\r' : r % 4 == 1 ? '\n' : static_cast<char>(1 + (r >> 8) % 255);
    }
    return bytes;
}

TEST_F(HostileFiles, ImportThenExportGivesTheFilesLinesEachWithCrLf)
{
    std::mt19937 rng(7);
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i)
        files.push_back(randomText(rng, 1 + rng() % 64));
    // Long files, with a line break split or not across two read blocks.
    for (const char *atBlockEnd : {"\r\n", "\r\r", "\n\r", "xy"}) {
        std::string bytes = randomText(rng, kReadBlockBytes * 3 + rng() % 1000);
        bytes.replace(kReadBlockBytes - 1, 2, atBlockEnd);
        files.push_back(std::move(bytes));
    }
    files.push_back(std::string(kReadBlockBytes * 2, '\xff') + "\r"); // a line longer than a block

    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string expected = withCrLf(readingRuleLines(files[i]));
        const std::string exported = importThenExport(files[i]);
        ASSERT_TRUE(sameBytes(exported, expected)) << "file " << i << ": " << testing::PrintToString(files[i].substr(0, 64));
    }
}

} // namespace
