#pragma once
// The item key of an address line: the runs of ASCII digits that directly follow
// each "id=" in the line, joined in order of position. Lines are UTF-8 (or any
// bytes); "i", "d", "=" and the digits are ASCII, so a scan over bytes finds
// exactly what a scan over decoded characters finds in valid UTF-8. Bytes that
// are not valid UTF-8 are never taken for ASCII characters, and ASCII bytes
// next to them keep their meaning.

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
std::string ExtractMatches(std::string_view text, std::string_view pattern, std::string_view tmpl);

// Calls sink(run) for each digit run of the key of `line`, in order, up to the
// first NUL byte; the runs joined are the item key. The runs are views into
// `line`: this is the scan behind ExtractMatches, for callers that must not
// allocate.
template <typename Sink>
void forEachKeyRun(std::string_view line, Sink &&sink);

namespace itemkey_detail {
const char *findKeyStart(const char *p, const char *end);
std::string_view untilNul(std::string_view text);
}

template <typename Sink>
void forEachKeyRun(std::string_view line, Sink &&sink)
{
    line = itemkey_detail::untilNul(line);
    const char *p = line.data();
    const char *end = p + line.size();
    while ((p = itemkey_detail::findKeyStart(p, end)) != nullptr) {
        const char *run = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            ++p;
        sink(std::string_view(run, static_cast<std::size_t>(p - run)));
    }
}
