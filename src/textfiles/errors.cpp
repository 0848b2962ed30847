/*
 * Turns exceptions and system error codes into message text; systemCause sends the system's
 * wording through causeText.
 */
#include "textfiles/errors.h"

#include "platform/syserror.h"

#include <new>

std::string errorMessage(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return "Out of memory";
    return e.what();
}

std::string causeText(std::string description)
{
    while (!description.empty()) {
        // Unsigned, so that UTF-8 bytes from 0x80 up compare above the blank and end the trimming.
        const unsigned char c = static_cast<unsigned char>(description.back());
        if (c > ' ' && c != '.' && c != 0x7f) // blanks and control bytes go too
            break;
        description.pop_back();
    }
    return description;
}

std::string systemCause(int err)
{
    return causeText(platform::describeError(err));
}
