#include "process/setup.h"

#include "process/posix/hugepages.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char kTunables[] = "GLIBC_TUNABLES";
const char kSetting[] = "glibc.malloc.hugetlb";
const char kAdded[] = "glibc.malloc.hugetlb=1";
// Set for the restarted process only, and removed by it at once. Its value is
// the process name from before the restart: started again through
// /proc/self/exe, the process would be called "exe", and pgrep would not find it.
const char kRestarted[] = "NEWADDR_HUGEPAGE_RESTART";

void restoreTunables(const char *restartedWith)
{
    const std::optional<std::string> before =
        hugepages::tunablesBeforeRestart(restartedWith ? restartedWith : "");
    if (before)
        setenv(kTunables, before->c_str(), 1);
    else
        unsetenv(kTunables);
}

void restartWithHugePages(char **argv)
{
    if (const char *name = std::getenv(kRestarted)) {
        if (*name)
            (void)prctl(PR_SET_NAME, name, 0, 0, 0);
        unsetenv(kRestarted);
        restoreTunables(std::getenv(kTunables));
        return;
    }
    const std::optional<std::string> value = hugepages::tunablesForRestart(std::getenv(kTunables));
    if (!value)
        return;
    char name[16] = {}; // the kernel's limit, the terminating zero included
    if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0)
        name[0] = '\0';
    if (setenv(kTunables, value->c_str(), 1) == 0 && setenv(kRestarted, name, 1) == 0)
        execv("/proc/self/exe", argv);
    // Could not restart: go on as we are, with the environment as it was.
    unsetenv(kRestarted);
    restoreTunables(value->c_str());
}

// A standard descriptor left closed goes to the next file opened: "-" would
// then read the first input file, and messages would be written into it.
// Each closed one is opened on /dev/null, as coreutils does, against its usual
// direction (standard input for writing, the others for reading), so that
// whatever still reads or writes it fails instead of passing for empty.
ClosedStreams openClosedStandardDescriptors()
{
    ClosedStreams closed;
    bool *const noted[] = {&closed.in, &closed.out, &closed.err};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        *noted[fd] = true;
        // The lowest free descriptor, which is this one while those below are
        // open; without a /dev/null (a bare chroot) it stays closed.
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
    return closed;
}

} // namespace

ClosedStreams setUpProcess(char **argv)
{
    // The restart first: it opens nothing, and the descriptors pass through
    // it as they are, so the process that goes on finds them as its starter
    // left them and notes them itself.
    restartWithHugePages(argv);
    const ClosedStreams closed = openClosedStandardDescriptors();
    std::signal(SIGXFSZ, SIG_IGN);
    return closed;
}

std::vector<std::string> programArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

namespace hugepages {

std::optional<std::string> tunablesForRestart(const char *current)
{
    if (current && std::strstr(current, kSetting))
        return std::nullopt;
    if (!current || !*current)
        return std::string(kAdded);
    return std::string(current) + ":" + kAdded;
}

std::optional<std::string> tunablesBeforeRestart(const std::string &restartedWith)
{
    const std::string suffix = std::string(":") + kAdded;
    if (restartedWith.size() > suffix.size() &&
        restartedWith.compare(restartedWith.size() - suffix.size(), suffix.size(), suffix) == 0)
        return restartedWith.substr(0, restartedWith.size() - suffix.size());
    if (restartedWith == kAdded || restartedWith.empty())
        return std::nullopt;
    return restartedWith;
}

} // namespace hugepages
