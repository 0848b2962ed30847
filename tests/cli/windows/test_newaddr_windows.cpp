// newaddr on Windows, in this process: the code page comes from the system,
// names are UTF-8 inside and UTF-16 at the system, messages written to a file
// are UTF-8 bytes. The program itself is held against the Linux build byte for
// byte by scripts/test-windows.
#include "cli/newaddr.h"

#include "cli/clirun.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "support/filebytes.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"
#include "textfiles/filereader.h"
#include "textfiles/safewriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <windows.h>

namespace {

// The scripts that run these tests set a Chinese and an English locale in turn.
TEST(NewaddrOnWindows, TheCodePageIsTheSystems)
{
    if (const char *expected = std::getenv("NEWADDR_TEST_CODE_PAGE")) {
        EXPECT_EQ(platform::ansiCodePage(), static_cast<unsigned>(std::atoi(expected)));
    }
    TempDir dir;
    writeFileSafely(dir.path("latest"), "\xb5id=5\r\nx?id=7\r\n");
    writeFileSafely(dir.path("previous"), "p?id=5\r\n");
    const CliRun run = runCli({"-q", dir.path("latest"), dir.path("previous")});
    EXPECT_EQ(run.code, 0) << run.err;
    // In GBK "\xb5i" is one character, so the first line has no key and is new.
    EXPECT_EQ(run.out, platform::ansiCodePage() == 936 ? "\xb5id=5\r\nx?id=7\r\n" : "x?id=7\r\n");
}

TEST(NewaddrOnWindows, ChineseNamesNewFoldersAndAnExistingResult)
{
    TempDir dir;
    const std::string latest = dir.path("今天.txt");
    const std::string previous = dir.path("历史\\昨天.txt");
    ASSERT_TRUE(createFolders(folderPart(previous)));
    writeFileSafely(latest, "a?id=1\r\nb?id=2\r\n");
    writeFileSafely(previous, "c?id=2\r\n");
    const std::string output = dir.path("结果\\新\\new.txt");
    for (int time = 0; time < 2; ++time) { // made, then replaced
        const CliRun run = runCli({latest, previous, "-o", output});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(readThroughReader(output), "a?id=1\r\n");
        // The summary to a file is UTF-8, as on Linux.
        EXPECT_EQ(run.err.rfind("执行完毕！\n", 0), 0u) << run.err;
    }
}

TEST(NewaddrOnWindows, AMissingFileIsNamedWithItsFullPathAndTheSystemsCause)
{
    TempDir dir;
    writeFileSafely(dir.path("previous"), "");
    const std::string missing = dir.path("missing.txt");
    const CliRun run = runCli({missing, dir.path("previous")});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "newaddr：读取失败：Cannot open file \"" + absolutePath(missing) + "\". " +
                           systemCause(ERROR_FILE_NOT_FOUND) + "\n");
}

} // namespace
