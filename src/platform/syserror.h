#pragma once
// The system's error numbers and their descriptions. An ErrorCode is what the
// system itself reports: errno here on Linux, the GetLastError() value on
// Windows. The layers above keep it and hand it back here, never read it.

#include <string>

namespace platform {

using ErrorCode = int;

// Conditions the layers above detect themselves and report as a system error.
enum class Failure {
    IsFolder,     // a folder was named where a file belongs
    WroteNothing, // a write took no byte
    NotOpen,      // no file is open to write to
    NameTaken,    // every name tried for a new file was taken
};

// The system's code for `failure`, as its own calls would report it.
ErrorCode errorFor(Failure failure);

// True when `err` means the name already exists.
bool isNameTaken(ErrorCode err);

// True when `err` means a file may not be made or changed there: rights that
// lack, or a file system mounted read-only.
bool isWriteRefused(ErrorCode err);

// The system's description of `err`, as UTF-8 text in the user's language,
// unchanged otherwise. Never fails.
std::string describeError(ErrorCode err);

} // namespace platform
