#pragma once
// What every program of the project does first thing in main, before anything
// else runs.
//
// Large lists live in a few big buffers, and with transparent huge pages the
// system fills them in a fraction of the time. glibc takes that setting only
// from the environment at start, so the program starts itself again, once, with
// GLIBC_TUNABLES=glibc.malloc.hugetlb=1 added: the same process id, arguments,
// open files and signal dispositions. The restarted process then puts the
// environment back as it found it, so programs it starts inherit nothing.
// A GLIBC_TUNABLES that already names the setting (=0 turns huge pages off)
// means no restart, which is also what stops a second one.

#include <optional>
#include <string>

// Restarts for huge pages where needed and ignores SIGXFSZ, so that a write past
// a file-size limit fails with an error instead of killing the program. Returns
// in the process that goes on; never fails (without a restart the program just
// runs without huge pages).
void setUpProcess(char **argv);

namespace hugepages {

// The GLIBC_TUNABLES value to restart with, given the current one (nullptr when
// unset); nothing when it already names the huge-page setting.
std::optional<std::string> tunablesForRestart(const char *current);

// The user's own GLIBC_TUNABLES, given the value the restart was made with;
// nothing when there was none.
std::optional<std::string> tunablesBeforeRestart(const std::string &restartedWith);

} // namespace hugepages
