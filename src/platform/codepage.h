#pragma once
// The code page the user's text files are in, as the system sees it, and the
// system's conversions of text in it.

#include <string>
#include <string_view>

namespace platform {

// The Windows number of the ANSI code page of the user's text: 65001 (UTF-8)
// on Linux; on Windows that of the current thread's locale (936 on a Chinese
// system), as the system's own 8-bit conversions use.
unsigned ansiCodePage();

// `bytes`, text in the code page numbered `page`, as UTF-16, converted as the
// system converts it; a byte that starts no character of the page becomes
// U+FFFD. Never throws but std::bad_alloc.
std::u16string decodeCodePage(std::string_view bytes, unsigned page);
// `text` in the code page numbered `page`; a character the page lacks
// becomes "?", as in any program of that page. Never throws but std::bad_alloc.
std::string encodeCodePage(std::u16string_view text, unsigned page);

} // namespace platform
