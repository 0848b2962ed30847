// The reader's descriptors and failures, made with Linux's own calls: a closed
// standard input, a descriptor that starts inside its file, a file cut short
// or grown while it is read, a /sys file, reads that fail, rights that an
// ordinary user lacks.
#include "textfiles/filereader.h"

#include "support/child.h"
#include "support/tempdir.h"
#include "reference/whole_import.h"
#include "textfiles/errors.h"
#include "textfiles/fd.h"

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(Fd, OwnsDescriptorZeroLikeAnyOther)
{
    // With standard input closed, the next file opened is descriptor 0; it
    // must be read, written and closed as any other.
    const int savedStdin = ::dup(0);
    ASSERT_GE(savedStdin, 0);
    ::close(0);
    int heldWhileOpen = -1;
    {
        Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(fd.get(), 0);
        EXPECT_TRUE(fd.valid());
        heldWhileOpen = ::fcntl(0, F_GETFD);
    }
    const int heldAfter = ::fcntl(0, F_GETFD);
    Fd closedNow(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int closeResult = closedNow.close();
    ::dup2(savedStdin, 0);
    ::close(savedStdin);
    EXPECT_NE(heldWhileOpen, -1);
    EXPECT_EQ(heldAfter, -1) << "the owner's end leaves descriptor 0 open";
    EXPECT_EQ(closeResult, 0);
    EXPECT_FALSE(closedNow.valid());
    EXPECT_EQ(closedNow.close(), EBADF);
}

TEST(FileReader, ReadsFromADescriptor)
{
    TempDir dir;
    writeBytes(dir.path("f.txt"), "skip\nx\r\ny");
    const int fd = ::open(dir.path("f.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5); // starts where the descriptor stands
    std::vector<std::string> lines;
    {
        FileReader reader(fd, "standard input");
        forEachLine(reader, [&](std::string_view line) { lines.emplace_back(line); }, 2);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(::close(fd), 0); // still open: the reader does not own it
}

TEST(FileReader, FailuresNameTheFullPathAndTheCause)
{
    TempDir dir;
    ::mkdir(dir.path("folder").c_str(), 0755);
    writeBytes(dir.path("secret.txt"), "x");
    ::chmod(dir.path("secret.txt").c_str(), 0);

    EXPECT_EQ(outcomeOf([&] { loadTextFile(dir.path("missing.txt")); }),
              "EFOpenError: Cannot open file \"" + dir.path("missing.txt") + "\". No such file or directory");
    EXPECT_EQ(outcomeOf([&] { loadTextFile(dir.path("folder")); }),
              "EFOpenError: Cannot open file \"" + dir.path("folder") + "\". Is a directory");
    EXPECT_EQ(asOrdinaryUser([&] { return outcomeOf([&] { loadTextFile(dir.path("secret.txt")); }); }),
              "EFOpenError: Cannot open file \"" + dir.path("secret.txt") + "\". Permission denied");

    // A relative name is reported with the folder it was taken from.
    const std::string relative = runInChild([&] { return ::chdir(dir.path().c_str()) == 0; },
                                            [] { return outcomeOf([] { FileReader reader("gone.txt"); }); });
    EXPECT_EQ(relative, "EFOpenError: Cannot open file \"" + dir.path("gone.txt") + "\". No such file or directory");
}

TEST(FileReader, ReadsToTheEndTheFileReallyHas)
{
    // Its size when it was opened is no promise: the reads go on until one
    // finds the end, wherever that now is.
    const struct {
        const char *bytes;
        off_t sizeOnceOpen; // what the file is cut or grown to after it was opened
        std::size_t secondRead;
    } cases[] = {
        {"a?id=1\r\nb?id=2\r\n", 6, 2},
        {"a?id=1", 5, 1}, // losing only the last byte
        {"a?id=1", 4, 0}, // cut where the first read ends
        {"ab", 5, 1},     // grown: read to its new end
    };
    TempDir dir;
    const std::string name = dir.path("f.txt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        writeBytes(name, c.bytes);
        FileReader reader(name);
        ASSERT_EQ(::truncate(name.c_str(), c.sizeOnceOpen), 0);
        char block[4];
        EXPECT_EQ(reader.read(block, sizeof block), 4u);
        EXPECT_EQ(reader.read(block, sizeof block), c.secondRead);
        EXPECT_EQ(outcomeOf([&] { EXPECT_EQ(reader.read(block, sizeof block), 0u); }), "");
        EXPECT_EQ(reader.bytesRead(), 4u + c.secondRead);
    }

    // The same through a descriptor, as standard input is read, from its start.
    writeBytes(name, "a?id=1\r\n");
    const int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        FileReader reader(fd, "standard input");
        ASSERT_EQ(::truncate(name.c_str(), 4), 0);
        std::string bytes;
        EXPECT_EQ(outcomeOf([&] { forEachLine(reader, [&](std::string_view line) { bytes += line; }, 8); }), "");
        EXPECT_EQ(bytes, "a?id");
    }
    ::close(fd);

    // A /sys file says it holds a page and holds a few bytes.
    const std::string sys = "/sys/devices/system/cpu/online";
    std::ifstream direct(sys);
    if (!direct)
        GTEST_SKIP() << sys << " cannot be read here";
    std::string expected;
    std::getline(direct, expected);
    std::vector<std::string> lines;
    const std::string outcome =
        outcomeOf([&] { FileReader reader(sys); forEachLine(reader, [&](std::string_view l) { lines.emplace_back(l); }); });
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(lines, std::vector<std::string>{expected});
}

TEST(FileReader, AFailedReadGivesItsOwnCause)
{
    // Reading memory that is not mapped, and a descriptor open only for
    // writing: both open and describe as files, and only the read fails.
    EXPECT_EQ(outcomeOf([] { loadTextFile("/proc/self/mem"); }),
              "EFOpenError: Cannot open file \"/proc/self/mem\". Input/output error");
    TempDir dir;
    writeBytes(dir.path("f.txt"), "a?id=1\r\n");
    const int fd = ::open(dir.path("f.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(outcomeOf([&] {
                  FileReader reader(fd, "standard input");
                  forEachLine(reader, [](std::string_view) {});
              }),
              "EFOpenError: Cannot open file \"standard input\". Bad file descriptor");
    ::close(fd);
}

} // namespace
