#pragma once
// UTF-8 inside the program, UTF-16 at the Windows call: the two conversions,
// for the Windows side of the platform layer and of the process set-up only.

#include <string>
#include <string_view>

namespace platform {

// `utf8` as UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view utf8);
// `utf16` as UTF-8; lone surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

} // namespace platform
