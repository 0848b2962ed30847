// The fast extraction, with any chunk size, an event callback and one thread
// or two, against the literal quadratic loop.

#include "check.h"
#include "core/extraction.h"
#include "reference/literal_extraction.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

// The reference reads every previous line for every latest line; larger inputs
// only slow it down.
constexpr std::size_t kMaxInput = 2048;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInput)
        size = kMaxInput;
    FuzzedDataProvider in(data, size);
    ExtractionOptions options;
    options.maxChunkBytes = in.ConsumeIntegralInRange<std::size_t>(0, 80);
    options.eventInterval = std::chrono::milliseconds(0);
    // One thread, or two that take blocks of whole lines of any size.
    options.threads = in.ConsumeBool() ? 2 : 1;
    options.blockBytes = in.ConsumeIntegralInRange<std::size_t>(1, 64);
    const bool withEvents = in.ConsumeBool();
    const std::string resultBefore = in.ConsumeRandomLengthString(16);
    const std::string latestText = in.ConsumeRandomLengthString(size);
    const std::string previousText = in.ConsumeRemainingBytesAsString();

    StringLineList refLatest(latestText), refPrevious(previousText), refResult(resultBefore);
    const auto expected = literalExtraction(refLatest, refPrevious, refResult);
    const std::string expectedText = refResult.wholeText();

    StringLineList latest(latestText), previous(previousText), result(resultBefore);
    long long calls = 0;
    if (withEvents) {
        // Whenever the window could repaint, the result so far is a beginning of
        // the final result and the inputs are untouched.
        options.processPendingEvents = [&] {
            ++calls;
            const std::string_view now = result.textView();
            fuzzcheck::expectEqual("result so far", now, std::string_view(expectedText).substr(0, now.size()));
            fuzzcheck::expectEqual("latest during the run", latest.textView(), latestText);
            fuzzcheck::expectEqual("previous during the run", previous.textView(), previousText);
        };
    }
    const auto got = extractNewAddresses(latest, previous, result, options);

    fuzzcheck::expectEqual("ran", got.has_value(), expected.has_value());
    fuzzcheck::expectEqual("result", result.wholeText(), expectedText);
    fuzzcheck::expectEqual("latest after", latest.wholeText(), latestText);
    fuzzcheck::expectEqual("previous after", previous.wholeText(), previousText);
    if (expected) {
        fuzzcheck::expectEqual("latestCount", got->latestCount, expected->latestCount);
        fuzzcheck::expectEqual("previousCount", got->previousCount, expected->previousCount);
        fuzzcheck::expectEqual("duplicateCount", got->duplicateCount, expected->duplicateCount);
        fuzzcheck::expectEqual("resultCount", got->resultCount, expected->resultCount);
    }
    return 0;
}
