#include "cli/newaddr.h"
#include "process/setup.h"

int main(int argc, char **argv)
{
    setUpProcess(argv);
    return runNewaddr(std::vector<std::string>(argv + 1, argv + argc));
}
