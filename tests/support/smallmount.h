#pragma once
// A tiny tmpfs mounted on a folder for the life of the object: a disk that
// really fills up. Mounting needs privileges that a test run may not have; the
// test then skips with reason().

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>

class SmallTmpfs {
public:
    // Makes the folder `where` and mounts a tmpfs of `size` (as mount's size
    // option, "64k") on it.
    SmallTmpfs(std::string where, const char *size) : m_where(std::move(where))
    {
        ::mkdir(m_where.c_str(), 0755);
        const std::string options = std::string("size=") + size + ",mode=0755";
        m_mounted = ::mount("tmpfs", m_where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_mounted)
            m_reason = "cannot mount a tmpfs on " + m_where + ": " + std::strerror(errno);
    }
    ~SmallTmpfs()
    {
        // Detached if something still holds it open, so the folder can go.
        if (m_mounted && ::umount(m_where.c_str()) != 0)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &reason() const { return m_reason; }

private:
    std::string m_where;
    std::string m_reason;
    bool m_mounted = false;
};
