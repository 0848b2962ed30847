// Any sequence of line-list operations on StringLineList against the plain model.

#include "check.h"
#include "core/linelist.h"
#include "line_model.h"
#include "reference/line_at.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Decodes the fuzzer's bytes into a run of operations, applies each change to the list and the
// model alike, and aborts at the first answer that differs. Both start from the same text and must
// receive the same changes in the same order, or later comparisons mean nothing. Reads are
// compared as they are drawn, and a full comparison closes the run.
enum class Op : std::uint8_t { Append, Clear, LineCount, Line, WholeText, kMaxValue = WholeText };

// An index near the end of the list most of the time, where the rules have
// their edges; now and then one far beyond it.
std::size_t pickIndex(FuzzedDataProvider &in, std::size_t count)
{
    const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
    if (b == 0xff)
        return std::numeric_limits<std::size_t>::max();
    // With 2 lines this gives 0 to 4, so indices past the end come up too; adding 3 also keeps the
    // divisor above zero for a count of 0.
    return b % (count + 3);
}

void expectSame(const StringLineList &list, const LineModel &model)
{
    fuzzcheck::expectEqual("wholeText", list.wholeText(), model.wholeText());
    fuzzcheck::expectEqual("textView", list.textView(), model.wholeText());
    const std::size_t count = model.lineCount();
    fuzzcheck::expectEqual("lineCount", static_cast<long long>(list.lineCount()), static_cast<long long>(count));
    // Runs past the count so that indices without a line must agree as well.
    for (std::size_t i = 0; i <= count + 1; ++i)
        fuzzcheck::expectEqual("line", lineAt(list, i), model.line(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string initial = in.ConsumeBool() ? in.ConsumeRandomLengthString(64) : std::string();
    StringLineList list(initial);
    LineModel model(initial);

    // Choosing the operation uses up a byte, so the loop ends even on a run of Clear.
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeEnum<Op>()) {
        case Op::Append: {
            const std::string s = in.ConsumeRandomLengthString(32);
            list.append(s);
            model.append(s);
            break;
        }
        case Op::Clear:
            list.clear();
            model.clear();
            break;
        case Op::LineCount:
            fuzzcheck::expectEqual("lineCount", static_cast<long long>(list.lineCount()),
                                   static_cast<long long>(model.lineCount()));
            break;
        case Op::Line: {
            const std::size_t i = pickIndex(in, model.lineCount());
            fuzzcheck::expectEqual("line", lineAt(list, i), model.line(i));
            break;
        }
        case Op::WholeText:
            fuzzcheck::expectEqual("wholeText", list.wholeText(), model.wholeText());
            break;
        }
    }
    // Catches differences left by changes that no later read looked at.
    expectSame(list, model);
    return 0;
}
