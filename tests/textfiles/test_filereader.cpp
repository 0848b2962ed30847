#include "textfiles/filereader.h"

#include "support/tempdir.h"
#include "reference/whole_import.h"

#include <gtest/gtest.h>

// The reading rules, on every system; what needs Linux's own calls is in
// posix/test_filereader_posix.cpp.

namespace {

// Every byte of `name`, read the way the import and newaddr read.
std::string bytesRead(const std::string &name)
{
    FileReader reader(name);
    std::string bytes;
    char block[7]; // small, so that reads end inside lines
    while (const std::size_t n = reader.read(block, sizeof block))
        bytes.append(block, n);
    return bytes;
}

TEST(FileReader, LoadGivesTheJoinedLinesAndReadsGiveTheBytes)
{
    TempDir dir;
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"\r\n", ""},
        {bytesOf("\0a\r\n"), ""},
        {"a\nb\rc\r\n", "a\r\nb\r\nc"},
        {"a\r\r\nb\n\rc", "a\r\n\r\nb\r\n\r\nc"},
        {"\xFF\xFE\xC3\x28\r\n\xB1\xA6", "\xFF\xFE\xC3\x28\r\n\xB1\xA6"},
        {bytesOf("\xFF\xFEh\0i\0\r\0\n\0"), "\xFF\xFEh"},
        {bytesOf("x?id=1\r\ny?id=2\0z?id=3\r\n"), "x?id=1\r\ny?id=2"},
    };
    for (const auto &c : cases) {
        writeBytes(dir.path("f.txt"), c.bytes);
        EXPECT_EQ(loadTextFile(dir.path("f.txt")), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(bytesRead(dir.path("f.txt")), c.bytes);
    }
}

TEST(FileReader, LinesRunAcrossReadBlocks)
{
    // A CR as the last byte of one read block and its LF as the first of the
    // next; then a line longer than a block.
    TempDir dir;
    std::string bytes(kReadBlockBytes - 1, 'a');
    bytes += "\r\nb";
    bytes += std::string(kReadBlockBytes * 2, 'c');
    bytes += "\n";
    writeBytes(dir.path("f.txt"), bytes);
    const std::string expected = std::string(kReadBlockBytes - 1, 'a') + "\r\nb" + std::string(kReadBlockBytes * 2, 'c');
    EXPECT_EQ(loadTextFile(dir.path("f.txt")), expected);
    EXPECT_EQ(bytesRead(dir.path("f.txt")), bytes);
}

// Small slices and read blocks put their edges everywhere: inside a CR LF,
// just after a lone CR, on the zero byte that ends the text. Whatever the
// sizes, the slices make up the loaded text with its one extra CR LF.
TEST(TextSlices, MakeUpTheLoadedTextWithOneBreakPerLineAtAnySliceSize)
{
    TempDir dir;
    const struct {
        std::string bytes;
        bool anyLine; // a text without lines gives no slice: the append adds its break itself
    } files[] = {
        {"", false},
        {"\r\n", true},
        {bytesOf("\0a\r\n"), false},
        {"a\r\nb\rc\r\r\nd\n\re\r", true},
        {bytesOf("x?id=1\r\ny?id=22\r\0z?id=3\r\n"), true},
        {"no break at the end", true},
    };
    for (const auto &[bytes, anyLine] : files) {
        writeBytes(dir.path("f.txt"), bytes);
        const std::string text = loadTextFile(dir.path("f.txt"));
        for (const bool after : {true, false}) {
            // Sizes of 0 count as 1.
            for (std::size_t block = 0; block <= 5; ++block) {
                for (const std::size_t slice : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
                    FileReader reader(dir.path("f.txt"));
                    TextSlices slices(reader, after, slice, block);
                    std::string joined;
                    while (slices.next())
                        joined += slices.slice();
                    const std::string expected = !anyLine ? "" : after ? text + "\r\n" : "\r\n" + text;
                    EXPECT_EQ(joined, expected)
                        << testing::PrintToString(bytes) << " block " << block << " slice " << slice;
                }
            }
        }
    }
}

} // namespace
