#include "textfiles/safewriter.h"

#include "platform/console.h"
#include "platform/files.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"

#include <chrono>
#include <random>

namespace {

std::string baseName(const std::string &path)
{
    return path.substr(folderPart(path).size());
}

// A name beside `path` that no file has yet, created exclusively, which the
// system gives the usual rights of a new file.
Fd createTempBeside(const std::string &path, std::string &tempName, platform::ErrorCode &err)
{
    static std::mt19937_64 rng(static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (platform::processNumber() << 32));
    // Keep the temporary name short enough for any name the target may have.
    const std::string stem = folderPart(path) + "." + baseName(path).substr(0, 100) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        std::uint64_t r = rng();
        for (int i = 0; i < 8; ++i, r >>= 5)
            name += "abcdefghijklmnopqrstuvwxyz012345"[r & 31];
        name += ".tmp";
        Fd fd(platform::createNew(name, err));
        if (fd.valid() || !platform::isNameTaken(err)) {
            if (fd.valid())
                tempName = std::move(name);
            return fd;
        }
    }
    err = platform::errorFor(platform::Failure::NameTaken);
    return Fd();
}

} // namespace

int writeAll(int fd, std::string_view bytes)
{
    return platform::writeAll(fd, bytes);
}

SafeFileWriter::SafeFileWriter(const std::string &target)
    : m_target(absolutePath(target))
{
    if (const platform::ErrorCode err = platform::followLinks(m_target, m_final))
        createError(err);
    platform::FileInfo info;
    const bool exists = platform::describeName(m_final, info) == 0;
    if (exists && info.isFolder)
        createError(platform::errorFor(platform::Failure::IsFolder));
    platform::ErrorCode err = 0;
    if (exists && !info.isRegular) {
        // A device or a pipe cannot be replaced; write into it, unless it is
        // a pipe that nobody reads, which would hold the write for ever.
        m_fd = Fd(platform::openDeviceForWriting(m_final, err));
        if (!m_fd.valid())
            createError(err);
        return;
    }
    Fd existing;
    if (exists) {
        // A file we may not write stays refused, as if it were opened in place.
        existing = Fd(platform::openForWriting(m_final, false, err));
        if (!existing.valid())
            createError(err);
    }
    m_durable = true;
    m_fd = createTempBeside(m_final, m_temp, err);
    if (!m_fd.valid()) {
        if (!existing.valid() || !platform::isWriteRefused(err))
            createError(err);
        // No file can be made beside it, but the file itself may be written.
        m_fd = std::move(existing);
        m_toEmpty = true;
        return;
    }
    // Best effort, since the content matters more than the rights.
    if (exists)
        platform::copyRights(m_fd.get(), info);
}

SafeFileWriter::~SafeFileWriter()
{
    // After a commit nothing is left to drop: the file is closed and the
    // temporary name is gone.
    m_fd.reset();
    if (!m_temp.empty())
        platform::removeFile(m_temp);
}

int SafeFileWriter::emptyInPlace()
{
    if (!m_toEmpty)
        return 0;
    m_toEmpty = false;
    return platform::emptyFile(m_fd.get());
}

void SafeFileWriter::createError(int err) const
{
    throw EFCreateError("Cannot create file \"" + m_target + "\". " + systemCause(err));
}

void SafeFileWriter::write(std::string_view bytes)
{
    if (!m_fd.valid())
        m_failure = platform::errorFor(platform::Failure::NotOpen);
    else if ((m_failure = emptyInPlace()) == 0)
        m_failure = writeAll(m_fd.get(), bytes);
    if (m_failure != 0)
        throw EWriteError("Stream write error");
}

void SafeFileWriter::commit()
{
    if (!m_fd.valid()) {
        m_failure = platform::errorFor(platform::Failure::NotOpen);
        throw EWriteError("Stream write error");
    }
    if (m_failure == 0)
        m_failure = emptyInPlace();
    if (m_failure == 0 && m_durable)
        m_failure = platform::flushToDisk(m_fd.get());
    const int closed = m_fd.close();
    if (m_failure == 0)
        m_failure = closed;
    if (m_failure != 0)
        throw EWriteError("Stream write error");
    if (m_temp.empty())
        return;
    if (const platform::ErrorCode err = platform::replaceFile(m_temp, m_final))
        createError(err);
    m_temp.clear();
    // Make the replace itself durable; the data is safe either way.
    platform::syncFolder(folderPart(m_final));
}

void writeFileSafely(const std::string &target, std::string_view bytes)
{
    SafeFileWriter writer(target);
    writer.write(bytes);
    writer.commit();
}
