#pragma once
// The file reading rules written straight out, byte by byte, for tests, fuzz
// targets and benchmarks to hold the block-fed splitter against: a line runs to
// the next CR or LF; then one CR is passed over if one follows, and after it one
// LF; the first zero byte ends the text.

#include <string>
#include <vector>

inline std::vector<std::string> referenceLines(const std::string &bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
            ++pos;
        lines.push_back(text.substr(start, pos - start));
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

// `lines` joined by CR LF, with no line break after the last: what an import
// appends to a pane.
inline std::string joinedLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}
