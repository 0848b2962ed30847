#pragma once
// Line i of a list (0-based) without its break, for tests and the literal
// extraction, which read lists by index; the empty text when i is at or beyond
// the line count. The program itself only walks lists from first to last.

#include "core/linelist.h"

#include <string>

inline std::string lineAt(const LineList &list, std::size_t i)
{
    const std::string_view text = list.textView();
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) {
        const linerules::LineBounds line = linerules::nextLine(text, pos);
        if (n == i)
            return std::string(text.substr(pos, line.end - pos));
        pos = line.next;
    }
    return {};
}
