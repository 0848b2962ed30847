#pragma once
// newaddr run in the test's own process, on any system: its standard output
// and error caught in files, and address lists to feed it.

#include "cli/newaddr.h"
#include "platform/files.h"
#include "support/tempdir.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// How the command scans its files: the threads and the size of their blocks.
struct CliScan {
    unsigned threads = CliStreams{}.scanThreads;
    std::size_t blockBytes = CliStreams{}.blockBytes;
};

// Runs the command with `in`, which the caller owns, as standard input.
inline CliRun runCliReading(const std::vector<std::string> &args, int in, const CliScan &scan = {})
{
    TempDir streams;
    platform::ErrorCode err = 0;
    CliStreams fds;
    fds.scanThreads = scan.threads;
    fds.blockBytes = scan.blockBytes;
    fds.in = in;
    fds.out = platform::createNew(streams.path("out"), err);
    fds.err = platform::createNew(streams.path("err"), err);
    const int code = runNewaddr(args, fds);
    platform::closeFile(fds.out);
    platform::closeFile(fds.err);
    return {code, readBytes(streams.path("out")), readBytes(streams.path("err"))};
}

// Runs the command with a file holding `input` as standard input.
inline CliRun runCli(const std::vector<std::string> &args, const std::string &input = "", const CliScan &scan = {})
{
    TempDir streams;
    writeBytes(streams.path("in"), input);
    platform::ErrorCode err = 0;
    const int in = platform::openForReading(streams.path("in"), err);
    const CliRun run = runCliReading(args, in, scan);
    platform::closeFile(in);
    return run;
}

// Address lines with every kind of line break, lines without keys and long
// lines, several read blocks long.
inline std::string generatedList(std::uint64_t seed, std::size_t lines)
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
