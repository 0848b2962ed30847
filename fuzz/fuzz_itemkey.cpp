// The item key of any bytes against the regular-expression statement of it,
// and in GBK against the reference that cuts the line into characters first.

#include "check.h"
#include "core/itemkey.h"
#include "reference/gbk_item_key.h"
#include "reference/regex_item_key.h"

#include <cstddef>
#include <cstdint>

// std::regex recurses once per character of a digit run; longer inputs would
// exhaust the stack of the reference, not find anything new.
constexpr std::size_t kMaxInput = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInput)
        size = kMaxInput;
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const std::string expected = regexItemKey(line);

    fuzzcheck::expectEqual("ExtractMatches", ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate), expected);

    // The runs are digit-only views into the line, none empty, that join to the key.
    std::string joined;
    forEachKeyRun(line, [&](std::string_view run) {
        if (run.empty() || run.data() < line.data() || run.data() + run.size() > line.data() + line.size())
            fuzzcheck::fail("forEachKeyRun gave a run outside the line", run, "");
        joined += run;
    });
    fuzzcheck::expectEqual("forEachKeyRun", joined, expected);

    fuzzcheck::expectEqual("ExtractMatches in GBK",
                           ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate, codepage::kGbk),
                           gbkreference::itemKey(line));
    return 0;
}
