#pragma once
// An owned file descriptor, closed exactly once when its owner goes, on every
// path out, failures included.

#include "platform/files.h"

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    // Any descriptor counts, 0 too: with standard input closed, the next file
    // opened gets it.
    bool valid() const { return m_fd >= 0; }

    // Gives the descriptor up without closing it.
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

    // Closes the descriptor held, if any, when nobody asks how that went.
    void reset() noexcept
    {
        if (valid())
            (void)platform::closeFile(release());
    }

    // Closes the descriptor held now. Returns 0, or the error of a close that
    // failed (the descriptor is gone either way); an error when none is held.
    platform::ErrorCode close() noexcept
    {
        return valid() ? platform::closeFile(release()) : platform::errorFor(platform::Failure::NotOpen);
    }

private:
    int m_fd = -1;
};
