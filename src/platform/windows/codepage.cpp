#include "platform/codepage.h"

#include <windows.h>

namespace platform {

// The thread locale's ANSI code page (CP_THREAD_ACP), as the system's own
// conversions of 8-bit text use; the system's when the locale names none.
unsigned ansiCodePage()
{
    DWORD number = 0;
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<wchar_t *>(&number), sizeof number / sizeof(wchar_t)) &&
        number != 0)
        return number;
    return GetACP();
}

} // namespace platform
