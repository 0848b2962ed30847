#include "platform/console.h"

namespace platform {

// A terminal takes UTF-8 as it is.
ErrorCode writeText(int fd, std::string_view text)
{
    return writeAll(fd, text);
}

} // namespace platform
