#include "textfiles/lineblocks.h"

#include <algorithm>
#include <cstring>

namespace {

// The last position in (0, size] of `data` where a line starts, as far as the
// bytes tell: after an LF, or after a CR whose next byte is known and is no
// LF. Only bytes from `from` on are looked at; 0 when none starts there.
std::size_t lastLineStart(const char *data, std::size_t from, std::size_t size)
{
    for (std::size_t i = size; i-- > from;) {
        if (data[i] == '\n')
            return i + 1;
        // The byte after it was passed over, so it is no LF.
        if (data[i] == '\r' && i + 1 < size)
            return i + 1;
    }
    return 0;
}

} // namespace

void BlockBuffer::reserve(std::size_t size, std::size_t keep)
{
    if (size <= m_capacity)
        return;
    const std::size_t capacity = std::max(size, m_capacity + m_capacity / 2);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (keep > 0)
        std::memcpy(bigger.get(), m_data.get(), keep);
    m_data = std::move(bigger);
    m_capacity = capacity;
}

LineBlocks::LineBlocks(FileReader &reader, std::size_t blockBytes)
    : m_reader(reader), m_blockBytes(std::max<std::size_t>(blockBytes, 1))
{
}

bool LineBlocks::next(BlockBuffer &buffer, LineBlock &block)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ended)
        return false;
    try {
        std::size_t used = m_carry.size();
        buffer.reserve(used + m_blockBytes, 0);
        if (used > 0)
            std::memcpy(buffer.data(), m_carry.data(), used);
        m_carry.clear();
        std::size_t cut = 0;
        // Reads on until the block holds a whole line, so that a long line
        // is read into one block instead of carried from block to block.
        while (!m_ended && cut == 0) {
            buffer.reserve(used + m_blockBytes, used);
            const std::size_t n = m_reader.read(buffer.data() + used, m_blockBytes);
            if (n == 0) {
                m_ended = true;
            } else if (const void *nul = std::memchr(buffer.data() + used, '\0', n)) {
                used = static_cast<std::size_t>(static_cast<const char *>(nul) - buffer.data());
                m_ended = true;
            } else {
                // A CR that ended the last read is looked at again, now that its next byte is known.
                cut = lastLineStart(buffer.data(), used > 0 ? used - 1 : 0, used + n);
                used += n;
            }
        }
        if (m_ended)
            cut = used;
        else
            m_carry.assign(buffer.data() + cut, used - cut);
        if (cut == 0)
            return false;
        block.lines = std::string_view(buffer.data(), cut);
        block.index = m_index++;
        return true;
    } catch (...) {
        m_ended = true;
        throw;
    }
}
