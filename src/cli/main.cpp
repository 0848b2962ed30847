#include "cli/newaddr.h"
#include "process/setup.h"

#include <clocale>

int main(int argc, char **argv)
{
    setUpProcess(argv);
    // The system's error causes then read in the user's language. Only the C
    // locale is set: a global C++ locale could group the digits of the counts.
    std::setlocale(LC_ALL, "");
    return runNewaddr(programArguments(argc, argv));
}
