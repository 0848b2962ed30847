// newaddr against the window's extraction and a plain model, on every system;
// what needs Linux's own calls (child processes, rights, a full disk) is in
// posix/test_newaddr_posix.cpp.
#include "cli/newaddr.h"

#include "cli/clirun.h"
#include "core/extraction.h"
#include "platform/codepage.h"
#include "reference/gbk_item_key.h"
#include "reference/joined_text.h"
#include "reference/line_rules.h"
#include "reference/regex_item_key.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>

namespace {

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

// The latest and previous lists of every shared fixture.
std::vector<std::pair<std::string, std::string>> sharedFixtures()
{
    std::vector<std::pair<std::string, std::string>> inputs;
    const std::string fixtures = NEWADDR_FIXTURE_DIR;
    for (const std::string &name : folderEntries(fixtures)) {
        const std::size_t at = name.rfind(".latest.txt");
        if (at != std::string::npos && at + 11 == name.size())
            inputs.emplace_back(readBytes(fixtures + "/" + name),
                                readBytes(fixtures + "/" + name.substr(0, at) + ".previous.txt"));
    }
    return inputs;
}

TEST(Newaddr, MatchesTheWindowOnSharedFixtures)
{
    std::vector<std::pair<std::string, std::string>> inputs = sharedFixtures();
    ASSERT_GE(inputs.size(), 6u);
    inputs.emplace_back(generatedList(1, 20000), generatedList(2, 20000));

    TempDir dir;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const WindowRun window = windowExtraction(inputs[i].first, inputs[i].second);
        ASSERT_TRUE(window.summary) << "fixture " << i << " must hold lines in both files";
        writeBytes(dir.path("latest.txt"), inputs[i].first);
        writeBytes(dir.path("previous.txt"), inputs[i].second);
        const std::string output = dir.path("new/" + std::to_string(i) + "/result"); // folders made on the way

        // The window's extraction here reads UTF-8, as the system's code page is on
        // Linux; newaddr is told so, for a Windows system whose code page is GBK.
        const std::vector<std::string> utf8 = {"--code-page", "65001"};
        std::vector<std::string> args = utf8;
        args.insert(args.end(), {dir.path("latest.txt"), dir.path("previous.txt"), "-o", output});
        const CliRun toFile = runCli(args);
        EXPECT_EQ(toFile.code, 0) << toFile.err;
        EXPECT_EQ(readBytes(output), window.result) << "fixture " << i;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(toFile.err, summaryOnTerminal(*window.summary)) << "fixture " << i;

        args = utf8;
        args.insert(args.end(), {"-q", dir.path("latest.txt"), dir.path("previous.txt")});
        const CliRun toStdout = runCli(args);
        EXPECT_EQ(toStdout.out, window.result) << "fixture " << i;
    }
}

// Bytes of every kind a line holds, for lists made at random: breaks of each
// kind, keys and parts of them, GBK characters whose second byte is "i", long
// keys and zero bytes.
std::string randomList(std::mt19937_64 &rng, std::size_t pieces)
{
    static const char *const parts[] = {
        "\r\n", "\n", "\r", "id=", "id=1", "id=12", "id=012", "?id=7&x", "i", "d", "=", "5", "x",
        "\xb5", "\xb5id=3", "\xb1\xa6", "\xe4\xb8\xad", "id=123456789012345678901234", "\r\r\n", "&id=9",
    };
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i)
        text += parts[rng() % std::size(parts)];
    if (rng() % 8 == 0)
        text.insert(rng() % (text.size() + 1), 1, '\0');
    return text;
}

// Two threads scan the files in blocks of whole lines, which may cut a file
// anywhere: whatever the blocks, the output and the counts are those of one
// thread, for the fixtures and for lists made at random, in UTF-8 and in GBK.
// The window's extraction scans its panes the same way.
TEST(Newaddr, TwoThreadsGiveWhatOneGives)
{
    std::vector<std::pair<std::string, std::string>> inputs = sharedFixtures();
    ASSERT_GE(inputs.size(), 6u);
    inputs.emplace_back(generatedList(3, 3000), generatedList(4, 3000));
    std::mt19937_64 rng(36);
    for (int i = 0; i < 12; ++i) {
        std::string latest = randomList(rng, 40 + rng() % 400);
        inputs.emplace_back(latest, randomList(rng, 40 + rng() % 400));
    }

    TempDir dir;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Blocks of a byte read a byte at a time: only for the small inputs.
        const bool small = inputs[i].first.size() + inputs[i].second.size() < 20000;
        const std::vector<std::size_t> blockSizes =
            small ? std::vector<std::size_t>{1, 3, 17, 4096} : std::vector<std::size_t>{1000, 65536};
        writeBytes(dir.path("latest"), inputs[i].first);
        writeBytes(dir.path("previous"), inputs[i].second);
        writeBytes(dir.path("more"), inputs[(i + 1) % inputs.size()].second);
        for (const char *codePage : {"65001", "936"}) {
            const std::vector<std::vector<std::string>> argsList = {
                {"--code-page", codePage, dir.path("latest"), dir.path("previous")},
                {"--code-page", codePage, "--unique", dir.path("latest"), dir.path("previous"), dir.path("more")},
                {"--code-page", codePage, "-", dir.path("previous")},
            };
            for (const auto &args : argsList) {
                const CliRun one = runCli(args, inputs[i].first, {1, CliStreams{}.blockBytes});
                EXPECT_EQ(one.code, 0) << one.err;
                for (const std::size_t bytes : blockSizes) {
                    const CliRun two = runCli(args, inputs[i].first, {2, bytes});
                    const std::string label = "input " + std::to_string(i) + ", blocks of " + std::to_string(bytes) +
                                              ", " + testing::PrintToString(args);
                    EXPECT_EQ(two.code, one.code) << label;
                    EXPECT_EQ(two.out, one.out) << label;
                    EXPECT_EQ(two.err, one.err) << label;
                }
            }

            StringLineList latest, previous;
            latest.append(joinLines(inputs[i].first));
            previous.append(joinLines(inputs[i].second));
            ExtractionOptions options;
            options.codePage = CodePage{static_cast<unsigned>(std::stoul(codePage))};
            options.threads = 1;
            StringLineList oneResult;
            const auto one = extractNewAddresses(latest, previous, oneResult, options);
            ASSERT_TRUE(one);
            options.threads = 2;
            for (const std::size_t bytes : blockSizes) {
                options.blockBytes = bytes;
                StringLineList twoResult("left from before");
                const auto two = extractNewAddresses(latest, previous, twoResult, options);
                const std::string label = "input " + std::to_string(i) + " in the window, blocks of " +
                                          std::to_string(bytes) + ", code page " + codePage;
                ASSERT_TRUE(two) << label;
                EXPECT_EQ(twoResult.wholeText(), oneResult.wholeText()) << label;
                EXPECT_EQ(two->latestCount, one->latestCount) << label;
                EXPECT_EQ(two->previousCount, one->previousCount) << label;
                EXPECT_EQ(two->duplicateCount, one->duplicateCount) << label;
                EXPECT_EQ(two->resultCount, one->resultCount) << label;
            }
        }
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
        {{}, platform::ansiCodePage() == 936 ? gbkNew : "x?id=7\r\n"}, // the system's: UTF-8 on Linux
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

} // namespace
