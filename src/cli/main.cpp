#include "hugepages.h"
#include "newaddr.h"

#include <csignal>

int main(int argc, char **argv)
{
    restartWithHugePages(argv);
    // Past a file-size limit, a write should fail and clean up, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    return runNewaddr(std::vector<std::string>(argv + 1, argv + argc));
}
