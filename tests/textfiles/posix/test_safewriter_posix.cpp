// The safe write as Linux has it: permission bits and owners, links, rights an
// ordinary user lacks, a file-size limit, a failing disk, pipes and signals.
#include "textfiles/safewriter.h"

#include "support/child.h"
#include "support/failingdisk.h"
#include "support/nounnamedfiles.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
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

std::string linkText(const std::string &link)
{
    std::error_code ec;
    return std::filesystem::read_symlink(link, ec).string();
}

TEST(SafeFileWriter, ALinkToNothingYetMakesTheFileItNamesAndStays)
{
    // As the shell's ">" does: the file is made where the chain of links ends,
    // a relative link read from the folder the link is in.
    TempDir dir;
    ::mkdir(dir.path("sub").c_str(), 0755);
    const struct {
        std::string link;
        std::string pointsTo;
        std::string endsAt;
    } links[] = {
        {"dangling.txt", dir.path("sub/absolute.txt"), "sub/absolute.txt"},
        {"chain.txt", "sub/inner.txt", "made.txt"},
        {"sub/inner.txt", "../made.txt", "made.txt"},
    };
    for (const auto &l : links)
        ASSERT_EQ(::symlink(l.pointsTo.c_str(), dir.path(l.link).c_str()), 0) << l.link;
    for (const auto &l : {links[0], links[1]}) {
        writeFileSafely(dir.path(l.link), "through " + l.link);
        EXPECT_EQ(readBytes(dir.path(l.endsAt)), "through " + l.link);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path(l.endsAt)));
    }
    for (const auto &l : links)
        EXPECT_EQ(linkText(dir.path(l.link)), l.pointsTo) << l.link;
    EXPECT_EQ(folderEntries(dir.path()), (Names{"chain.txt", "dangling.txt", "made.txt", "sub"}));
    EXPECT_EQ(folderEntries(dir.path("sub")), (Names{"absolute.txt", "inner.txt"}));

    // Links that lead back to themselves name no file at all.
    ASSERT_EQ(::symlink("self.txt", dir.path("self.txt").c_str()), 0);
    ASSERT_EQ(::symlink("two.txt", dir.path("one.txt").c_str()), 0);
    ASSERT_EQ(::symlink("one.txt", dir.path("two.txt").c_str()), 0);
    for (const char *loop : {"self.txt", "one.txt"}) {
        EXPECT_EQ(outcomeOf([&] { writeFileSafely(dir.path(loop), "x"); }),
                  "EFCreateError: Cannot create file \"" + dir.path(loop) + "\". Too many levels of symbolic links");
    }
    EXPECT_EQ(linkText(dir.path("self.txt")), "self.txt");
    EXPECT_EQ(linkText(dir.path("one.txt")), "two.txt");
    EXPECT_EQ(linkText(dir.path("two.txt")), "one.txt");
    EXPECT_EQ(folderEntries(dir.path()),
              (Names{"chain.txt", "dangling.txt", "made.txt", "one.txt", "self.txt", "sub", "two.txt"}));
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

TEST(SafeFileWriter, AWritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace)
{
    // No temporary file can be made beside it, but the file itself may be
    // written, as the shell's ">" would. The old content is emptied only once
    // writing starts, or at commit when there is nothing to write.
    TempDir dir;
    const std::string locked = dir.path("locked");
    const std::string target = locked + "/writable.txt";
    ::mkdir(locked.c_str(), 0755);
    const struct {
        std::string bytes;
        bool commit;
        std::string after;
    } cases[] = {
        {"new", true, "new"},
        {"", true, ""},
        {"", false, "a much longer old content"},
    };
    for (const auto &c : cases) {
        ::chmod(locked.c_str(), 0755);
        writeBytes(target, "a much longer old content");
        ::chmod(target.c_str(), 0666);
        ::chmod(locked.c_str(), 0555);
        const std::string result = asOrdinaryUser([&] {
            return outcomeOf([&] {
                SafeFileWriter writer(target);
                if (!c.commit)
                    return;
                writer.write(c.bytes);
                writer.commit();
            });
        });
        if (result == "setup failed")
            GTEST_SKIP() << "cannot become an ordinary user to lose the right to write";
        EXPECT_EQ(result, "") << c.bytes << c.commit;
        EXPECT_EQ(readBytes(target), c.after) << c.bytes << c.commit;
        EXPECT_EQ(modeOf(target), 0666u);
        EXPECT_EQ(folderEntries(locked), Names{"writable.txt"});
    }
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

TEST(SafeFileWriter, APipeNobodyReadsIsRefusedAndOneBeingReadTakesAnyAmount)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // In a child with an alarm set, so that a write waiting for a reader
    // fails the test instead of holding it.
    const std::string refused = runInChild([] { return ::alarm(10) == 0; },
                                           [&] { return outcomeOf([&] { writeFileSafely(fifo, "x"); }); });
    EXPECT_EQ(refused, "EFCreateError: Cannot create file \"" + fifo + "\". No such device or address");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // Once open, writes wait for the reader as on any pipe: far more than the
    // pipe holds goes through whole.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    // A writer of our own, so that the reader sees no end before the write.
    const int keeper = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(keeper, 0);
    std::size_t got = 0;
    std::thread drain([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
            got += static_cast<std::size_t>(n);
    });
    const std::string sent = outcomeOf([&] { writeFileSafely(fifo, std::string(4 << 20, 'p')); });
    ::close(keeper);
    drain.join();
    ::close(reader);
    EXPECT_EQ(sent, "");
    EXPECT_EQ(got, std::size_t(4) << 20);
    EXPECT_EQ(folderEntries(dir.path()), Names{"fifo"});

    // Other devices are written as before.
    EXPECT_EQ(outcomeOf([] { writeFileSafely("/dev/null", "into nothing"); }), "");
}

