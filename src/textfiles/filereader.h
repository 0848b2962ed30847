#pragma once
// Reading text files: whole, or block by block through the line splitter, so
// that the import, the command line and the fuzzers all read by the same rules.

#include "textfiles/fd.h"
#include "textfiles/linesplitter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// An open file read from start to end: to where a read finds its end, whatever
// size it had when it was opened (a file cut or grown meanwhile, a /sys file
// whose size says a whole page). Every failure, of the open or of a read,
// throws EFOpenError with "Cannot open file \"<full path>\". <cause>", the
// cause being the failed call's own.
class FileReader {
public:
    // Opens `name` for reading; a folder is refused with the cause EISDIR.
    explicit FileReader(const std::string &name);
    // Reads from an open descriptor that stays open afterwards (standard input).
    // `displayName` stands for the file in messages.
    FileReader(int fd, std::string displayName);
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // Reads up to `size` bytes into `buffer`; 0 only at the end of the file.
    std::size_t read(char *buffer, std::size_t size);

    // The size of a regular file when it was opened, which the reads may pass
    // or fall short of; 0 for pipes and the like.
    std::uint64_t expectedSize() const { return m_expected; }
    // The bytes read so far.
    std::uint64_t bytesRead() const { return m_read; }

private:
    // Refuses a folder and notes the bytes a regular file holds from where
    // the descriptor stands.
    void inspect();
    [[noreturn]] void fail(int err) const;

    Fd m_owned; // invalid for a descriptor borrowed from the caller
    int m_fd;   // the one read: m_owned's, or the caller's
    std::string m_name;
    std::uint64_t m_expected = 0;
    std::uint64_t m_read = 0;
};

inline constexpr std::size_t kReadBlockBytes = 256 * 1024;

// Reads `reader` to its first zero byte or its end, calling sink(line) for each
// line. Holds one block and one partial line at a time, never the whole file.
template <typename Sink>
void forEachLine(FileReader &reader, Sink &&sink, std::size_t blockBytes = kReadBlockBytes)
{
    std::unique_ptr<char[]> block(new char[blockBytes]);
    LineSplitter splitter;
    while (!splitter.ended()) {
        const std::size_t n = reader.read(block.get(), blockBytes);
        if (n == 0)
            break;
        splitter.feed(std::string_view(block.get(), n), sink);
    }
    splitter.finish(sink);
}

// The lines of a file, joined by CR LF as an import appends them, handed out in
// slices while the file is read, so that a caller can do other work between
// them and never holds the whole text. Every line carries a CR LF, after it or
// before it as asked: the slices make up the joined text with one CR LF added
// at its end or at its start, which is what appending that text to a list adds.
class TextSlices {
public:
    // A slice is handed out once it holds `sliceBytes` or the text has ended;
    // the file is read `blockBytes` at a time. A size of 0 counts as 1.
    TextSlices(FileReader &reader, bool breakAfter, std::size_t sliceBytes,
               std::size_t blockBytes = kReadBlockBytes);

    // Reads on to the next slice; false once the text has ended and nothing is
    // left. Throws EFOpenError or std::bad_alloc.
    bool next();
    // The slice that next() found; valid until next() is called again.
    std::string_view slice() const { return m_slice; }

private:
    // Adds a line, or the rest of one whose start came before.
    void take(std::string_view line);
    // Adds the start of a line still open, or more of it.
    void takeStart(std::string_view start);

    FileReader &m_reader;
    bool m_breakAfter;
    std::size_t m_sliceBytes;
    std::size_t m_blockBytes;
    std::unique_ptr<char[]> m_block;
    LineSplitter m_splitter;
    std::string m_slice;
};
