#pragma once
// The command-line companion: the window's extraction for scripts. It reads the
// keys of one or more previous lists, then streams the latest list and writes
// every line whose key is new, so memory grows with the previous lists only
// (and, with --unique, with the new keys).

#include <cstddef>
#include <string>
#include <vector>

// The descriptors the command reads and writes; main passes the standard ones,
// or -1 for one the program was started without, which fails every read or
// write with the system's cause for a descriptor that is not open.
struct CliStreams {
    int in = 0;
    int out = 1;
    int err = 2;
    // How the files are scanned: on two threads or one, in blocks of about
    // this many bytes. The output is the same either way; tests vary them.
    unsigned scanThreads = 2;
    std::size_t blockBytes = 256 * 1024;
};

// Runs newaddr with `args` (without the program name). Returns the exit code:
// 0 on success, 1 when a file cannot be read or written, 2 on a usage error.
// Never throws.
int runNewaddr(const std::vector<std::string> &args, const CliStreams &streams = {});
