#include "platform/files.h"

#include "platform/windows/wide.h"

#include <algorithm>

#include <windows.h>
#include <fcntl.h>
#include <io.h>

namespace platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kMaxCall = std::size_t(1) << 30;

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

ErrorCode lastError()
{
    return static_cast<ErrorCode>(GetLastError());
}

// A descriptor for the handle, in binary mode; the handle is made without
// inheritance (no security attributes), so programs started later never get it.
int adopt(HANDLE handle, int flags, ErrorCode &err)
{
    if (handle == INVALID_HANDLE_VALUE) {
        err = lastError();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        err = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(handle);
        return -1;
    }
    err = 0;
    return fd;
}

HANDLE create(const std::string &name, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileW(widen(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A device (NUL, CON, COM1) has no attributes, but it is there when it opens:
// then it is neither a file nor a folder. Otherwise the error of the attributes.
ErrorCode describeDevice(const std::string &name, FileInfo &info)
{
    const ErrorCode err = lastError();
    const HANDLE device = create(name, 0, kShareAll, OPEN_EXISTING);
    if (device == INVALID_HANDLE_VALUE)
        return err;
    const bool isDevice = GetFileType(device) != FILE_TYPE_DISK;
    CloseHandle(device);
    if (!isDevice)
        return err;
    info = FileInfo();
    return 0;
}

} // namespace

int openForReading(const std::string &name, ErrorCode &err)
{
    return adopt(create(name, GENERIC_READ, kShareAll, OPEN_EXISTING), _O_RDONLY, err);
}

int openForWriting(const std::string &name, bool truncate, ErrorCode &err)
{
    const HANDLE handle = create(name, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    // A device (NUL, CON) cannot be emptied; a file on disk is.
    if (handle != INVALID_HANDLE_VALUE && truncate && GetFileType(handle) == FILE_TYPE_DISK &&
        !SetEndOfFile(handle)) {
        err = lastError();
        CloseHandle(handle);
        return -1;
    }
    return adopt(handle, _O_WRONLY, err);
}

// Opening a device or a pipe never waits for the other end here.
int openDeviceForWriting(const std::string &name, ErrorCode &err)
{
    return openForWriting(name, true, err);
}

// Windows has no files without a name; a named one is made instead.
int createUnnamed(const std::string &, ErrorCode &err)
{
    err = ERROR_NOT_SUPPORTED;
    return -1;
}

ErrorCode nameUnnamed(int, const std::string &)
{
    return ERROR_NOT_SUPPORTED;
}

int createNew(const std::string &name, ErrorCode &err)
{
    // Shared with nobody until it is finished and in place.
    return adopt(create(name, GENERIC_WRITE, 0, CREATE_NEW), _O_WRONLY, err);
}

ErrorCode closeFile(int fd)
{
    return _close(fd) == 0 ? 0 : lastError();
}

ErrorCode describeOpen(int fd, FileInfo &info)
{
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    info = FileInfo();
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return 0; // a console, a pipe: no size to check against
    // A handle the program was given (standard input) may not allow reading
    // its attributes: it is then read as a stream, with no size to check.
    BY_HANDLE_FILE_INFORMATION about;
    LARGE_INTEGER size{}, zero{}, at{};
    if (!GetFileInformationByHandle(handle, &about) || !GetFileSizeEx(handle, &size))
        return 0;
    info.isFolder = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isRegular = !info.isFolder;
    // A descriptor may start anywhere in its file (standard input may); count
    // from there.
    if (info.isRegular && SetFilePointerEx(handle, zero, &at, FILE_CURRENT) && at.QuadPart <= size.QuadPart)
        info.size = std::uint64_t(size.QuadPart - at.QuadPart);
    return 0;
}

ErrorCode describeName(const std::string &name, FileInfo &info)
{
    WIN32_FILE_ATTRIBUTE_DATA about;
    if (!GetFileAttributesExW(widen(name).c_str(), GetFileExInfoStandard, &about))
        return describeDevice(name, info);
    info = FileInfo();
    info.isFolder = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isRegular = !info.isFolder;
    info.size = (std::uint64_t(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    return 0;
}

ErrorCode readSome(int fd, char *buffer, std::size_t size, std::size_t &got)
{
    DWORD n = 0;
    got = 0;
    if (!ReadFile(handleOf(fd), buffer, static_cast<DWORD>(std::min(size, kMaxCall)), &n, nullptr)) {
        const ErrorCode err = lastError();
        // The writer of a pipe has gone: the end of its text.
        return err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF ? 0 : err;
    }
    got = n;
    return 0;
}

ErrorCode writeSome(int fd, const char *bytes, std::size_t size, std::size_t &wrote)
{
    DWORD n = 0;
    wrote = 0;
    if (!WriteFile(handleOf(fd), bytes, static_cast<DWORD>(std::min(size, kMaxCall)), &n, nullptr))
        return lastError();
    wrote = n;
    return 0;
}

ErrorCode flushToDisk(int fd)
{
    return FlushFileBuffers(handleOf(fd)) ? 0 : lastError();
}

ErrorCode emptyFile(int fd)
{
    const HANDLE handle = handleOf(fd);
    const LARGE_INTEGER start{};
    return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle) ? 0 : lastError();
}

// Rights on Windows come from the folder a file is in; a replaced file's
// attributes are not carried over.
void copyRights(int, const FileInfo &) {}

ErrorCode replaceFile(const std::string &from, const std::string &to)
{
    // One step, replacing the old file, and done on the disk before it returns.
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : lastError();
}

// MOVEFILE_WRITE_THROUGH already made the replace durable.
void syncFolder(const std::string &) {}

void removeFile(const std::string &name)
{
    (void)DeleteFileW(widen(name).c_str());
}

// Not done on Windows: a program ended from outside (Ctrl+C in a console, the
// task manager) leaves its temporary file behind there.
int registerTemporary(const std::string &)
{
    return -1;
}

void unregisterTemporary(int) {}

// Links are rare on Windows, and a replace through one replaces the link.
ErrorCode followLinks(const std::string &name, std::string &final)
{
    final = name;
    return 0;
}

std::uint64_t processNumber()
{
    return GetCurrentProcessId();
}

} // namespace platform
