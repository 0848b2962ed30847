/*
 * Finds the thread's ANSI code page and converts text between a given page and UTF-16, calling the
 * system once to measure the result and again to fill it.
 */
#include "platform/codepage.h"

#include <windows.h>

namespace platform {

// The thread locale's ANSI code page (CP_THREAD_ACP), as the system's own
// conversions of 8-bit text use; the system's when the locale names none.
unsigned ansiCodePage()
{
    DWORD number = 0;
    // The number is written as a DWORD into what the call takes for a character buffer, so its
    // size is counted in wchar_t: 4 / 2 = 2.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<wchar_t *>(&number), sizeof number / sizeof(wchar_t)) &&
        number != 0)
        return number;
    return GetACP();
}

std::u16string decodeCodePage(std::string_view bytes, unsigned page)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    // A count of 0 here means the conversion failed; the caller then gets empty text, the same as
    // for empty input.
    if (units > 0)
        MultiByteToWideChar(page, 0, bytes.data(), size, reinterpret_cast<wchar_t *>(text.data()), units);
    return text;
}

std::string encodeCodePage(std::u16string_view text, unsigned page)
{
    if (text.empty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int size = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(page, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(page, 0, wide, size, out.data(), bytes, nullptr, nullptr);
    return out;
}

} // namespace platform
