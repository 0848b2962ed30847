#pragma once
// What an import appends to a pane, read in one piece: the file's lines joined
// with CR LF, with no final line break; reading stops at the first zero byte.
// The window imports in slices; this is the single append those slices must
// add up to. Throws EFOpenError or std::bad_alloc.

#include "reference/joined_text.h"
#include "textfiles/filereader.h"

#include <string>

inline std::string loadTextFile(const std::string &name)
{
    FileReader reader(name);
    LineJoiner joiner;
    forEachLine(reader, [&](std::string_view line) { joiner(line); });
    return std::move(joiner.text());
}
