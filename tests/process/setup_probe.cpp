// Sets itself up as the mains do, then reports what a program it started would
// inherit, whether it runs with the huge-page setting, the SIGXFSZ handling,
// the process name that pgrep matches, and which standard descriptors it was
// started without and what they are now. The report goes to descriptor 3, so
// that standard output can be closed too.
#include "process/setup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What a standard descriptor the program was started without is now: the
// file and the direction it is open in.
std::string nowOpenOn(int fd)
{
    char target[256];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    const int flags = ::fcntl(fd, F_GETFL);
    if (n < 0 || flags < 0)
        return "closed";
    const int mode = flags & O_ACCMODE;
    return std::string(target, static_cast<std::size_t>(n)) +
           (mode == O_RDONLY ? "(r)" : mode == O_WRONLY ? "(w)" : "(rw)");
}

} // namespace

int main(int, char **argv)
{
    const ClosedStreams closed = setUpProcess(argv);
    // The environment this process was started with, as glibc read it.
    std::ifstream in("/proc/self/environ", std::ios::binary);
    const std::string start((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool hugePages = start.find("glibc.malloc.hugetlb=1") != std::string::npos;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    const bool marker = std::getenv("NEWADDR_HUGEPAGE_RESTART") != nullptr;
    struct sigaction action {};
    sigaction(SIGXFSZ, nullptr, &action);
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    std::string streams;
    for (const auto &[fd, wasClosed] : {std::pair{0, closed.in}, {1, closed.out}, {2, closed.err}}) {
        if (wasClosed)
            streams += " closed" + std::to_string(fd) + "=" + nowOpenOn(fd);
    }
    const std::string report = "hugepages=" + std::to_string(hugePages ? 1 : 0) +
                               " tunables=" + (tunables ? tunables : "(unset)") +
                               " marker=" + std::to_string(marker ? 1 : 0) +
                               " sigxfsz=" + (action.sa_handler == SIG_IGN ? "ignored" : "default") +
                               " comm=" + name + streams + "\n";
    return ::write(3, report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1;
}
