// The safe write as Linux has it: permission bits and owners, links, rights an
// ordinary user lacks, a file-size limit, a failing disk and a pipe.
#include "textfiles/safewriter.h"

#include "support/child.h"
#include "support/failingdisk.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"

#include <gtest/gtest.h>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(SafeFileWriter, WritesNewFilesAndReplacesOldOnesWhole)
{
    TempDir dir;
    const std::string target = dir.path("out.txt");
    writeFileSafely(target, "a\r\nb\r\n");
    EXPECT_EQ(readBytes(target), "a\r\nb\r\n");
    EXPECT_EQ(modeOf(target), 0666 & ~currentUmask());

    writeFileSafely(dir.path("empty.txt"), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(dir.path("empty.txt")), 0u);

    // A longer old file leaves no tail; its permission bits stay.
    writeBytes(target, "a much longer old content\r\n");
    ::chmod(target.c_str(), 0640);
    writeFileSafely(target, "new");
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(folderEntries(dir.path()), (Names{"empty.txt", "out.txt"}));
}

TEST(SafeFileWriter, RootReplacingSomeonesFileLeavesItTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    // Someone else's file, someone else's group, or both.
    const std::pair<uid_t, gid_t> owners[] = {{65534, 65534}, {0, 65534}, {65534, 0}};
    for (const auto &[uid, gid] : owners) {
        TempDir dir;
        const std::string target = dir.path("theirs.txt");
        writeBytes(target, "old");
        ASSERT_EQ(::chown(target.c_str(), uid, gid), 0);
        writeFileSafely(target, "new");
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(readBytes(target), "new");
    }
}

TEST(SafeFileWriter, WritesThroughALink)
{
    TempDir dir;
    ::mkdir(dir.path("real").c_str(), 0755);
    writeBytes(dir.path("real/file.txt"), "old");
    ASSERT_EQ(::symlink("real/file.txt", dir.path("link.txt").c_str()), 0);
    writeFileSafely(dir.path("link.txt"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.txt")));
    EXPECT_EQ(readBytes(dir.path("real/file.txt")), "new");
    EXPECT_EQ(folderEntries(dir.path("real")), Names{"file.txt"});
}

TEST(SafeFileWriter, CreateErrorsNameTheTarget)
{
    TempDir dir;
    writeBytes(dir.path("file"), "x");
    ::mkdir(dir.path("folder.txt").c_str(), 0755);
    ::mkdir(dir.path("locked").c_str(), 0555);
    ::mkdir(dir.path("open").c_str(), 0777);
    ::chmod(dir.path("open").c_str(), 0777); // writable for anyone, whatever the umask
    writeBytes(dir.path("open/readonly.txt"), "keep");
    ::chmod(dir.path("open/readonly.txt").c_str(), 0444);

    auto createError = [&](const std::string &name, const char *cause) {
        return "EFCreateError: Cannot create file \"" + dir.path(name) + "\". " + cause;
    };
    EXPECT_EQ(outcomeOf([&] { writeFileSafely(dir.path("file/out.txt"), "a"); }),
              createError("file/out.txt", "Not a directory"));
    EXPECT_EQ(outcomeOf([&] { writeFileSafely(dir.path("missing/out.txt"), "a"); }),
              createError("missing/out.txt", "No such file or directory"));
    EXPECT_EQ(outcomeOf([&] { writeFileSafely(dir.path("folder.txt"), "a"); }),
              createError("folder.txt", "Is a directory"));
    EXPECT_EQ(asOrdinaryUser([&] { return outcomeOf([&] { writeFileSafely(dir.path("locked/out.txt"), "a"); }); }),
              createError("locked/out.txt", "Permission denied"));
    EXPECT_EQ(asOrdinaryUser([&] { return outcomeOf([&] { writeFileSafely(dir.path("open/readonly.txt"), "a"); }); }),
              createError("open/readonly.txt", "Permission denied"));

    EXPECT_EQ(folderEntries(dir.path("locked")), Names{});
    EXPECT_EQ(readBytes(dir.path("open/readonly.txt")), "keep");
    EXPECT_EQ(folderEntries(dir.path("open")), Names{"readonly.txt"});
}

TEST(SafeFileWriter, AShortWriteKeepsTheOldFile)
{
    TempDir dir;
    const std::string target = dir.path("out.txt");
    writeBytes(target, "the old content");
    const std::string result = runInChild([] { return limitFileSize(10); }, [&] {
        return outcomeOf([&] { writeFileSafely(target, std::string(100, 'n')); });
    });
    EXPECT_EQ(result, "EWriteError: Stream write error");
    EXPECT_EQ(readBytes(target), "the old content");
    EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"});
}

TEST(SafeFileWriter, ADiskErrorWhileFinishingKeepsTheOldFile)
{
    // Written data may reach the disk only at fsync or close; a failure there
    // is a failed write like any other.
    for (const FailingDisk::Call call : {FailingDisk::Call::Fsync, FailingDisk::Call::Close}) {
        TempDir dir;
        const std::string target = dir.path("out.txt");
        writeBytes(target, "the old content");
        int failure = 0;
        std::string result;
        {
            SafeFileWriter writer(target);
            writer.write("the new content");
            const FailingDisk disk(call, dir.path());
            result = outcomeOf([&] { writer.commit(); });
            failure = writer.failure();
        }
        const bool atFsync = call == FailingDisk::Call::Fsync;
        EXPECT_EQ(result, "EWriteError: Stream write error") << atFsync;
        EXPECT_EQ(failure, EIO) << atFsync;
        EXPECT_EQ(readBytes(target), "the old content") << atFsync;
        EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"}) << atFsync;
    }
}

TEST(SafeFileWriter, WritesIntoAPipeInsteadOfReplacingIt)
{
    // A FIFO cannot be replaced by a rename without losing its reader: the
    // bytes must reach whoever holds its read end, and the FIFO must stay.
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read end first, or opening the write end would block.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    writeFileSafely(fifo, "through the pipe");
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"fifo"}); // no temporary left
}
} // namespace
