/*
 * Writes all the given bytes, going on after each partial write with what is left.
 */
#include "platform/console.h"
#include "platform/files.h"

namespace platform {

ErrorCode writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t wrote = 0;
        if (const ErrorCode err = writeSome(fd, bytes.data(), bytes.size(), wrote))
            return err;
        // Going round again with nothing taken might never end.
        if (wrote == 0)
            return errorFor(Failure::WroteNothing);
        bytes.remove_prefix(wrote);
    }
    return 0;
}

} // namespace platform
