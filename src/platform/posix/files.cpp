#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int opened(int fd, ErrorCode &err)
{
    err = fd < 0 ? errno : 0;
    return fd;
}

void fill(const struct stat &st, FileInfo &info)
{
    info.isFolder = S_ISDIR(st.st_mode);
    info.isRegular = S_ISREG(st.st_mode);
    info.size = info.isRegular ? static_cast<std::uint64_t>(st.st_size) : 0;
    info.permissions = st.st_mode & 07777;
    info.owner = st.st_uid;
    info.group = st.st_gid;
}

// Calls `call` (a read or a write) again while a signal interrupts it; `count`
// gets the bytes it moved.
template <typename Call>
ErrorCode uninterrupted(Call call, std::size_t &count)
{
    for (;;) {
        const ssize_t n = call();
        if (n >= 0) {
            count = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// "/proc/self/fd/N", the name through which an open file without one can be
// linked into its folder.
std::string procName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The temporary files a signal removes. Each slot is written only while it is
// not marked held, and the handler reads only slots marked held, so the
// handler never sees half a name.
struct HeldName {
    std::atomic<bool> held{false};
    char name[PATH_MAX];
};
HeldName g_held[8];
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the marks");

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// Registering and unregistering, and the handler's installation, which lasts
// while any name is held.
std::mutex g_heldMutex;
int g_heldCount = 0;
struct sigaction g_before[kSignalCount];
bool g_installed[kSignalCount] = {};

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void removeHeldNames(int signal)
{
    for (HeldName &slot : g_held) {
        if (slot.held.load(std::memory_order_acquire))
            (void)::unlink(slot.name);
    }
    // The signal is blocked while its handler runs: raised again with the
    // default action, it ends the process as soon as the handler returns, and
    // whoever waits for the process sees that signal.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    (void)::sigaction(signal, &byDefault, nullptr);
    (void)::raise(signal);
}

// Takes over those of the signals that still have their default action; those
// the program ignores (as under nohup) or handles itself stay its own.
void installRemoval()
{
    struct sigaction removal {};
    removal.sa_handler = removeHeldNames;
    removal.sa_flags = SA_RESTART;
    sigemptyset(&removal.sa_mask);
    for (const int signal : kEndingSignals)
        sigaddset(&removal.sa_mask, signal);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        g_installed[i] = ::sigaction(kEndingSignals[i], nullptr, &g_before[i]) == 0 &&
                         !(g_before[i].sa_flags & SA_SIGINFO) && g_before[i].sa_handler == SIG_DFL &&
                         ::sigaction(kEndingSignals[i], &removal, nullptr) == 0;
    }
}

void uninstallRemoval()
{
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            (void)::sigaction(kEndingSignals[i], &g_before[i], nullptr);
        g_installed[i] = false;
    }
}

} // namespace

int openForReading(const std::string &name, ErrorCode &err)
{
    return opened(::open(name.c_str(), O_RDONLY | O_CLOEXEC), err);
}

int openForWriting(const std::string &name, bool truncate, ErrorCode &err)
{
    return opened(::open(name.c_str(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0)), err);
}

int openDeviceForWriting(const std::string &name, ErrorCode &err)
{
    // Without O_NONBLOCK, opening a FIFO waits until someone opens it to read,
    // for ever if nobody does; with it, that fails at once with ENXIO. Once
    // open, the file blocks again, so that no write comes back short for want
    // of room in the pipe.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_TRUNC);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        err = errno;
        (void)::close(fd);
        return -1;
    }
    err = 0;
    return fd;
}

int createUnnamed(const std::string &folder, ErrorCode &err)
{
    // The file can only be named through /proc later (linkat with
    // AT_EMPTY_PATH needs a privilege); without /proc, take a named file.
    if (::access("/proc/self/fd", F_OK) != 0) {
        err = EOPNOTSUPP;
        return -1;
    }
    return opened(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666), err);
}

ErrorCode nameUnnamed(int fd, const std::string &name)
{
    if (::linkat(AT_FDCWD, procName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const ErrorCode err = errno;
    if (err == EEXIST)
        return err;
    // /proc may be hidden from the process; a privileged one links directly.
    return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : err;
}

int createNew(const std::string &name, ErrorCode &err)
{
    // The kernel applies the umask, so a new file gets the usual 0666 & ~umask.
    return opened(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666), err);
}

ErrorCode closeFile(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

ErrorCode describeOpen(int fd, FileInfo &info)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    fill(st, info);
    if (info.isRegular) {
        // A descriptor may start anywhere in its file (standard input may);
        // count from there.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        info.size = at >= 0 && at <= st.st_size ? static_cast<std::uint64_t>(st.st_size - at) : 0;
    }
    return 0;
}

ErrorCode describeName(const std::string &name, FileInfo &info)
{
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        return errno;
    fill(st, info);
    return 0;
}

ErrorCode readSome(int fd, char *buffer, std::size_t size, std::size_t &got)
{
    return uninterrupted([&] { return ::read(fd, buffer, size); }, got);
}

ErrorCode writeSome(int fd, const char *bytes, std::size_t size, std::size_t &wrote)
{
    return uninterrupted([&] { return ::write(fd, bytes, size); }, wrote);
}

ErrorCode flushToDisk(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

ErrorCode emptyFile(int fd)
{
    if (::ftruncate(fd, 0) != 0)
        return errno;
    return ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
}

void copyRights(int fd, const FileInfo &info)
{
    // The owner only changes when root replaces someone else's file.
    (void)::fchmod(fd, info.permissions);
    if (info.owner != ::geteuid() || info.group != ::getegid())
        (void)::fchown(fd, info.owner, info.group);
}

ErrorCode replaceFile(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        (void)::close(fd);
    }
}

void removeFile(const std::string &name)
{
    (void)::unlink(name.c_str());
}

int registerTemporary(const std::string &name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    for (int ticket = 0; ticket < static_cast<int>(std::size(g_held)); ++ticket) {
        HeldName &slot = g_held[ticket];
        if (slot.held.load(std::memory_order_relaxed))
            continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.held.store(true, std::memory_order_release);
        if (g_heldCount++ == 0)
            installRemoval();
        return ticket;
    }
    return -1;
}

void unregisterTemporary(int ticket)
{
    if (ticket < 0 || ticket >= static_cast<int>(std::size(g_held)))
        return;
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    if (!g_held[ticket].held.exchange(false, std::memory_order_acq_rel))
        return;
    if (--g_heldCount == 0)
        uninstallRemoval();
}

ErrorCode followLinks(const std::string &name, std::string &final)
{
    // As many links as the kernel itself follows in one name.
    constexpr int kMostLinks = 40;
    final = name;
    std::string target(PATH_MAX, '\0');
    for (int links = 0;; ++links) {
        const ssize_t n = ::readlink(final.c_str(), target.data(), target.size());
        // No link (EINVAL), nothing there yet (ENOENT), or a name that cannot
        // be read: what is written there next tells what is wrong.
        if (n <= 0)
            return 0;
        if (static_cast<std::size_t>(n) == target.size())
            return ENAMETOOLONG;
        if (links == kMostLinks)
            return ELOOP;
        const std::string next(target.data(), static_cast<std::size_t>(n));
        // A relative link is read from the folder the link is in; that folder
        // is kept as a name, so that ".." is the kernel's to resolve.
        final = next.front() == '/' ? next : final.substr(0, final.rfind('/') + 1) + next;
    }
}

std::uint64_t processNumber()
{
    return static_cast<std::uint64_t>(::getpid());
}

} // namespace platform
