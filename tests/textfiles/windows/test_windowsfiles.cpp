// What the Windows side of the file layer must get right, each a fault seen
// when the Linux code first ran there: binary reading, replacing an existing
// file, folders below a drive root, both separators, UTF-8 names that Windows
// holds as UTF-16, and the system's own wording of a cause.
#include "platform/console.h"
#include "platform/files.h"
#include "support/filebytes.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"
#include "textfiles/filereader.h"
#include "textfiles/safewriter.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Bytes into and out of a file through the layer under test, so that names
// outside the ANSI code page work as they do for the program.
void put(const std::string &name, const std::string &bytes)
{
    writeFileSafely(name, bytes);
}


TEST(WindowsFiles, NamesFollowTheWindowsRules)
{
    const struct {
        const char *name;
        const char *folder;
    } cases[] = {
        {"C:\\x\\y.txt", "C:\\x\\"},
        {"C:/x/y.txt", "C:/x/"},
        {"C:y.txt", "C:"},
        {"\\\\server\\share\\y.txt", "\\\\server\\share\\"},
        {"y.txt", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(folderPart(c.name), c.folder) << c.name;
    EXPECT_EQ(absolutePath("C:\\a\\b"), "C:\\a\\b");
    EXPECT_EQ(absolutePath("\\\\server\\share\\b"), "\\\\server\\share\\b");
    const std::string relative = absolutePath("x.txt");
    EXPECT_EQ(relative.substr(1, 2), ":\\") << relative;
    EXPECT_EQ(relative.substr(relative.size() - 6), "\\x.txt");
}

TEST(WindowsFiles, BytesComeBackUnchanged)
{
    TempDir dir;
    // CR LF, a lone LF, Ctrl-Z and a zero byte: text mode would change each.
    const std::string bytes = std::string("a?id=1\r\nb\n\x1a" "c\r", 12) + std::string(1, '\0') + "d";
    const std::string name = dir.path("bytes.txt");
    put(name, bytes);
    EXPECT_EQ(readThroughReader(name), bytes);
    FileReader reader(name);
    EXPECT_EQ(reader.expectedSize(), bytes.size());
}

// Sizes past 4 GiB: a 32-bit size would read negative or wrap. The file is sparse on
// any file system that can, so it costs no disk.
TEST(WindowsFiles, SizesAreSixtyFourBits)
{
    TempDir dir;
    const std::string name = dir.path("big.txt");
    put(name, "");
    const std::uint64_t size = 4600000000ULL; // past 32 bits with or without a sign
    const HANDLE file = CreateFileW(std::filesystem::u8path(name).wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool grown = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    ASSERT_TRUE(grown);
    FileReader reader(name);
    EXPECT_EQ(reader.expectedSize(), size);
}

TEST(WindowsFiles, ReplacesAnExistingFileAndMakesFoldersBelowTheDrive)
{
    TempDir dir;
    const std::string name = dir.path("out.txt");
    put(name, "old");
    put(name, "new");
    EXPECT_EQ(readThroughReader(name), "new");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"out.txt"}));

    // Both separators, a drive root that cannot be made, and levels that can.
    const std::string deep = dir.path() + "\\a/b\\c\\";
    ASSERT_EQ(deep.substr(1, 2), ":\\");
    EXPECT_TRUE(createFolders(deep));
    EXPECT_TRUE(createFolders(deep.substr(0, 3)));
    put(deep + "x.txt", "x");
    EXPECT_EQ(readThroughReader(deep + "x.txt"), "x");
}

// Another program holds the old file open without letting it be deleted, as an
// editor may: the replace fails after everything was written, and the old file
// stays whole with nothing left beside it.
TEST(WindowsFiles, AFailedReplaceKeepsTheOldFile)
{
    TempDir dir;
    const std::string name = dir.path("held.txt");
    put(name, "old");
    const HANDLE held = CreateFileW(std::filesystem::u8path(name).wstring().c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(put(name, "new"), EFCreateError);
    CloseHandle(held);
    EXPECT_EQ(readThroughReader(name), "old");
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"held.txt"}));
}

TEST(WindowsFiles, ChineseNamesWork)
{
    TempDir dir;
    const std::string name = dir.path("宝贝地址\\今天.txt");
    ASSERT_TRUE(createFolders(folderPart(name)));
    put(name, "a?id=1\r\n");
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(readThroughReader(name), "a?id=1\r\n");
    // The name Windows holds is the same text, not the ANSI code page's guess.
    const std::wstring wide = std::filesystem::path(dir.path()).wstring() + L"\\\u5b9d\u8d1d\u5730\u5740\\\u4eca\u5929.txt";
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsFiles, FailuresNameThePathAndTheSystemsCause)
{
    TempDir dir;
    const std::string missing = dir.path("missing.txt");
    try {
        FileReader reader(missing);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError &e) {
        const std::string expected = "Cannot open file \"" + missing + "\". " + systemCause(ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(e.what(), expected);
    }
    const std::string cause = systemCause(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(cause.empty());
    EXPECT_NE(cause.back(), '.');
    EXPECT_EQ(cause.find("Error "), std::string::npos) << "FormatMessage gave no text: " << cause;
    // A folder where the file should be: refused before anything is written.
    EXPECT_THROW(writeFileSafely(dir.path(), "x"), EFCreateError);
}

} // namespace
