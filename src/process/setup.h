#pragma once
// What every program of the project does first thing in main, before anything
// else runs. On Linux that is the huge-page restart (process/posix/hugepages.h),
// standard descriptors left closed made valid, and ignoring SIGXFSZ; Windows
// needs none of them.

#include <string>
#include <vector>

// Which of the standard descriptors 0, 1 and 2 were closed when the program
// was started (as a scheduled job may start it, with `<&-`). By the time
// setUpProcess returns they are open again, on /dev/null, so that no file the
// program opens takes one's place; a program that reads or writes them asks
// here whether there is anything behind them.
struct ClosedStreams {
    bool in = false;
    bool out = false;
    bool err = false;
};

// Sets the process up; returns in the process that goes on, with the
// standard descriptors it was started without. Never fails (a step that
// cannot be done is left out).
ClosedStreams setUpProcess(char **argv);

// The program's arguments without its name, as UTF-8: argv itself on Linux; on
// Windows the wide command line, with file names holding "*" or "?" expanded
// as the Windows command line leaves to each program.
std::vector<std::string> programArguments(int argc, char **argv);
