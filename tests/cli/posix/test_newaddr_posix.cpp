// newaddr where Linux's own calls make the conditions: usage and the system's
// causes in English, the program itself in a child process, standard input
// from a pipe, a folder an ordinary user may not write, a full disk.
#include "cli/newaddr.h"

#include "cli/clirun.h"
#include "support/child.h"
#include "support/smallmount.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>

#include <locale.h>

namespace {

using Names = std::vector<std::string>;

// Runs the command with a pipe that holds `input` as standard input, as from
// another program.
CliRun runCliFromPipe(const std::vector<std::string> &args, const std::string &input)
{
    int ends[2];
    if (::pipe(ends) != 0 || ::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return {-1, "", "pipe failed"};
    ::close(ends[1]);
    const CliRun run = runCliReading(args, ends[0]);
    ::close(ends[0]);
    return run;
}

// A standard descriptor of the program set otherwise than to the files the
// test catches: closed (`to` is nullptr), or open on the file `to`.
struct Redirect {
    int fd;
    const char *to;
};

// Runs the real program with its environment changed by `environment`
// ("NAME=value" sets, "NAME" alone unsets), with `input` as standard input;
// standard output and error caught in files, unless `redirects` says otherwise.
CliRun runProgram(const std::vector<std::string> &args, const std::vector<std::string> &environment,
                  const std::string &input = "", const std::vector<Redirect> &redirects = {})
{
    TempDir streams;
    writeBytes(streams.path("in"), input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string &entry : environment) {
            if (entry.find('=') == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::putenv(const_cast<char *>(entry.c_str()));
        }
        const int in = ::open(streams.path("in").c_str(), O_RDONLY);
        const int out = ::open(streams.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(streams.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const Redirect &r : redirects) {
            ::close(r.fd);
            if (r.to && ::open(r.to, r.fd == 0 ? O_RDONLY : O_WRONLY) != r.fd)
                ::_exit(126);
        }
        std::vector<char *> argv{const_cast<char *>(NEWADDR_EXE)};
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(NEWADDR_EXE, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(streams.path("out")),
            readBytes(streams.path("err"))};
}

TEST(Newaddr, UsageAndExitCodes)
{
    TempDir dir;
    writeBytes(dir.path("latest.txt"), "a?id=1\r\nb?id=2\r\nc?id=3\r\nd?id=4\r\n");
    writeBytes(dir.path("previous.txt"), "c?id=2\r\nz?id=9\r\n");
    ::mkdir(dir.path("folder").c_str(), 0755);
    const std::string latest = dir.path("latest.txt");
    const std::string previous = dir.path("previous.txt");
    const std::string newLines = "a?id=1\r\nc?id=3\r\nd?id=4\r\n";
    // Counts that all differ, written out in full: a swap of any two shows.
    const std::string summary = "执行完毕！\n最新下载的宝贝地址一共有 4 个；\n上次下载的宝贝地址一共有 2 个；\n"
                                "一共删除重复 1 个；\n处理完之后新的宝贝地址有 3 个。\n";
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;     // exact
        std::string errHas; // a part of standard error
    } cases[] = {
        {{latest, previous}, 0, newLines, summary},
        {{"-q", latest, previous}, 0, newLines, ""},
        {{"--quiet", "--", latest, previous}, 0, newLines, ""},
        {{"--lf", "-q", latest, previous}, 0, "a?id=1\nc?id=3\nd?id=4\n", ""},
        {{"--version"}, 0, NEWADDR_VERSION "\n", ""},
        {{latest, "--version", "-x"}, 0, NEWADDR_VERSION "\n", ""},
        {{}, 2, "", "缺少最新文件和上次文件"},
        {{latest}, 2, "", "缺少上次文件"},
        {{"--unique", "--lf", latest}, 2, "", "缺少上次文件"},
        {{"-", "-"}, 2, "", "只能有一个文件是标准输入（-）"},
        {{latest, "-", previous, "-"}, 2, "", "只能有一个文件是标准输入（-）"},
        {{"-x", latest, previous}, 2, "", "不认识的选项：-x"},
        {{"--lf=1", latest, previous}, 2, "", "不认识的选项：--lf=1"},
        {{"--outptu", "f", latest, previous}, 2, "", "不认识的选项：--outptu"},
        {{latest, previous, "-o"}, 2, "", "选项 -o 后面缺少文件名"},
        {{latest, previous, "-o", "a", "--output=b"}, 2, "", "只能给一次"},
        {{latest, previous, "--output="}, 2, "", "不能为空"},
        {{"", previous}, 2, "", "newaddr：文件名不能为空\n"},
        {{latest, previous, "--", ""}, 2, "", "newaddr：文件名不能为空\n"},
        {{""}, 2, "", "newaddr：文件名不能为空\n"},
        {{"--code-page", "1252", latest, previous}, 2, "", "不支持的代码页：1252"},
        {{"--code-page=gbk", latest, previous}, 2, "", "不支持的代码页：gbk"},
        {{latest, previous, "--code-page"}, 2, "", "选项 --code-page 后面缺少代码页编号"},
        {{dir.path("missing.txt"), previous}, 1, "",
         "newaddr：读取失败：Cannot open file \"" + dir.path("missing.txt") + "\". No such file or directory\n"},
        {{latest, previous, dir.path("missing.txt")}, 1, "",
         "newaddr：读取失败：Cannot open file \"" + dir.path("missing.txt") + "\". No such file or directory\n"},
        {{latest, dir.path("folder")}, 1, "",
         "Cannot open file \"" + dir.path("folder") + "\". Is a directory\n"},
        {{latest, previous, "-o", dir.path("folder")}, 1, "",
         "newaddr：写入失败：Cannot create file \"" + dir.path("folder") + "\". Is a directory\n"},
        {{latest, previous, "-o", dir.path("latest.txt/new.txt")}, 1, "", "Not a directory"},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(c.args);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(run.code, c.code) << label;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << label << "\n" << run.err;
        if (c.errHas == summary) {
            EXPECT_EQ(run.err, summary) << label;
        }
        if (c.code == 2) {
            EXPECT_NE(run.err.find("--help"), std::string::npos) << label;
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "") << label;
        }
    }

    for (const char *help : {"-h", "--help"}) {
        const CliRun run = runCli({help, "-x"});
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out.rfind("用法：newaddr [选项] 最新文件 上次文件...\n", 0), 0u);
        for (const char *option : {"--output", "--lf", "--unique", "--quiet", "--version", "--code-page", "history/*.txt"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
    }
    EXPECT_EQ(folderEntries(dir.path()), (Names{"folder", "latest.txt", "previous.txt"}));
}

TEST(Newaddr, ReadsEitherFileFromStandardInput)
{
    TempDir dir;
    const std::string latestBytes = "a?id=1\nb?id=2\rc?id=3\r\n";
    const std::string previousBytes = "x?id=2\r\ny?id=4\r\n";
    writeBytes(dir.path("latest.txt"), latestBytes);
    writeBytes(dir.path("previous.txt"), previousBytes);
    const std::string expected = "a?id=1\r\nc?id=3\r\n";

    EXPECT_EQ(runCli({"-q", "-", dir.path("previous.txt")}, latestBytes).out, expected);
    EXPECT_EQ(runCli({"-q", dir.path("latest.txt"), "-"}, previousBytes).out, expected);
    // The program itself reads its own standard input.
    EXPECT_EQ(runProgram({"-q", "-", dir.path("previous.txt")}, {}, latestBytes).out, expected);
    // A pipe, which has no size to check the bytes against; an empty one is an
    // empty list.
    EXPECT_EQ(runCliFromPipe({"-q", dir.path("latest.txt"), "-"}, previousBytes).out, expected);
    const CliRun emptyPrevious = runCliFromPipe({"-q", dir.path("latest.txt"), "-"}, "");
    EXPECT_EQ(emptyPrevious.code, 0) << emptyPrevious.err;
    EXPECT_EQ(emptyPrevious.out, "a?id=1\r\nb?id=2\r\nc?id=3\r\n");
}

TEST(Newaddr, StandardStreamsItWasStartedWithout)
{
    // As a scheduled job may start it (`<&-`): the first file opened must not
    // take the place of the closed descriptor and be read again as "-".
    TempDir dir;
    writeBytes(dir.path("latest.txt"), "a?id=1\r\nb?id=2\r\nc?id=3\r\n");
    writeBytes(dir.path("previous.txt"), "x?id=2\r\n");
    const std::string latest = dir.path("latest.txt");
    const std::string previous = dir.path("previous.txt");
    const std::string newLines = "a?id=1\r\nc?id=3\r\n";
    const std::string noStdin = "newaddr：读取失败：Cannot open file \"标准输入\". Bad file descriptor\n";
    const Redirect in{0, nullptr}, out{1, nullptr}, err{2, nullptr};
    const struct {
        std::vector<std::string> args;
        std::vector<Redirect> closed;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-q", latest, "-"}, {in}, 1, "", noStdin},
        {{"-q", "-", previous}, {in}, 1, "", noStdin},
        {{"-q", latest, previous}, {in}, 0, newLines, ""},
        {{"-q", latest, previous}, {out}, 1, "", "newaddr：写入标准输出失败：Bad file descriptor\n"},
        {{"-q", latest, previous}, {err}, 0, newLines, ""},
        {{latest, previous}, {err}, 1, newLines, ""}, // the summary could not be shown
        {{"--version"}, {out}, 1, "", "newaddr：写入标准输出失败：Bad file descriptor\n"},
        {{"-q", latest, previous, "-o", dir.path("new.txt")}, {in, out, err}, 0, "", ""},
    };
    for (const auto &c : cases) {
        std::string label = testing::PrintToString(c.args) + " closed";
        for (const Redirect &r : c.closed)
            label += " " + std::to_string(r.fd);
        const CliRun run = runProgram(c.args, {}, "", c.closed);
        EXPECT_EQ(run.code, c.code) << label;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.err, c.err) << label;
    }
    EXPECT_EQ(readBytes(dir.path("new.txt")), newLines);
}

TEST(Newaddr, WhatCannotBeWrittenFails)
{
    // A full disk behind standard output or error: what was asked for is not
    // there, so the exit code says so, even where no message can.
    TempDir dir;
    writeBytes(dir.path("latest.txt"), "a?id=1\r\nb?id=2\r\n");
    writeBytes(dir.path("previous.txt"), "x?id=2\r\n");
    const std::string latest = dir.path("latest.txt");
    const std::string previous = dir.path("previous.txt");
    const std::string full = "newaddr：写入标准输出失败：No space left on device\n";
    const Redirect fullOut{1, "/dev/full"}, fullErr{2, "/dev/full"};
    const struct {
        std::vector<std::string> args;
        Redirect redirect;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, fullOut, 1, "", full},
        {{"--version"}, fullOut, 1, "", full},
        {{latest, previous}, fullOut, 1, "", full},
        {{latest, previous}, fullErr, 1, "a?id=1\r\n", ""},
        {{"-q", latest, previous}, fullErr, 0, "a?id=1\r\n", ""},
        {{"--version"}, fullErr, 0, NEWADDR_VERSION "\n", ""},
    };
    for (const auto &c : cases) {
        const std::string label = testing::PrintToString(c.args) + " " + std::to_string(c.redirect.fd);
        const CliRun run = runProgram(c.args, {}, "", {c.redirect});
        EXPECT_EQ(run.code, c.code) << label;
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.err, c.err) << label;
    }
}

