// The keys of two files scanned as newaddr scans them, on two threads in
// blocks of whole lines of any size, against the scan on one thread that
// reads line by line: the same verdicts in the same order and the same
// counts, in UTF-8 and in GBK, with and without --unique.

#include "check.h"
#include "core/addressjudge.h"
#include "textfiles/filereader.h"
#include "textfiles/lineblocks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A file holding `bytes`, read from its start; gone when closed.
struct ScratchFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file{std::tmpfile(), &std::fclose};

    explicit ScratchFile(const std::string &bytes)
    {
        if (!file)
            std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::fflush(file.get());
        std::rewind(file.get());
    }
    int fd() const { return fileno(file.get()); }
};

std::string verdicts(const std::string &latest, const std::string &previous, bool unique, CodePage codePage,
                     unsigned threads, std::size_t blockBytes)
{
    ScratchFile latestFile(latest), previousFile(previous);
    FileReader latestReader(latestFile.fd(), "latest"), previousReader(previousFile.fd(), "previous");
    AddressJudge judge(unique, codePage);
    std::string out;
    auto note = [&](std::string_view line, bool isNew) {
        out += isNew ? '+' : '-';
        out.append(line);
        out += '\n';
    };
    if (threads == 1) {
        forEachLine(previousReader, [&](std::string_view line) { judge.addPrevious(line); });
        judge.finishPrevious();
        forEachLine(latestReader, [&](std::string_view line) { judge.judge(line, note); });
        judge.finishLatest(note);
    } else {
        TwoThreads two;
        AddressJudge::Side first(judge), second(judge);
        AddressJudge::Side *const sides[] = {&first, &second};
        addPreviousLines(previousReader, sides, two, blockBytes);
        judge.finishPrevious(sides, 2, two);
        judgeLatestLines(latestReader, judge, two, note, blockBytes);
    }
    const ExtractionSummary &counts = judge.counts();
    out += std::to_string(counts.latestCount) + " " + std::to_string(counts.previousCount) + " " +
           std::to_string(counts.duplicateCount) + " " + std::to_string(counts.resultCount);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool unique = in.ConsumeBool();
    const CodePage codePage = in.ConsumeBool() ? codepage::kGbk : codepage::kUtf8;
    const std::size_t blockBytes = in.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string latest = in.ConsumeRandomLengthString(size);
    const std::string previous = in.ConsumeRemainingBytesAsString();
    fuzzcheck::expectEqual("verdicts and counts", verdicts(latest, previous, unique, codePage, 2, blockBytes),
                           verdicts(latest, previous, unique, codePage, 1, blockBytes));
    return 0;
}
