#pragma once
// A file whose reads start failing part-way, as on a failing disk. The
// descriptor this process holds open on the file is swapped for one on
// /proc/self/mem, whose read at address 0 (never mapped) the kernel answers
// with EIO: the reader's next read fails for real, with the real cause.

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Makes the next read of `name`, which this process holds open once, fail with
// EIO. False when no descriptor is open on it.
inline bool failNextReadOf(const std::string &name)
{
    char *real = ::realpath(name.c_str(), nullptr);
    if (!real)
        return false;
    const std::string target = real;
    std::free(real);
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    int found = -1;
    while (const dirent *entry = ::readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char path[4096];
        const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
        if (n > 0 && std::string(path, static_cast<std::size_t>(n)) == target)
            found = std::atoi(entry->d_name);
    }
    ::closedir(fds);
    const int memory = found >= 0 ? ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC) : -1;
    if (memory < 0)
        return false;
    const bool swapped = ::dup3(memory, found, O_CLOEXEC) == found;
    ::close(memory);
    return swapped;
}