TEST(Newaddr, ReadsASysFileToItsRealEnd)
{
    // Its size says a whole page; its reads give a few bytes and then the end.
    const std::string sys = "/sys/devices/system/cpu/online";
    const std::string content = readBytes(sys);
    if (content.empty())
        GTEST_SKIP() << sys << " cannot be read here";
    TempDir dir;
    writeBytes(dir.path("previous.txt"), "");
    const CliRun run = runProgram({"-q", "--lf", sys, dir.path("previous.txt")}, {});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, content);
}

TEST(Newaddr, SystemCausesFollowTheLanguage)
{
    // The real program, as a user with a Chinese desktop starts it.
    locale_t chinese = ::newlocale(LC_ALL_MASK, "zh_CN.UTF-8", nullptr);
    ASSERT_NE(chinese, locale_t(nullptr)) << "the locale zh_CN.UTF-8 is missing; scripts/install-deps makes it";
    ::freelocale(chinese);
    TempDir dir;
    const std::vector<std::string> environment = {"LC_ALL=zh_CN.UTF-8", "LANGUAGE"};
    const CliRun missing = runProgram({dir.path("missing.txt"), dir.path("previous.txt")}, environment);
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "newaddr：读取失败：Cannot open file \"" + dir.path("missing.txt") +
                               "\". 没有那个文件或目录\n");

    // Counts are never grouped in thousands, whatever the locale says.
    std::string latest;
    for (int i = 0; i < 1234; ++i)
        latest += "a?id=" + std::to_string(i) + "\n";
    writeBytes(dir.path("latest.txt"), latest);
    writeBytes(dir.path("previous.txt"), "");
    const CliRun counted = runProgram({"-o", dir.path("out.txt"), dir.path("latest.txt"), dir.path("previous.txt")},
                                      environment);
    EXPECT_EQ(counted.code, 0);
    EXPECT_NE(counted.err.find("最新下载的宝贝地址一共有 1234 个；"), std::string::npos) << counted.err;
}

