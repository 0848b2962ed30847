/*
 * Runs the program again through execv with a glibc malloc setting in its environment.
 */
#include "hugepages.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void restartWithHugePages(char **argv)
{
    static const char kSetting[] = "glibc.malloc.hugetlb";
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    // Also true after the restart, which keeps it from repeating for ever; a value set by the user
    // stands.
    if (tunables && std::strstr(tunables, kSetting))
        return;
    std::string value = std::string(kSetting) + "=1";
    if (tunables && *tunables)
        value = std::string(tunables) + ":" + value;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Could not restart: go on as we are.
}
