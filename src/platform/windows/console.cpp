#include "platform/console.h"

#include "platform/windows/wide.h"

#include <windows.h>
#include <io.h>

namespace platform {

// A console shows UTF-16 whatever its code page; a file or a pipe gets the
// UTF-8 bytes, as on Linux.
ErrorCode writeText(int fd, std::string_view text)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return writeAll(fd, text);
    const std::wstring wide = widen(text);
    for (std::size_t at = 0; at < wide.size();) {
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
        DWORD wrote = 0;
        if (!WriteConsoleW(handle, wide.data() + at, ask, &wrote, nullptr))
            return static_cast<ErrorCode>(GetLastError());
        if (wrote == 0)
            return errorFor(Failure::WroteNothing);
        at += wrote;
    }
    return 0;
}

} // namespace platform
