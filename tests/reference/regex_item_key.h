#pragma once
// The item key stated as a regular expression: group 1 of every match of
// "id=(\d+)", joined in order. The search sees the text up to its first NUL.
// Slow, but plainly right; the fuzzer holds the byte scan against it.

#include <regex>
#include <string>
#include <string_view>

// ECMAScript "\d" under the classic locale: the ASCII digits only.
inline constexpr char kItemKeyRegex[] = "id=(\\d+)";

// The key of `text` with `pattern`, a compiled kItemKeyRegex.
inline std::string regexItemKey(std::string_view text, const std::regex &pattern)
{
    const std::string searched(text.substr(0, text.find('\0')));
    std::string key;
    for (std::sregex_iterator it(searched.begin(), searched.end(), pattern), end; it != end; ++it)
        key += (*it)[1].str();
    return key;
}

inline std::string regexItemKey(std::string_view text)
{
    static const std::regex pattern(kItemKeyRegex);
    return regexItemKey(text, pattern);
}
