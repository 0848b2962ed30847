#pragma once
// The block-fed splitter's lines joined with CR LF and no break after the last,
// in one piece: what the window's sliced import must add up to, for tests, fuzz
// targets and benchmarks.

#include "textfiles/linesplitter.h"

#include <string>
#include <string_view>

// Joins lines with CR LF between them and no break after the last one: the text
// that the import appends to a pane.
class LineJoiner {
public:
    void operator()(std::string_view line)
    {
        if (m_any)
            m_text.append("\r\n", 2);
        m_any = true;
        m_text.append(line);
    }
    std::string &text() { return m_text; }

private:
    std::string m_text;
    bool m_any = false;
};

// The lines of a whole text, joined with CR LF and without a final line break.
// An empty text, one whose first byte is zero, and the text CR LF all give the
// empty text. Fails only with std::bad_alloc.
inline std::string joinLines(std::string_view bytes)
{
    LineJoiner joiner;
    joiner.text().reserve(bytes.size());
    LineSplitter splitter;
    splitter.feed(bytes, joiner);
    splitter.finish(joiner);
    return std::move(joiner.text());
}
