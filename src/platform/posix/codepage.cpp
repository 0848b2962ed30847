#include "platform/codepage.h"

namespace platform {

// Text on Linux is UTF-8, whatever the locale says.
unsigned ansiCodePage()
{
    return 65001;
}

} // namespace platform