TEST(Newaddr, AFailedOutputLeavesTheOldFile)
{
    TempDir dir;
    writeBytes(dir.path("latest.txt"), generatedList(3, 2000));
    writeBytes(dir.path("previous.txt"), "p?id=1\r\n");
    ::mkdir(dir.path("locked").c_str(), 0755);
    writeBytes(dir.path("locked/new.txt"), "old result");
    ::chmod(dir.path("locked").c_str(), 0555);
    writeBytes(dir.path("new.txt"), "old result");
    const std::vector<std::string> inputs = {dir.path("latest.txt"), dir.path("previous.txt")};

    // A folder the user may not write in.
    const std::string denied = asOrdinaryUser([&] {
        std::vector<std::string> args = inputs;
        args.insert(args.end(), {"-o", dir.path("locked/new.txt")});
        const CliRun run = runCli(args);
        return std::to_string(run.code) + " " + run.err;
    });
    EXPECT_EQ(denied, "1 newaddr：写入失败：Cannot create file \"" + dir.path("locked/new.txt") +
                          "\". Permission denied\n");
    EXPECT_EQ(readBytes(dir.path("locked/new.txt")), "old result");
    EXPECT_EQ(folderEntries(dir.path("locked")), Names{"new.txt"});

    // The file-size limit, hit by the real program half-way through its output.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int err = ::open(dir.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::execl(NEWADDR_EXE, NEWADDR_EXE, inputs[0].c_str(), inputs[1].c_str(), "-o", dir.path("new.txt").c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readBytes(dir.path("stderr")),
              "newaddr：写入文件 \"" + dir.path("new.txt") + "\" 失败：File too large\n");
    EXPECT_EQ(readBytes(dir.path("new.txt")), "old result");

    // A read error: no output file, and no folder for it either.
    const CliRun unread = runCli({inputs[0], dir.path("locked"), "-o", dir.path("made/new.txt")});
    EXPECT_EQ(unread.code, 1);
    EXPECT_EQ(folderEntries(dir.path()), (Names{"latest.txt", "locked", "new.txt", "previous.txt", "stderr"}));
}

