/*
 * Splits a byte text at its CR LF pairs and grows line lists within their byte limit. Both ways of
 * adding text check the room before any byte reaches the list through appendRaw, and both choose
 * the side of the line break by the list's last two bytes. A piecewise append fixes that side and
 * the old size at its start; finish closes it, and rollback cuts the list back to that size.
 */
#include "core/linelist.h"

#include <algorithm>
#include <cstring>

namespace linerules {

LineBounds nextLine(std::string_view text, std::size_t start)
{
    const char *base = text.data();
    const std::size_t size = text.size();
    // An LF at the very end leaves nothing to search, and memchr finds nothing.
    for (std::size_t pos = start;;) {
        const void *hit = std::memchr(base + pos, '\n', size - pos);
        if (!hit)
            return {size, size};
        const std::size_t lf = static_cast<std::size_t>(static_cast<const char *>(hit) - base);
        // A lone LF is part of the line, so the search goes on: in "a\nb\r\nc" from 0, the LF at 1
        // is passed over and the one at 4 gives {3, 5}. Testing lf > start also keeps lf - 1 from
        // wrapping at 0.
        if (lf > start && base[lf - 1] == '\r')
            return {lf - 1, lf + 1};
        pos = lf + 1;
    }
}

std::size_t crLfCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        const LineBounds line = nextLine(text, pos);
        if (line.end == text.size()) // the last piece, with no break after it
            break;
        pos = line.next;
    }
    return count;
}

std::size_t lineCountFromBreaks(std::string_view text, std::size_t breaks)
{
    return lastPieceEmpty(text) ? breaks : breaks + 1;
}

std::size_t lineCount(std::string_view text)
{
    return lineCountFromBreaks(text, crLfCount(text));
}

bool lastPieceEmpty(std::string_view text)
{
    return text.empty() || endsWithCrLf(text);
}

} // namespace linerules

ListFull::ListFull(std::size_t maxBytes)
    : std::length_error("窗格放不下这些文字：一个窗格最多容纳 " + std::to_string(maxBytes) +
                        " 个字节。这次没有加入任何文字，窗格保持原样")
{
}

namespace {

// Whether `more` bytes after `size` stay within `maxBytes`, without overflow.
bool fits(std::size_t size, std::size_t more, std::size_t maxBytes)
{
    return size <= maxBytes && more <= maxBytes - size;
}

} // namespace

void LineList::checkRoom(std::size_t more) const
{
    if (!fits(textView().size(), more, maxBytes()))
        throw ListFull(maxBytes());
}

void LineList::append(std::string_view s)
{
    static constexpr std::string_view crlf("\r\n");
    // Near the largest size_t the sum below would wrap to a small number and pass the check.
    if (s.size() > std::numeric_limits<std::size_t>::max() - crlf.size())
        throw ListFull(maxBytes());
    checkRoom(s.size() + crlf.size());
    if (linerules::lastPieceEmpty(tail()))
        appendRaw(s, crlf);
    else
        appendRaw(crlf, s);
}

PiecewiseAppend::PiecewiseAppend(LineList &list)
    : m_list(list), m_start(list.textView().size()), m_breakAfter(linerules::lastPieceEmpty(list.tail()))
{
    // Size and tail are read before this call, since from here the list may gather pieces outside
    // its text.
    m_list.appendBegins();
}

PiecewiseAppend::~PiecewiseAppend()
{
    if (m_open)
        rollback();
}

void PiecewiseAppend::add(std::string_view lines)
{
    // An empty piece leaves m_added unset, so finish still adds the break.
    if (lines.empty())
        return;
    if (!fits(m_start + m_addedBytes, lines.size(), m_list.maxBytes()))
        throw ListFull(m_list.maxBytes());
    m_added = true;
    m_list.appendRaw(lines, {});
    m_addedBytes += lines.size();
}

void PiecewiseAppend::finish()
{
    if (!m_added) {
        if (!fits(m_start, 2, m_list.maxBytes()))
            throw ListFull(m_list.maxBytes());
        m_list.appendRaw("\r\n", {});
    }
    m_list.appendEnds();
    // Cleared last: if anything above throws, the destructor still rolls back.
    m_open = false;
}

void PiecewiseAppend::rollback()
{
    m_list.truncate(m_start);
    m_open = false;
}

void StringLineList::appendRaw(std::string_view first, std::string_view second)
{
    m_text.append(first);
    m_text.append(second);
}

std::string LineList::tail() const
{
    const std::string_view text = textView();
    return std::string(text.substr(text.size() - std::min<std::size_t>(text.size(), 2)));
}
