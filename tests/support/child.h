#pragma once
// Runs a piece of a test in a forked child, for conditions that must not touch
// the test process: a file-size limit, or the rights of an ordinary user.

#include "textfiles/errors.h"

#include <csignal>
#include <functional>
#include <new>
#include <string>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// "" when f returns, otherwise the kind of error and its message.
template <typename F>
std::string outcomeOf(F &&f)
{
    try {
        f();
        return "";
    } catch (const EFOpenError &e) {
        return std::string("EFOpenError: ") + e.what();
    } catch (const EFCreateError &e) {
        return std::string("EFCreateError: ") + e.what();
    } catch (const EWriteError &e) {
        return std::string("EWriteError: ") + e.what();
    } catch (const EInOutError &e) {
        return std::string("EInOutError: ") + e.what();
    } catch (const std::bad_alloc &) {
        return "bad_alloc";
    } catch (const std::exception &e) {
        return std::string("other: ") + e.what();
    }
}

// Becomes the unprivileged user "nobody"; for a child process only.
inline bool dropPrivileges()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// Caps the size of files this process writes at `bytes`; a write beyond it then
// fails with EFBIG instead of killing the process. For a child process only.
inline bool limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Runs `setup` then `body` in a forked child and returns the text body returned
// ("setup failed" when setup answered false).
inline std::string runInChild(const std::function<bool()> &setup, const std::function<std::string()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = setup() ? body() : std::string("setup failed");
        ssize_t ignored = ::write(fds[1], text.data(), text.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "child died";
    return text;
}

// Waits up to ten seconds for the child `pid` to end, and kills it if it has
// not. Returns the signal that ended it, 0 when it exited, -1 when it had to
// be killed.
inline int signalThatEnded(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Runs `body` with the rights of an ordinary user: directly when the tests do
// not run as root, otherwise in a child that has given up root's rights.
inline std::string asOrdinaryUser(const std::function<std::string()> &body)
{
    if (::geteuid() != 0)
        return body();
    return runInChild(dropPrivileges, body);
}
