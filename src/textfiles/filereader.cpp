#include "textfiles/filereader.h"

#include "platform/files.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"

#include <algorithm>
#include <new>

FileReader::FileReader(const std::string &name) : m_name(absolutePath(name))
{
    platform::ErrorCode err = 0;
    m_owned = Fd(platform::openForReading(name, err));
    if (!m_owned.valid())
        fail(err);
    m_fd = m_owned.get();
    inspect();
}

FileReader::FileReader(int fd, std::string displayName) : m_fd(fd), m_name(std::move(displayName))
{
    inspect();
}

void FileReader::inspect()
{
    platform::FileInfo info;
    if (const platform::ErrorCode err = platform::describeOpen(m_fd, info))
        fail(err);
    if (info.isFolder)
        fail(platform::errorFor(platform::Failure::IsFolder));
    m_expected = info.size;
}

void FileReader::fail(int err) const
{
    throw EFOpenError("Cannot open file \"" + m_name + "\". " + systemCause(err));
}

std::size_t FileReader::read(char *buffer, std::size_t size)
{
    std::size_t n = 0;
    if (const platform::ErrorCode err = platform::readSome(m_fd, buffer, size, n))
        fail(err);
    m_read += n;
    return n;
}

TextSlices::TextSlices(FileReader &reader, bool breakAfter, std::size_t sliceBytes, std::size_t blockBytes)
    : m_reader(reader), m_breakAfter(breakAfter), m_sliceBytes(std::max<std::size_t>(sliceBytes, 1)),
      m_blockBytes(std::max<std::size_t>(blockBytes, 1)), m_block(new char[m_blockBytes])
{
}

bool TextSlices::next()
{
    m_slice.clear();
    auto sink = [this](std::string_view line) { take(line); };
    while (!m_splitter.ended() && m_slice.size() < m_sliceBytes) {
        const std::size_t n = m_reader.read(m_block.get(), m_blockBytes);
        if (n == 0)
            break;
        m_splitter.feed(std::string_view(m_block.get(), n), sink);
        // The start of a line still open goes into the slice at once, so
        // that a line of many megabytes is neither held whole nor copied
        // again as it grows.
        m_splitter.handOut([this](std::string_view start) { takeStart(start); });
    }
    // At the end of the file or at a zero byte, the line still open is the last.
    if (m_slice.size() < m_sliceBytes)
        m_splitter.finish(sink);
    return !m_slice.empty();
}

void TextSlices::take(std::string_view line)
{
    takeStart(line);
    if (m_breakAfter)
        m_slice.append("\r\n", 2);
}

void TextSlices::takeStart(std::string_view start)
{
    // The rest of a line whose start was handed out has had its break before.
    if (!m_breakAfter && !m_splitter.handedOut())
        m_slice.append("\r\n", 2);
    m_slice.append(start);
}
