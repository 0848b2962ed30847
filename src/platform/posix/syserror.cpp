#include "platform/syserror.h"

#include <cerrno>
#include <cstring>

namespace platform {

ErrorCode errorFor(Failure failure)
{
    switch (failure) {
    case Failure::IsFolder:
        return EISDIR;
    case Failure::NotOpen:
        return EBADF;
    case Failure::NameTaken:
        return EEXIST;
    case Failure::WroteNothing:
        break;
    }
    return EIO;
}

bool isNameTaken(ErrorCode err)
{
    return err == EEXIST;
}

bool isWriteRefused(ErrorCode err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

std::string describeError(ErrorCode err)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in the buffer.
    return ::strerror_r(err, buffer, sizeof buffer);
}

} // namespace platform
