// The file reading rules: the block-fed splitter and the joined import text
// against the splitter written straight from the rules, byte by byte.

#include "check.h"
#include "reference/joined_text.h"
#include "reference/line_rules.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::uint8_t blockSeed = in.ConsumeIntegral<std::uint8_t>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::vector<std::string> expected = referenceLines(bytes);

    fuzzcheck::expectEqual("joinLines", joinLines(bytes), joinedLines(expected));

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
    fuzzcheck::expectEqual("streamed lines", joinedLines(got), joinedLines(expected));
    if (got.size() != expected.size())
        fuzzcheck::fail("streamed line count", std::to_string(got.size()), std::to_string(expected.size()));
    return 0;
}
