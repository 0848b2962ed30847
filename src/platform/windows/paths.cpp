#include "platform/paths.h"

#include "platform/windows/wide.h"

#include <vector>

#include <windows.h>

namespace platform {

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool hasDrive(const std::string &name)
{
    const char c = static_cast<char>(name.size() >= 2 ? name[0] | 0x20 : 0);
    return c >= 'a' && c <= 'z' && name[1] == ':';
}

bool isUnc(const std::string &name)
{
    return name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1]);
}

} // namespace

bool isAbsolute(const std::string &name)
{
    return (hasDrive(name) && name.size() >= 3 && isSeparator(name[2])) || isUnc(name);
}

std::string absolute(const std::string &name)
{
    if (isAbsolute(name) || name.empty())
        return name;
    // "a.txt", "\a.txt" (the current drive) and "C:a.txt" (that drive's current
    // folder) all need the system to say where they are.
    const std::wstring wide = widen(name);
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0)
            return name;
        if (n < buffer.size())
            return narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(n);
    }
}

std::size_t folderEnd(const std::string &name)
{
    return name.find_last_of("\\/:");
}

std::size_t nextSeparator(const std::string &name, std::size_t from)
{
    return from >= name.size() ? std::string::npos : name.find_first_of("\\/", from);
}

std::size_t rootLength(const std::string &path)
{
    if (hasDrive(path))
        return path.size() >= 3 && isSeparator(path[2]) ? 3 : 2;
    if (!isUnc(path))
        return 1;
    // \\server\share\ (or \\?\C:\): the server and the share are no folders.
    std::size_t end = nextSeparator(path, 2);
    if (end != std::string::npos)
        end = nextSeparator(path, end + 1);
    return end == std::string::npos ? path.size() : end + 1;
}

MakeFolder makeFolder(const std::string &path)
{
    const std::wstring wide = widen(path);
    if (CreateDirectoryW(wide.c_str(), nullptr))
        return MakeFolder::Made;
    const DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS)
        return MakeFolder::Exists;
    // A drive's root refuses to be made rather than saying it exists.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES ? MakeFolder::Exists : MakeFolder::Failed;
}

} // namespace platform
