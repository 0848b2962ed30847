#pragma once
// The item key of an address line: the runs of ASCII digits that directly follow
// each "id=" in the line, joined in order of position. Lines are 8-bit text in
// a code page (core/codepage.h), UTF-8 unless told otherwise; "i", "d", "=" and
// the digits are ASCII, so a scan over bytes finds exactly what a scan over
// decoded characters finds in valid UTF-8. Bytes that are not valid UTF-8 are
// never taken for ASCII characters, and ASCII bytes next to them keep their
// meaning.
//
// In GBK the second byte of a character may be "i" or "d" (never "=" or a
// digit), and then it is no letter: such an "i" starts no "id=". A lead byte
// followed by a byte that cannot end a character (an invalid pair) stands
// alone, and the byte after it keeps its own meaning, ASCII included.

#include "core/codepage.h"

#include <string>
#include <string_view>

// The pattern and template the program uses for item keys.
inline constexpr std::string_view kItemKeyPattern = "id=(\\d+)";
inline constexpr std::string_view kItemKeyTemplate = "$1";

// Joins the expansions of `tmpl` for every match of `pattern` in `text`, in order
// of position; the empty text when nothing matches. Matching stops at the first
// NUL byte. ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate) is the item
// key of a line, empty when "id=" is nowhere followed by a digit. Only that
// pattern and template are supported: anything else throws std::invalid_argument.
std::string ExtractMatches(std::string_view text, std::string_view pattern, std::string_view tmpl,
                           CodePage codePage = codepage::kUtf8);

// Calls sink(run) for each digit run of the key of `line`, in order, up to the
// first NUL byte; the runs joined are the item key. The runs are views into
// `line`: this is the scan behind ExtractMatches, for callers that must not
// allocate.
template <typename Sink>
void forEachKeyRun(std::string_view line, Sink &&sink, CodePage codePage = codepage::kUtf8);

namespace itemkey_detail {
const char *findKeyStart(const char *p, const char *end);
const char *findGbkKeyStart(const char *line, const char *p, const char *end);
const char *findWalkedKeyStart(const char *p, const char *end, CodePage codePage);
std::string_view untilNul(std::string_view text);

template <typename Sink, typename Find>
void scanRuns(std::string_view line, Sink &sink, Find find)
{
    const char *p = line.data();
    const char *end = p + line.size();
    while ((p = find(p, end)) != nullptr) {
        const char *run = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            ++p;
        sink(std::string_view(run, static_cast<std::size_t>(p - run)));
    }
}
} // namespace itemkey_detail

template <typename Sink>
void forEachKeyRun(std::string_view line, Sink &&sink, CodePage codePage)
{
    using namespace itemkey_detail;
    line = untilNul(line);
    // One test per line: the byte scan of UTF-8 stays as it was.
    if (!codePage.isDoubleByte()) {
        scanRuns(line, sink, findKeyStart);
        return;
    }
    // In GBK an "=" or a digit is never a second byte, and each lead-range
    // byte can be one, so only the bytes before an "id=" found need a look;
    // the other pages are walked a character at a time.
    if (codePage == codepage::kGbk) {
        const char *const start = line.data();
        scanRuns(line, sink, [start](const char *p, const char *end) { return findGbkKeyStart(start, p, end); });
        return;
    }
    scanRuns(line, sink, [codePage](const char *p, const char *end) { return findWalkedKeyStart(p, end, codePage); });
}
