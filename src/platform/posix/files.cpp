#include "platform/files.h"

#include <cerrno>
#include <climits>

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
