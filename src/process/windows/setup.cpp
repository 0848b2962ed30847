#include "process/setup.h"

#include "platform/windows/wide.h"

#include <algorithm>

#include <windows.h>
#include <shellapi.h>

namespace {

bool hasWildcard(const std::wstring &arg)
{
    return arg.find_first_of(L"*?") != std::wstring::npos;
}

// The files `pattern` matches, in name order, with the folder part as the user
// typed it; nothing when none matches. Folders never match, as the names are
// files to read.
std::vector<std::wstring> matchingFiles(const std::wstring &pattern)
{
    const std::size_t slash = pattern.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : pattern.substr(0, slash + 1);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The order the file system lists them in differs between systems; the
    // order of a folder window does not.
    std::sort(names.begin(), names.end(), [](const std::wstring &a, const std::wstring &b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    for (std::wstring &name : names)
        name = folder + name;
    return names;
}

} // namespace

// Windows needs no huge-page restart (its heap takes large blocks straight from
// the system) and has no SIGXFSZ; the standard handles are left as they are.
ClosedStreams setUpProcess(char **)
{
    return {};
}

// The console hands each program its command line whole, and expanding "*" and
// "?" is the program's own job there. argv, in the ANSI code page, could not
// hold every name: the wide command line can.
std::vector<std::string> programArguments(int, char **)
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        const std::wstring arg = wide[i];
        const std::vector<std::wstring> files = hasWildcard(arg) ? matchingFiles(arg) : std::vector<std::wstring>();
        if (files.empty())
            args.push_back(platform::narrow(arg));
        for (const std::wstring &file : files)
            args.push_back(platform::narrow(file));
    }
    LocalFree(wide);
    return args;
}
