#include "cli/newaddr.h"

#include "core/extraction.h"
#include "reference/gbk_item_key.h"
#include "reference/line_rules.h"
#include "reference/regex_item_key.h"
#include "support/child.h"
#include "support/smallmount.h"
#include "support/tempdir.h"
#include "reference/joined_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <locale.h>
#include <map>
#include <random>
#include <set>

namespace {

using Names = std::vector<std::string>;

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the command in this process with `input` as standard input and
// standard output and error caught in files.
// Standard input is a file, or with `pipedInput` a pipe, as from another program.
CliRun runCli(const std::vector<std::string> &args, const std::string &input = "", bool pipedInput = false)
{
    TempDir streams;
    writeBytes(streams.path("in"), input);
    CliStreams fds;
    fds.in = ::open(streams.path("in").c_str(), O_RDONLY);
    if (pipedInput) {
        int ends[2];
        if (::pipe(ends) != 0 || ::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            return {-1, "", "pipe failed"};
        ::close(ends[1]);
        ::close(fds.in);
        fds.in = ends[0];
    }
    fds.out = ::open(streams.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    fds.err = ::open(streams.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int code = runNewaddr(args, fds);
    ::close(fds.in);
    ::close(fds.out);
    ::close(fds.err);
    return {code, readBytes(streams.path("out")), readBytes(streams.path("err"))};
}

// Runs the real program with its environment changed by `environment`
// ("NAME=value" sets, "NAME" alone unsets), with `input` as standard input;
// standard output and error caught in files.
CliRun runProgram(const std::vector<std::string> &args, const std::vector<std::string> &environment,
                  const std::string &input = "")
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

// What the window does: import both files into empty panes, then extract.
struct WindowRun {
    std::string result;
    std::optional<ExtractionSummary> summary;
};

WindowRun windowExtraction(const std::string &latestBytes, const std::string &previousBytes)
{
    StringLineList latest, previous, result;
    latest.append(joinLines(latestBytes));
    previous.append(joinLines(previousBytes));
    WindowRun run;
    run.summary = extractNewAddresses(latest, previous, result);
    run.result = result.wholeText();
    return run;
}

std::string summaryOnTerminal(const ExtractionSummary &summary)
{
    std::string text = summaryText(summary);
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text + "\n";
}

// Address lines with every kind of line break, lines without keys and long
// lines, several read blocks long.
std::string generatedList(std::uint64_t seed, std::size_t lines)
{
    static const char *const breaks[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
    std::mt19937_64 rng(seed);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "https://item.example/item.htm?spm=" + std::to_string(rng() % 1000);
        if (rng() % 10 != 0)
            text += "&id=" + std::to_string(rng() % 3000);
        if (rng() % 2000 == 0)
            text += std::string(300000, 'x');
        text += breaks[rng() % 5];
    }
    return text;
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

TEST(Newaddr, MatchesTheWindowOnSharedFixtures)
{
    std::vector<std::pair<std::string, std::string>> inputs; // latest, previous
    const std::string fixtures = NEWADDR_FIXTURE_DIR;
    for (const std::string &name : folderEntries(fixtures)) {
        const std::size_t at = name.rfind(".latest.txt");
        if (at != std::string::npos && at + 11 == name.size())
            inputs.emplace_back(readBytes(fixtures + "/" + name),
                                readBytes(fixtures + "/" + name.substr(0, at) + ".previous.txt"));
    }
    ASSERT_GE(inputs.size(), 6u);
    inputs.emplace_back(generatedList(1, 20000), generatedList(2, 20000));

    TempDir dir;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const WindowRun window = windowExtraction(inputs[i].first, inputs[i].second);
        ASSERT_TRUE(window.summary) << "fixture " << i << " must hold lines in both files";
        writeBytes(dir.path("latest.txt"), inputs[i].first);
        writeBytes(dir.path("previous.txt"), inputs[i].second);
        const std::string output = dir.path("new/" + std::to_string(i) + "/result"); // folders made on the way

        const CliRun toFile = runCli({dir.path("latest.txt"), dir.path("previous.txt"), "-o", output});
        EXPECT_EQ(toFile.code, 0) << toFile.err;
        EXPECT_EQ(readBytes(output), window.result) << "fixture " << i;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(toFile.err, summaryOnTerminal(*window.summary)) << "fixture " << i;

        const CliRun toStdout = runCli({"-q", dir.path("latest.txt"), dir.path("previous.txt")});
        EXPECT_EQ(toStdout.out, window.result) << "fixture " << i;
    }
}

// In GBK "\xb5i" is one character, so its line has no key; in UTF-8 the same
// bytes hold "id=". Long keys take another path through the key set.
TEST(Newaddr, FollowsGbkCharactersWithTheCodePageOption)
{
    TempDir dir;
    const std::string longKey = "1234567890123456789012";
    writeBytes(dir.path("latest"), "\xb5id=5\r\n\xb1\xa6id=5\r\n\xb5id=" + longKey + "\r\nx?id=7\r\n");
    writeBytes(dir.path("previous"), "p?id=5\r\nq?id=" + longKey + "\r\n");
    const std::string gbkNew = "\xb5id=5\r\n\xb5id=" + longKey + "\r\nx?id=7\r\n";
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{"--code-page", "936"}, gbkNew},
        {{"--code-page=936", "--unique"}, "\xb5id=5\r\nx?id=7\r\n"}, // the two empty keys are one
        {{"--code-page", "65001"}, "x?id=7\r\n"},
        {{}, "x?id=7\r\n"}, // UTF-8 on this system
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-q", dir.path("latest"), dir.path("previous")});
        const CliRun run = runCli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.options);
    }
    // The same, worked out with the reference that cuts lines into characters first.
    std::set<std::string> keys;
    for (const std::string &line : referenceLines(readBytes(dir.path("previous"))))
        keys.insert(gbkreference::itemKey(line));
    std::string model;
    for (const std::string &line : referenceLines(readBytes(dir.path("latest"))))
        if (!keys.count(gbkreference::itemKey(line)))
            model += line + "\r\n";
    EXPECT_EQ(model, gbkNew);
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
    EXPECT_EQ(runCli({"-q", dir.path("latest.txt"), "-"}, previousBytes, true).out, expected);
    const CliRun emptyPrevious = runCli({"-q", dir.path("latest.txt"), "-"}, "", true);
    EXPECT_EQ(emptyPrevious.code, 0) << emptyPrevious.err;
    EXPECT_EQ(emptyPrevious.out, "a?id=1\r\nb?id=2\r\nc?id=3\r\n");
}

// What newaddr should write and say, worked out plainly: a set of the
// regular-expression keys of every previous line, and a filter.
CliRun modelRun(const std::string &latest, const std::vector<std::string> &previous, bool unique, bool lf,
                bool quiet)
{
    std::set<std::string> keys;
    std::size_t previousLines = 0, latestLines = 0, newLines = 0;
    for (const std::string &bytes : previous)
        for (const std::string &line : referenceLines(bytes)) {
            keys.insert(regexItemKey(line));
            ++previousLines;
        }
    CliRun run{0, "", ""};
    for (const std::string &line : referenceLines(latest)) {
        ++latestLines;
        const std::string key = regexItemKey(line);
        if (keys.count(key))
            continue;
        if (unique)
            keys.insert(key);
        ++newLines;
        run.out += line + (lf ? "\n" : "\r\n");
    }
    if (!quiet)
        run.err = "执行完毕！\n最新下载的宝贝地址一共有 " + std::to_string(latestLines) + " 个；\n" +
                  "上次下载的宝贝地址一共有 " + std::to_string(previousLines) + " 个；\n" + "一共删除重复 " +
                  std::to_string(latestLines - newLines) + " 个；\n" + "处理完之后新的宝贝地址有 " +
                  std::to_string(newLines) + " 个。\n";
    return run;
}

TEST(Newaddr, OptionsAgainstAPlainModel)
{
    const std::string longKey(25, '8');
    const std::map<std::string, std::string> files = {
        {"latest", "a?id=1\r\nb?id=2\nno key\rb?id=2&x=1\r\n\r\nc?id=3\r\nd?id=012\r\ne?id=12\r\n"
                   "k?id=" + longKey + "\r\nk2?id=" + longKey + "\nx?id=abc\r\r\nf?id=4"},
        {"p1", "x?id=1\r\ny?id=9\r\n"},
        {"p2", "z?id=12\rw?id=77\n\n"},
        {"p3", "s?id=3\r\nt?id=5\r\nu?id=6\r\nv?id=" + longKey},
        {"empty", ""},
        {"nokey", "just text\r\n"},
    };
    const struct {
        std::vector<std::string> args; // file names stand for the files above
        std::string input;             // what "-" reads
    } cases[] = {
        {{"latest", "p1"}, ""},
        {{"--lf", "latest", "p1", "p2"}, ""},
        {{"--unique", "latest", "p1"}, ""},
        {{"--unique", "--lf", "latest", "p1", "empty", "p2"}, ""},
        {{"latest", "p1", "-", "p2"}, "p3"},
        {{"--unique", "-", "p1", "p2"}, "latest"},
        {{"latest", "empty"}, ""},
        {{"--unique", "latest", "empty", "nokey", "empty"}, ""},
        {{"latest", "nokey", "p3"}, ""},
        {{"-q", "--lf", "--unique", "latest", "p2", "-o", "out"}, ""},
        {{"latest", "latest"}, ""},
        {{"latest", "p1", "p1", "--unique"}, ""},
        {{"--lf", "--", "latest", "-"}, "nokey"},
    };
    TempDir dir;
    for (const auto &[name, bytes] : files)
        writeBytes(dir.path(name), bytes);
    for (const auto &c : cases) {
        std::vector<std::string> args, previous;
        std::string latest;
        bool latestSeen = false, toFile = false;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            const std::string &arg = c.args[i];
            const bool isFile = arg == "-" || files.count(arg);
            args.push_back(files.count(arg) ? dir.path(arg) : arg);
            if (arg == "-o") {
                args.push_back(dir.path(c.args[++i]));
                toFile = true;
            } else if (isFile) {
                const std::string &bytes = files.at(arg == "-" ? c.input : arg);
                if (latestSeen)
                    previous.push_back(bytes);
                else
                    latest = bytes;
                latestSeen = true;
            }
        }
        auto has = [&](const char *option) { return std::count(c.args.begin(), c.args.end(), option) > 0; };
        const CliRun expected = modelRun(latest, previous, has("--unique"), has("--lf"), has("-q"));
        const CliRun run = runCli(args, c.input.empty() ? "" : files.at(c.input));
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(run.code, 0) << label << "\n" << run.err;
        EXPECT_EQ(toFile ? readBytes(dir.path("out")) : run.out, expected.out) << label;
        EXPECT_EQ(run.err, expected.err) << label;
    }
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

TEST(Newaddr, FilesWithoutLines)
{
    // Unlike the window, a file without lines adds no empty line: with no
    // previous lines every latest line is new.
    TempDir dir;
    writeBytes(dir.path("lines.txt"), "a?id=1\r\nno key\r\n");
    writeBytes(dir.path("empty.txt"), "");
    writeBytes(dir.path("zero.txt"), bytesOf("\0a?id=1\r\n"));
    const std::string lines = dir.path("lines.txt");

    // With nothing on one side some counts must coincide; the summaries are
    // written out in full instead.
    for (const char *none : {"empty.txt", "zero.txt"}) {
        const CliRun newOnly = runCli({lines, dir.path(none)});
        EXPECT_EQ(newOnly.code, 0);
        EXPECT_EQ(newOnly.out, "a?id=1\r\nno key\r\n");
        EXPECT_EQ(newOnly.err, "执行完毕！\n最新下载的宝贝地址一共有 2 个；\n上次下载的宝贝地址一共有 0 个；\n"
                               "一共删除重复 0 个；\n处理完之后新的宝贝地址有 2 个。\n");

        const CliRun nothing = runCli({dir.path(none), lines, "-o", dir.path("out.txt")});
        EXPECT_EQ(nothing.code, 0);
        EXPECT_EQ(nothing.err, "执行完毕！\n最新下载的宝贝地址一共有 0 个；\n上次下载的宝贝地址一共有 2 个；\n"
                               "一共删除重复 0 个；\n处理完之后新的宝贝地址有 0 个。\n");
        EXPECT_TRUE(std::filesystem::exists(dir.path("out.txt")));
        EXPECT_EQ(readBytes(dir.path("out.txt")), "");
    }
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

} // namespace
