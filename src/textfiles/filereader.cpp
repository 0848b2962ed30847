#include "textfiles/filereader.h"

#include "textfiles/errors.h"
#include "textfiles/filenames.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReader::FileReader(const std::string &name) : m_name(absolutePath(name))
{
    m_owned = Fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_owned.valid())
        fail(errno);
    m_fd = m_owned.get();
    inspect();
}

FileReader::FileReader(int fd, std::string displayName) : m_fd(fd), m_name(std::move(displayName))
{
    inspect();
}

void FileReader::inspect()
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail(errno);
    if (S_ISDIR(st.st_mode))
        fail(EISDIR);
    if (S_ISREG(st.st_mode)) {
        // A descriptor may start anywhere in its file (standard input may);
        // count from there.
        const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
        if (at >= 0 && at <= st.st_size)
            m_expected = static_cast<std::uint64_t>(st.st_size - at);
    }
}

void FileReader::fail(int err) const
{
    throw EFOpenError("Cannot open file \"" + m_name + "\". " + systemCause(err));
}

std::size_t FileReader::read(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n > 0) {
            m_read += static_cast<std::uint64_t>(n);
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            // The file shrank under us: what was read is not the whole file.
            if (m_read < m_expected)
                fail(EIO);
            return 0;
        }
        if (errno != EINTR)
            fail(errno);
    }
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
    }
    // At the end of the file or at a zero byte, the line still open is the last.
    if (m_slice.size() < m_sliceBytes)
        m_splitter.finish(sink);
    return !m_slice.empty();
}

void TextSlices::take(std::string_view line)
{
    if (!m_breakAfter)
        m_slice.append("\r\n", 2);
    m_slice.append(line);
    if (m_breakAfter)
        m_slice.append("\r\n", 2);
}