TEST(Newaddr, AFullDiskLeavesTheOldFile)
{
    TempDir dir;
    writeBytes(dir.path("latest.txt"), generatedList(4, 4000));
    writeBytes(dir.path("previous.txt"), "p?id=1\r\n");
    const std::string disk = dir.path("disk");
    SmallTmpfs tmpfs(disk, "64k");
    if (!tmpfs.mounted())
        GTEST_SKIP() << tmpfs.reason();
    writeBytes(disk + "/new.txt", "old result");

    const CliRun run = runCli({dir.path("latest.txt"), dir.path("previous.txt"), "-o", disk + "/new.txt"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "newaddr：写入文件 \"" + disk + "/new.txt\" 失败：No space left on device\n");
    EXPECT_EQ(readBytes(disk + "/new.txt"), "old result");
    EXPECT_EQ(folderEntries(disk), Names{"new.txt"});
}

TEST(Newaddr, OutputFollowsLinksAndRefusesAPipeNobodyReads)
{
    TempDir dir;
    writeBytes(dir.path("latest.txt"), "a?id=1\r\nb?id=2\r\n");
    writeBytes(dir.path("previous.txt"), "b?id=2\r\n");
    ASSERT_EQ(::symlink("made.txt", dir.path("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("loop.txt", dir.path("loop.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    const struct {
        const char *output;
        std::string result; // the exit code and standard error
    } cases[] = {
        {"link.txt", "0 "},
        {"loop.txt", "1 newaddr：写入失败：Cannot create file \"" + dir.path("loop.txt") +
                         "\". Too many levels of symbolic links\n"},
        {"fifo", "1 newaddr：写入失败：Cannot create file \"" + dir.path("fifo") + "\". No such device or address\n"},
    };
    for (const auto &c : cases) {
        // In a child with an alarm set: an output that waits for a reader
        // fails the test instead of holding it.
        const std::string result = runInChild([] { return ::alarm(10) == 0; }, [&] {
            const CliRun run = runCli({"-q", dir.path("latest.txt"), dir.path("previous.txt"), "-o", dir.path(c.output)});
            return std::to_string(run.code) + " " + run.err;
        });
        EXPECT_EQ(result, c.result) << c.output;
    }
    EXPECT_EQ(readBytes(dir.path("made.txt")), "a?id=1\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("loop.txt")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path("fifo")));
    EXPECT_EQ(folderEntries(dir.path()),
              (Names{"fifo", "latest.txt", "link.txt", "loop.txt", "made.txt", "previous.txt"}));
}

TEST(Newaddr, OutputIntoAFolderThatRefusesNewFilesGoesIntoAWritableFile)
{
    TempDir dir;
    writeBytes(dir.path("latest.txt"), "a?id=1\r\nb?id=2\r\n");
    writeBytes(dir.path("previous.txt"), "b?id=2\r\n");
    const std::string locked = dir.path("locked");
    ::mkdir(locked.c_str(), 0755);
    writeBytes(locked + "/new.txt", "an old result, longer than the new one");
    ::chmod((locked + "/new.txt").c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    const std::string result = asOrdinaryUser([&] {
        const CliRun run = runCli({"-q", dir.path("latest.txt"), dir.path("previous.txt"), "-o", locked + "/new.txt"});
        return std::to_string(run.code) + " " + run.err;
    });
    if (result == "setup failed")
        GTEST_SKIP() << "cannot become an ordinary user to lose the right to write";
    EXPECT_EQ(result, "0 ");
    EXPECT_EQ(readBytes(locked + "/new.txt"), "a?id=1\r\n");
    EXPECT_EQ(folderEntries(locked), Names{"new.txt"});
}

// What the files `pid` holds open under `folder` are called.
Names openFilesIn(pid_t pid, const std::string &folder)
{
    Names names;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(fds, ec)) {
        const std::string to = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && to.rfind(folder + "/", 0) == 0)
            names.push_back(to.substr(folder.size() + 1));
    }
    return names;
}

TEST(Newaddr, AnOutputCutShortLeavesNothingBehind)
{
    // The real program, its latest file read from a pipe, is ended while it
    // writes: by Ctrl+C, kill, a hang-up, or a kill nothing can catch.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        TempDir dir;
        writeBytes(dir.path("previous.txt"), "p?id=1\r\n");
        writeBytes(dir.path("new.txt"), "old result");
        int input[2];
        ASSERT_EQ(::pipe(input), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            ::dup2(input[0], 0);
            ::close(input[0]);
            ::close(input[1]);
            ::execl(NEWADDR_EXE, NEWADDR_EXE, "-q", "-", dir.path("previous.txt").c_str(), "-o",
                    dir.path("new.txt").c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        // Less than a pipe holds, so that writing it never waits.
        std::string lines;
        for (int i = 0; i < 2000; ++i)
            lines += "a?id=" + std::to_string(i) + "\r\n";
        ASSERT_EQ(::write(input[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        // Writing the output once it holds a file open beside it; the pipe stays
        // open, so it waits for more. The previous file, and the old result
        // while the new one is made, are open for a moment each and may show
        // beside it in one look.
        Names held;
        for (int i = 0; i < 1000 && held.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            held = openFilesIn(pid, dir.path());
            for (const char *passing : {"previous.txt", "new.txt"})
                held.erase(std::remove(held.begin(), held.end(), passing), held.end());
        }
        EXPECT_EQ(held.size(), 1u) << signal << testing::PrintToString(held);
        ::kill(pid, signal);
        EXPECT_EQ(signalThatEnded(pid), signal);
        ::close(input[1]);
        EXPECT_EQ(folderEntries(dir.path()), (Names{"new.txt", "previous.txt"})) << signal;
        EXPECT_EQ(readBytes(dir.path("new.txt")), "old result") << signal;
    }
}

} // namespace
