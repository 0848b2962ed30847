#pragma once
// A file's bytes read whole through the program's own reader, so that names
// outside the ANSI code page work on Windows, where std::ifstream takes
// narrow names in that code page.

#include "textfiles/filereader.h"

#include <string>

inline std::string readThroughReader(const std::string &name)
{
    FileReader reader(name);
    std::string bytes;
    char block[4096];
    while (const std::size_t n = reader.read(block, sizeof block))
        bytes.append(block, n);
    return bytes;
}
