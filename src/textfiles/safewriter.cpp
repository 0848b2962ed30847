#include "textfiles/safewriter.h"

#include "textfiles/errors.h"
#include "textfiles/filenames.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside `path` that no file has yet, opened with O_EXCL. The kernel
// applies the umask, so a new file gets the usual 0666 & ~umask.
Fd createTempBeside(const std::string &path, std::string &tempName)
{
    static std::mt19937_64 rng(static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 32));
    // Keep the temporary name short enough for any name the target may have.
    const std::string stem = folderPart(path) + "." + baseName(path).substr(0, 100) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        std::uint64_t r = rng();
        for (int i = 0; i < 8; ++i, r >>= 5)
            name += "abcdefghijklmnopqrstuvwxyz012345"[r & 31];
        name += ".tmp";
        Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid() || errno != EEXIST) {
            tempName = std::move(name);
            return fd;
        }
    }
    errno = EEXIST;
    return Fd();
}

} // namespace

int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

SafeFileWriter::SafeFileWriter(const std::string &target)
    : m_target(absolutePath(target)), m_final(m_target)
{
    struct stat st;
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        createError(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be replaced; write into it.
        m_fd = Fd(::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!m_fd.valid())
            createError(errno);
        return;
    }
    if (exists) {
        // A file we may not write stays refused, as if it were opened in place.
        if (!Fd(::open(m_target.c_str(), O_WRONLY | O_CLOEXEC)).valid())
            createError(errno);
        if (char *real = ::realpath(m_target.c_str(), nullptr)) {
            m_final = real;
            std::free(real);
        }
    }
    m_fd = createTempBeside(m_final, m_temp);
    if (!m_fd.valid())
        createError(errno);
    if (exists) {
        // Best effort, since the content matters more than the bits. The owner
        // only changes when root replaces someone else's file.
        (void)::fchmod(m_fd.get(), st.st_mode & 07777);
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            (void)::fchown(m_fd.get(), st.st_uid, st.st_gid);
    }
}

SafeFileWriter::~SafeFileWriter()
{
    // After a commit nothing is left to drop: the file is closed and the
    // temporary name is gone.
    m_fd.reset();
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
}

void SafeFileWriter::createError(int err) const
{
    throw EFCreateError("Cannot create file \"" + m_target + "\". " + systemCause(err));
}

void SafeFileWriter::write(std::string_view bytes)
{
    m_failure = m_fd.valid() ? writeAll(m_fd.get(), bytes) : EBADF;
    if (m_failure != 0)
        throw EWriteError("Stream write error");
}

void SafeFileWriter::commit()
{
    if (!m_fd.valid()) {
        m_failure = EBADF;
        throw EWriteError("Stream write error");
    }
    if (!m_temp.empty() && ::fsync(m_fd.get()) != 0)
        m_failure = errno;
    const int closed = m_fd.close();
    if (m_failure == 0)
        m_failure = closed;
    if (m_failure != 0)
        throw EWriteError("Stream write error");
    if (m_temp.empty())
        return;
    if (::rename(m_temp.c_str(), m_final.c_str()) != 0)
        createError(errno);
    m_temp.clear();
    // Make the rename itself durable; the data is safe either way.
    const Fd dir(::open(folderPart(m_final).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        (void)::fsync(dir.get());
}

void writeFileSafely(const std::string &target, std::string_view bytes)
{
    SafeFileWriter writer(target);
    writer.write(bytes);
    writer.commit();
}
