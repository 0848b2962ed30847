#pragma once
// How a text file's bytes become lines. A line runs to the next CR, the next LF
// or the end of the text; then one CR is passed over if one follows, and after
// it one LF if one follows. So CR LF, a lone CR and a lone LF each end one line,
// while LF CR and CR CR LF each end two lines with an empty line between them.
// A line break at the very end opens no further line, and the first zero byte
// ends the text for good. No byte is ever converted.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Calls sink(std::string_view line) for each line that a break closes in
// data[pos, size), a text with no zero byte, and returns where the rest that
// no break closes starts (size when there is none). `crAtEnd` tells whether
// the text ends with a CR that closed a line, whose LF may come after it.
template <typename Sink>
std::size_t closedLines(const char *data, std::size_t pos, std::size_t size, bool &crAtEnd, Sink &&sink)
{
    crAtEnd = false;
    // Positions of the next CR and the next LF at or after pos (size when none).
    // Each is searched again only once pos has passed it, so a file that uses
    // only one kind of break is still scanned once per kind, not once per line.
    auto next = [&](char c) {
        const void *hit = std::memchr(data + pos, c, size - pos);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - data) : size;
    };
    std::size_t cr = next('\r');
    std::size_t lf = next('\n');
    while (pos < size) {
        if (cr < pos)
            cr = next('\r');
        if (lf < pos)
            lf = next('\n');
        const std::size_t stop = std::min(cr, lf);
        if (stop == size)
            return pos;
        sink(std::string_view(data + pos, stop - pos));
        pos = stop + 1;
        if (data[stop] == '\r') {
            if (pos == size)
                crAtEnd = true;
            else if (data[pos] == '\n')
                ++pos;
        }
    }
    return pos;
}

// Splits a byte stream fed in blocks of any size. A CR at the end of one block
// and an LF at the start of the next make one line break, exactly as if the
// blocks had come in one piece.
class LineSplitter {
public:
    // Calls sink(std::string_view line) for every line the block completes. The
    // view is valid only during the call. Does nothing once the text has ended.
    // Throws only what the sink throws, or std::bad_alloc.
    template <typename Sink>
    void feed(std::string_view block, Sink &&sink);

    // Ends the text: hands a last line that no line break closed to the sink.
    template <typename Sink>
    void finish(Sink &&sink);

    // True once a zero byte has been seen (or finish called): later bytes are ignored.
    bool ended() const { return m_ended; }

    // Hands what the open line holds so far to piece(std::string_view bytes)
    // and forgets it, so that a line of any length is taken in pieces instead
    // of held whole. The line's rest then comes to the sink of feed or finish
    // as usual, possibly empty, and handedOut() is true during that call; it
    // is also true during the calls of piece after the first for a line.
    template <typename Piece>
    void handOut(Piece &&piece);
    bool handedOut() const { return m_handedOut; }

private:
    std::string m_partial;  // the start of a line that runs on into the next block
    bool m_afterCr = false; // the last block ended with a CR that closed a line
    bool m_ended = false;
    bool m_handedOut = false; // part of the open line went to handOut
};

template <typename Sink>
void LineSplitter::feed(std::string_view block, Sink &&sink)
{
    if (m_ended || block.empty())
        return;
    const char *const data = block.data();
    std::size_t size = block.size();
    if (const void *nul = std::memchr(data, '\0', size)) {
        size = static_cast<std::size_t>(static_cast<const char *>(nul) - data);
        m_ended = true;
    }
    std::size_t pos = 0;
    if (m_afterCr) {
        // A zero byte at the very start leaves size 0, and data[0] is that byte.
        m_afterCr = false;
        if (data[0] == '\n')
            pos = 1;
    }

    bool crAtEnd = false;
    const std::size_t rest = closedLines(data, pos, size, crAtEnd, [&](std::string_view line) {
        // Only the first line of a block can have begun in the block before.
        if (m_partial.empty()) {
            sink(line);
        } else {
            m_partial.append(line);
            sink(std::string_view(m_partial));
            m_partial.clear();
        }
        m_handedOut = false;
    });
    m_afterCr = crAtEnd;
    m_partial.append(data + rest, size - rest);
}

template <typename Sink>
void LineSplitter::finish(Sink &&sink)
{
    // Every empty line was closed by a break, so only bytes left over make a line.
    if (!m_partial.empty() || m_handedOut) {
        sink(std::string_view(m_partial));
        m_partial.clear();
        m_handedOut = false;
    }
    m_ended = true;
}

template <typename Piece>
void LineSplitter::handOut(Piece &&piece)
{
    if (m_partial.empty())
        return;
    piece(std::string_view(m_partial));
    m_partial.clear();
    m_handedOut = true;
}
