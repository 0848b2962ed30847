#include "process/posix/hugepages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

TEST(HugePageTunables, AddTheSettingOnceAndGiveTheUsersOwnValueBack)
{
    struct Case {
        const char *current;                  // nullptr: unset
        std::optional<std::string> restartWith;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.hugetlb=1", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current ? c.current : "(unset)");
        const std::optional<std::string> value = hugepages::tunablesForRestart(c.current);
        EXPECT_EQ(value, c.restartWith);
        if (!value)
            continue;
        // What a restarted process puts back is what it was started from.
        const std::optional<std::string> before = hugepages::tunablesBeforeRestart(*value);
        if (c.current && *c.current)
            EXPECT_EQ(before, std::string(c.current));
        else
            EXPECT_EQ(before, std::nullopt);
    }
}

// The probe's report, run with `environment` and the shell's `redirections`
// after its report has been given descriptor 3.
std::string probe(const std::string &environment, const std::string &redirections = "")
{
    const std::string command =
        "env -u NEWADDR_HUGEPAGE_RESTART " + environment + " " SETUP_PROBE " 3>&1 " + redirections;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    ::pclose(pipe);
    return text;
}

TEST(ProcessSetUp, RestartsWithHugePagesAndLeavesTheEnvironmentAsItFoundIt)
{
    EXPECT_EQ(probe("-u GLIBC_TUNABLES"),
              "hugepages=1 tunables=(unset) marker=0 sigxfsz=ignored comm=setup_probe\n");
    EXPECT_EQ(probe("GLIBC_TUNABLES=glibc.malloc.arena_max=2"),
              "hugepages=1 tunables=glibc.malloc.arena_max=2 marker=0 sigxfsz=ignored comm=setup_probe\n");
    // The documented way to turn it off: no restart, nothing changed.
    EXPECT_EQ(probe("GLIBC_TUNABLES=glibc.malloc.hugetlb=0"),
              "hugepages=0 tunables=glibc.malloc.hugetlb=0 marker=0 sigxfsz=ignored comm=setup_probe\n");
}

TEST(ProcessSetUp, NotesClosedStandardDescriptorsAndOpensThemOnDevNull)
{
    // Noted in the process that goes on, whether it was restarted or not; each
    // open against its usual direction, so that using it fails.
    const char *const closedAll =
        " closed0=/dev/null(w) closed1=/dev/null(r) closed2=/dev/null(r)\n";
    EXPECT_EQ(probe("-u GLIBC_TUNABLES", "<&- >&- 2>&-"),
              std::string("hugepages=1 tunables=(unset) marker=0 sigxfsz=ignored comm=setup_probe") + closedAll);
    EXPECT_EQ(probe("GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "<&- >&- 2>&-"),
              std::string("hugepages=0 tunables=glibc.malloc.hugetlb=0 marker=0 sigxfsz=ignored comm=setup_probe") +
                  closedAll);
    // One closed between open ones keeps its own number.
    EXPECT_EQ(probe("-u GLIBC_TUNABLES", ">&-"),
              "hugepages=1 tunables=(unset) marker=0 sigxfsz=ignored comm=setup_probe closed1=/dev/null(r)\n");
    EXPECT_EQ(probe("-u GLIBC_TUNABLES", "</dev/null 2>&-"),
              "hugepages=1 tunables=(unset) marker=0 sigxfsz=ignored comm=setup_probe closed2=/dev/null(r)\n");
}

} // namespace
