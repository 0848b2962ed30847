// The file reading rules: the block-fed splitter and the joined import text
// against a splitter written straight from the rules, byte by byte.

#include "check.h"
#include "textfiles/linesplitter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A line runs to the next CR or LF; then one CR is passed over if one follows,
// and after it one LF; the first zero byte ends the text.
std::vector<std::string> referenceLines(const std::string &bytes)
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

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::uint8_t blockSeed = in.ConsumeIntegral<std::uint8_t>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::vector<std::string> expected = referenceLines(bytes);

    fuzzcheck::expectEqual("joinLines", joinLines(bytes), joined(expected));

    // The same bytes fed in blocks of varying size, as a file is read.
    std::vector<std::string> got;
    auto sink = [&](std::string_view line) { got.emplace_back(line); };
    LineSplitter splitter;
    std::size_t pos = 0;
    std::size_t step = 0;
    while (pos < bytes.size()) {
        const std::size_t len = std::min<std::size_t>(bytes.size() - pos, 1 + (blockSeed + step * 7) % 13);
        splitter.feed(std::string_view(bytes).substr(pos, len), sink);
        pos += len;
        ++step;
    }
    splitter.finish(sink);
    fuzzcheck::expectEqual("streamed lines", joined(got), joined(expected));
    if (got.size() != expected.size())
        fuzzcheck::fail("streamed line count", std::to_string(got.size()), std::to_string(expected.size()));
    return 0;
}
