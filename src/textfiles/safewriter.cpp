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

// Puts a file under a name beside `path` that no file has yet: `tryName`
// makes the file under the name it is given, and fails with a name-taken error
// when the name exists. `tempName` gets the name that worked.
template <typename TryName>
platform::ErrorCode nameBeside(const std::string &path, std::string &tempName, TryName tryName)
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
        const platform::ErrorCode err = tryName(name);
        if (!platform::isNameTaken(err)) {
            if (err == 0)
                tempName = std::move(name);
            return err;
        }
    }
    return platform::errorFor(platform::Failure::NameTaken);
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
    m_fd = createTemp(err);
    if (!m_fd.valid()) {
        if (!existing.valid() || !platform::isWriteRefused(err))
            createError(err);
        // No file can be made beside it, but the file itself may be written.
        m_fd = std::move(existing);
        m_toEmpty = true;
        return;
    }
    m_replaces = true;
    // Best effort, since the content matters more than the rights.
    if (exists)
        platform::copyRights(m_fd.get(), info);
}

SafeFileWriter::~SafeFileWriter()
{
    // After a commit nothing is left to drop: the file is closed and the
    // temporary name is gone. An unnamed file goes with its descriptor.
    m_fd.reset();
    forgetTemp();
}

Fd SafeFileWriter::createTemp(int &err)
{
    const std::string folder = folderPart(m_final);
    Fd fd(platform::createUnnamed(folder, err));
    if (fd.valid()) {
        m_unnamed = true;
        return fd;
    }
    // Whatever kept the unnamed file from being made, a named one gives the
    // cause a user knows from any other file.
    err = nameBeside(m_final, m_temp, [&](const std::string &name) {
        platform::ErrorCode created = 0;
        fd = Fd(platform::createNew(name, created));
        return created;
    });
    if (fd.valid())
        m_ticket = platform::registerTemporary(m_temp);
    return fd;
}

int SafeFileWriter::nameTemp()
{
    const platform::ErrorCode err = nameBeside(m_final, m_temp, [&](const std::string &name) {
        return platform::nameUnnamed(m_fd.get(), name);
    });
    if (err == 0) {
        m_unnamed = false;
        m_ticket = platform::registerTemporary(m_temp);
    }
    return err;
}

void SafeFileWriter::forgetTemp()
{
    if (!m_temp.empty())
        platform::removeFile(m_temp);
    m_temp.clear();
    platform::unregisterTemporary(m_ticket);
    m_ticket = -1;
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
    // An unnamed file can only be named while it is open.
    if (m_failure == 0 && m_unnamed) {
        if (const int err = nameTemp()) {
            m_fd.reset();
            createError(err);
        }
    }
    const int closed = m_fd.close();
    if (m_failure == 0)
        m_failure = closed;
    if (m_failure != 0)
        throw EWriteError("Stream write error");
    if (!m_replaces)
        return;
    if (const platform::ErrorCode err = platform::replaceFile(m_temp, m_final))
        createError(err);
    m_temp.clear();
    forgetTemp();
    // Make the replace itself durable; the data is safe either way.
    platform::syncFolder(folderPart(m_final));
}

void writeFileSafely(const std::string &target, std::string_view bytes)
{
    SafeFileWriter writer(target);
    writer.write(bytes);
    writer.commit();
}
