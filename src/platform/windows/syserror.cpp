/*
 * Maps the platform layer's failure conditions to Windows error codes, sorts such codes into
 * classes and asks the system for their text.
 */
#include "platform/syserror.h"

#include "platform/windows/wide.h"

#include <windows.h>

namespace platform {

ErrorCode errorFor(Failure failure)
{
    switch (failure) {
    case Failure::IsFolder:
        return ERROR_ACCESS_DENIED; // what Windows itself says when a folder is opened as a file
    case Failure::WroteNothing:
        return ERROR_WRITE_FAULT;
    case Failure::NotOpen:
        return ERROR_INVALID_HANDLE;
    case Failure::NameTaken:
        break;
    }
    return ERROR_FILE_EXISTS;
}

bool isNameTaken(ErrorCode err)
{
    // Making a new file reports the first code, making a folder the second.
    return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

bool isWriteRefused(ErrorCode err)
{
    return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT;
}

std::string describeError(ErrorCode err)
{
    // Language 0: the user's own, as Windows chooses it.
    wchar_t *text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast; IGNORE_INSERTS keeps marks such as %1, for which no arguments are given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        static_cast<DWORD>(err), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0 || !text)
        return "Error " + std::to_string(err);
    const std::string description = narrow(std::wstring_view(text, length));
    LocalFree(text);
    return description;
}

} // namespace platform
