#pragma once
// Text meant for a person, as opposed to file bytes. On Windows a console
// shows it through the wide-character call, so Chinese reads right in any
// console code page; redirected, it goes out as UTF-8 bytes, as on Linux.

#include "platform/syserror.h"

#include <string_view>

namespace platform {

// Writes the UTF-8 `text` to `fd`; 0, or the error of the write that failed.
ErrorCode writeText(int fd, std::string_view text);

// Writes all of `bytes` to `fd` unchanged, resuming after short writes. 0, or
// the error of the write that failed.
ErrorCode writeAll(int fd, std::string_view bytes);

} // namespace platform
