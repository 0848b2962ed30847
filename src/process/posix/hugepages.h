#pragma once
// Large lists live in a few big buffers, and with transparent huge pages the
// system fills them in a fraction of the time. glibc takes that setting only
// from the environment at start, so the program starts itself again, once, with
// GLIBC_TUNABLES=glibc.malloc.hugetlb=1 added: the same process id, arguments,
// open files, signal dispositions and process name. The restarted process then
// puts the environment back as it found it, so programs it starts inherit
// nothing. A GLIBC_TUNABLES that already names the setting (=0 turns huge pages
// off) means no restart, which is also what stops a second one.

#include <optional>
#include <string>

namespace hugepages {

// The GLIBC_TUNABLES value to restart with, given the current one (nullptr when
// unset); nothing when it already names the huge-page setting.
std::optional<std::string> tunablesForRestart(const char *current);

// The user's own GLIBC_TUNABLES, given the value the restart was made with;
// nothing when there was none.
std::optional<std::string> tunablesBeforeRestart(const std::string &restartedWith);

} // namespace hugepages
