#pragma once
// A file's lines in blocks for two threads: each side takes the next block,
// read straight into a buffer of its own, and scans the lines in it while the
// other side reads or scans another. Blocks hold whole lines by the rules of
// linesplitter.h, so the lines need no copy; only the start of a line that a
// read cuts off is carried into the next block. Reads go in order, one at a
// time, from where the file stands, so a pipe reads as a file does, and the
// text ends at the first zero byte or where a read finds the end.

#include "core/addressjudge.h"
#include "core/twothreads.h"
#include "textfiles/filereader.h"
#include "textfiles/linesplitter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Calls sink(line) for each line of `text`, a run of whole lines that holds no
// zero byte: a line runs to the next CR or LF, and CR LF is one break. A last
// piece with no break after it is a line unless it is empty.
template <typename Sink>
void forEachLineIn(std::string_view text, Sink &&sink)
{
    bool crAtEnd = false;
    const std::size_t rest = closedLines(text.data(), 0, text.size(), crAtEnd, sink);
    if (rest < text.size())
        sink(text.substr(rest));
}

// A side's buffer, kept from block to block.
class BlockBuffer {
public:
    char *data() { return m_data.get(); }
    // Makes room for `size` bytes, keeping the first `keep`.
    void reserve(std::size_t size, std::size_t keep);

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
};

struct LineBlock {
    std::string_view lines; // whole lines, for forEachLineIn
    std::uint64_t index;    // 0, 1, 2... in the file's order
};

class LineBlocks {
public:
    // Reads `reader` about `blockBytes` at a time (at least 1).
    explicit LineBlocks(FileReader &reader, std::size_t blockBytes = kReadBlockBytes);
    LineBlocks(const LineBlocks &) = delete;
    LineBlocks &operator=(const LineBlocks &) = delete;

    // Reads the next block into `buffer`; false once the text has ended. Safe
    // on several threads at once. Throws what the reader throws (EFOpenError)
    // or std::bad_alloc, and then hands out no more blocks.
    bool next(BlockBuffer &buffer, LineBlock &block);

private:
    FileReader &m_reader;
    std::size_t m_blockBytes;
    std::mutex m_mutex;
    std::string m_carry; // the start of a line the last read cut off
    std::uint64_t m_index = 0;
    bool m_ended = false;
};

// Whether a second thread is worth its start for `file`: one of a few blocks
// is read before the thread would be running. A pipe's size is not known.
inline bool worthTwoThreads(const FileReader &file, std::size_t blockBytes)
{
    return file.expectedSize() == 0 || file.expectedSize() > 2 * blockBytes;
}

// Adds the keys of the lines of `file` as previous lines, each side of
// `threads` through its own of the two `sides`. Throws what reading throws.
inline void addPreviousLines(FileReader &file, AddressJudge::Side *const *sides, TwoThreads &threads,
                             std::size_t blockBytes = kReadBlockBytes)
{
    LineBlocks blocks(file, blockBytes);
    threads.run([&](unsigned side) {
        BlockBuffer buffer;
        LineBlock block;
        while (!threads.stopped() && blocks.next(buffer, block))
            forEachLineIn(block.lines, [&](std::string_view line) { sides[side]->addPrevious(line); });
    }, worthTwoThreads(file, blockBytes));
}

// Judges the lines of `file` as latest lines on the sides of `threads`:
// verdict(line, isNew) comes for every line in order, as from judge, each
// side handing on a block's verdicts in its turn. Ends with finishLatest.
// Throws what reading or verdict throws.
template <typename Verdict>
void judgeLatestLines(FileReader &file, AddressJudge &judge, TwoThreads &threads, Verdict &&verdict,
                      std::size_t blockBytes = kReadBlockBytes)
{
    LineBlocks blocks(file, blockBytes);
    threads.run([&](unsigned) {
        AddressJudge::Side side(judge);
        BlockBuffer buffer;
        LineBlock block;
        while (!threads.stopped() && blocks.next(buffer, block)) {
            side.take([&](auto &&sink) { forEachLineIn(block.lines, sink); });
            if (!threads.awaitTurn(block.index))
                return;
            side.deliver(verdict);
            threads.endTurn();
        }
    }, worthTwoThreads(file, blockBytes));
    judge.finishLatest(verdict);
}
