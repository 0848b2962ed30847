#pragma once
// The code page the user's text files are in, as the system sees it.

namespace platform {

// The Windows number of the ANSI code page of the user's text: 65001 (UTF-8)
// on Linux; on Windows that of the current thread's locale (936 on a Chinese
// system), as the system's own 8-bit conversions use.
unsigned ansiCodePage();

} // namespace platform
