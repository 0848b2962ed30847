#include "support/failingdisk.h"

#include <cerrno>
#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

namespace {

bool g_active = false;
FailingDisk::Call g_call = FailingDisk::Call::Fsync;
std::string g_folder;

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool failsHere(FailingDisk::Call call, int fd)
{
    if (!g_active || call != g_call)
        return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path);
    return n > 0 && std::string(path, static_cast<std::size_t>(n)).rfind(g_folder + "/", 0) == 0;
}

// Does the real call, then reports EIO if the file is one that fails. Which
// file it is must be asked first: after close the descriptor names nothing.
int callThenFail(FailingDisk::Call call, int (*real)(int), int fd)
{
    const bool fails = failsHere(call, fd);
    const int result = real(fd);
    if (!fails)
        return result;
    errno = EIO;
    return -1;
}

} // namespace

FailingDisk::FailingDisk(Call call, std::string folder)
{
    g_call = call;
    g_folder = std::move(folder);
    g_active = true;
}

FailingDisk::~FailingDisk()
{
    g_active = false;
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return callThenFail(FailingDisk::Call::Fsync, real, fd);
}

extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    return callThenFail(FailingDisk::Call::Close, real, fd);
}
