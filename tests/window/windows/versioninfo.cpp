// Prints a program file's version record as Windows reads it (the API that
// Explorer's properties page uses): its own, which carries the window
// program's resources, or that of the file named as the argument.
// check-resources compares the output with the record the program must carry.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t *text)
{
    // The length of -1 makes the count include the terminating null, so "abc" gives 4 and the
    // string gets 3 characters. The second call's terminator lands on the string's own. A failed
    // conversion gives 0 and an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

void printNumber(const char *name, DWORD high, DWORD low)
{
    // Each DWORD packs two 16-bit parts, high half first: 0x00010002 and 0x00030004 print as
    // 1.2.3.4.
    std::printf("%s %u.%u.%u.%u\n", name, unsigned{HIWORD(high)}, unsigned{LOWORD(high)}, unsigned{HIWORD(low)},
                unsigned{LOWORD(low)});
}

} // namespace

int main(int argc, char **argv)
{
    wchar_t path[MAX_PATH];
    if (argc > 1)
        MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path, MAX_PATH);
    else
        GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<char> record(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, record.data())) {
        std::printf("no version record\n");
        return 1;
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The query returns pointers into the record buffer, so nothing is freed and the buffer must
    // outlive them.
    VerQueryValueW(record.data(), L"\\", reinterpret_cast<void **>(&fixed), &length);
    printNumber("FileVersion number", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    printNumber("ProductVersion number", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    WORD *translation = nullptr;
    VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length);
    // Only the first language and code page pair is used. The code page prints in decimal here but
    // goes into the string path below in hex.
    std::printf("Translation %04x %u\n", translation[0], translation[1]);
    wchar_t block[64];
    for (const wchar_t *name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                                L"LegalTrademarks", L"OriginalFilename", L"ProductName", L"ProductVersion",
                                L"Comments"}) {
        // Language 0x0409 with code page 1200 gives \StringFileInfo\040904b0\CompanyName. The
        // longest name, OriginalFilename, makes 41 characters, which fits the block.
        swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
        wchar_t *value = nullptr;
        // A string that is present but empty prints as "", distinct from one the record lacks.
        if (VerQueryValueW(record.data(), block, reinterpret_cast<void **>(&value), &length))
            std::printf("%s \"%s\"\n", narrow(name).c_str(), length ? narrow(value).c_str() : "");
        else
            std::printf("%s absent\n", narrow(name).c_str());
    }
    return 0;
}
