// The open below must be the only one: the fortified inline one would stand in
// its way.
#undef _FORTIFY_SOURCE
#include "support/nounnamedfiles.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>

namespace {

std::atomic<int> g_active{0};

bool unnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// open as the C library has it, or refused for an unnamed file.
int openUnlessUnnamed(int (*real)(const char *, int, ...), const char *path, int flags, va_list args)
{
    // The rights come only with a new file.
    const mode_t mode = (flags & O_CREAT) || unnamed(flags) ? va_arg(args, mode_t) : 0;
    if (g_active.load() > 0 && unnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(path, flags, mode);
}

using Open = int (*)(const char *, int, ...);

} // namespace

NoUnnamedFiles::NoUnnamedFiles()
{
    ++g_active;
}

NoUnnamedFiles::~NoUnnamedFiles()
{
    --g_active;
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    const int fd = openUnlessUnnamed(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    va_list args;
    va_start(args, flags);
    const int fd = openUnlessUnnamed(real, path, flags, args);
    va_end(args);
    return fd;
}
