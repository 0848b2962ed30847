#include "cli/newaddr.h"
#include "process/setup.h"

#include <clocale>

int main(int argc, char **argv)
{
    const ClosedStreams closed = setUpProcess(argv);
    // The system's error causes then read in the user's language. Only the C
    // locale is set: a global C++ locale could group the digits of the counts.
    std::setlocale(LC_ALL, "");
    // A stream the program was started without stays unused: "-" or the
    // output then fails instead of reading or writing the /dev/null in its place.
    CliStreams streams;
    if (closed.in)
        streams.in = -1;
    if (closed.out)
        streams.out = -1;
    if (closed.err)
        streams.err = -1;
    return runNewaddr(programArguments(argc, argv), streams);
}