// A child process that has begun to write `target` (after `setup`) and waits
// to be ended.
class WritingChild {
public:
    WritingChild(const std::string &target, const std::function<void()> &setup)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            ::close(ready[0]);
            setup();
            SafeFileWriter writer(target);
            writer.write("the first part");
            ssize_t ignored = ::write(ready[1], "w", 1);
            (void)ignored;
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        m_started = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~WritingChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    WritingChild(const WritingChild &) = delete;
    WritingChild &operator=(const WritingChild &) = delete;

    bool started() const { return m_started; }
    pid_t pid() const { return m_pid; }

    // Sends `signals` in turn; the signal that ended the child, 0 when it
    // exited, -1 when it did not end.
    int endWith(const std::vector<int> &signals)
    {
        for (const int signal : signals)
            ::kill(m_pid, signal);
        const int ended = signalThatEnded(m_pid);
        m_pid = -1;
        return ended;
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

// What the files `pid` holds open under `folder` are called.
Names openFilesIn(pid_t pid, const std::string &folder)
{
    Names names;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto &entry : std::filesystem::directory_iterator(fds)) {
        std::error_code ec;
        const std::string to = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && to.rfind(folder + "/", 0) == 0)
            names.push_back(to.substr(folder.size() + 1));
    }
    return names;
}

TEST(SafeFileWriter, AnInterruptRemovesTheNamedTemporaryFileAndStillEndsTheProcess)
{
    // Where the temporary file has a name while it is written. The process
    // must still end by the signal, so that whoever waits for it knows.
    const NoUnnamedFiles named;
    const struct {
        int ignored; // before the write starts, as nohup does with SIGHUP
        std::vector<int> sent;
        int endsWith;
    } cases[] = {
        {0, {SIGINT}, SIGINT},
        {0, {SIGTERM}, SIGTERM},
        {0, {SIGHUP}, SIGHUP},
        {SIGHUP, {SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const auto &c : cases) {
        TempDir dir;
        const std::string target = dir.path("out.txt");
        writeBytes(target, "old");
        WritingChild child(target, [&] {
            if (c.ignored)
                std::signal(c.ignored, SIG_IGN);
        });
        ASSERT_TRUE(child.started());
        ASSERT_EQ(folderEntries(dir.path()).size(), 2u); // the temporary file is there
        EXPECT_EQ(child.endWith(c.sent), c.endsWith) << c.endsWith;
        EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"}) << c.endsWith;
        EXPECT_EQ(readBytes(target), "old");
    }

    // The program's own handling of these signals comes back with the last
    // temporary name.
    auto handlers = [] {
        std::vector<void (*)(int)> now;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            ::sigaction(signal, nullptr, &action);
            now.push_back(action.sa_handler);
        }
        return now;
    };
    const std::vector<void (*)(int)> before = handlers();
    TempDir dir;
    SafeFileWriter writer(dir.path("out.txt"));
    EXPECT_NE(handlers(), before);
    writer.commit();
    EXPECT_EQ(handlers(), before);
}

TEST(SafeFileWriter, AFileWithoutANameLeavesNothingWhateverEndsTheProcess)
{
    TempDir dir;
    const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system of " << dir.path() << " has no unnamed files";
    ::close(probe);
    const std::string target = dir.path("out.txt");
    writeBytes(target, "old");
    WritingChild child(target, [] {});
    ASSERT_TRUE(child.started());
    // Being written, yet nowhere in the folder.
    const Names held = openFilesIn(child.pid(), dir.path());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_NE(held[0].find("(deleted)"), std::string::npos) << held[0];
    EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"});
    EXPECT_EQ(child.endWith({SIGKILL}), SIGKILL);
    EXPECT_EQ(folderEntries(dir.path()), Names{"out.txt"});
    EXPECT_EQ(readBytes(target), "old");
}
} // namespace
