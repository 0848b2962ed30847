#pragma once
// What every program of the project does first thing in main, before anything
// else runs. On Linux that is the huge-page restart (process/posix/hugepages.h)
// and ignoring SIGXFSZ; Windows needs neither.

#include <string>
#include <vector>

// Sets the process up; returns in the process that goes on. Never fails (a
// step that cannot be done is left out).
void setUpProcess(char **argv);

// The program's arguments without its name, as UTF-8: argv itself on Linux; on
// Windows the wide command line, with file names holding "*" or "?" expanded
// as the Windows command line leaves to each program.
std::vector<std::string> programArguments(int argc, char **argv);
