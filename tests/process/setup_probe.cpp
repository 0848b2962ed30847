// Sets itself up as the mains do, then reports what a program it started would
// inherit, whether it runs with the huge-page setting, the SIGXFSZ handling and
// the process name that pgrep matches.
#include "process/setup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int, char **argv)
{
    setUpProcess(argv);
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
    std::printf("hugepages=%d tunables=%s marker=%d sigxfsz=%s comm=%s\n", hugePages ? 1 : 0,
                tunables ? tunables : "(unset)", marker ? 1 : 0,
                action.sa_handler == SIG_IGN ? "ignored" : "default", name.c_str());
    return 0;
}
