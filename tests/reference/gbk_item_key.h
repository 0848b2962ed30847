#pragma once
// The item key of GBK text (or of another double-byte code page given by its
// byte ranges), found the slow and plain way: the line is first cut
// into its characters (a lead byte 0x81-0xFE with a trail byte 0x40-0x7E or
// 0x80-0xFE makes one; every other byte, a lead byte without a trail included,
// is one of its own), then "i", "d", "=" and the digits are looked for among
// characters, never among bytes.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gbkreference {

// A double-byte code page as byte ranges: [low, high] pairs of its lead bytes
// and of its second bytes.
struct ByteRanges {
    std::vector<std::pair<unsigned char, unsigned char>> lead, trail;
    static bool has(const std::vector<std::pair<unsigned char, unsigned char>> &ranges, unsigned char c)
    {
        for (const auto &[low, high] : ranges)
            if (c >= low && c <= high)
                return true;
        return false;
    }
};

inline const ByteRanges &gbkRanges()
{
    static const ByteRanges gbk{{{0x81, 0xFE}}, {{0x40, 0x7E}, {0x80, 0xFE}}};
    return gbk;
}

// One character: its bytes.
inline std::vector<std::string_view> characters(std::string_view text, const ByteRanges &page = gbkRanges())
{
    const auto lead = [&](unsigned char c) { return ByteRanges::has(page.lead, c); };
    const auto trail = [&](unsigned char c) { return ByteRanges::has(page.trail, c); };
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n =
            i + 1 < text.size() && lead(static_cast<unsigned char>(text[i])) &&
                    trail(static_cast<unsigned char>(text[i + 1]))
                ? 2
                : 1;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

inline std::string itemKey(std::string_view line, const ByteRanges &page = gbkRanges())
{
    const std::vector<std::string_view> chars = characters(line.substr(0, line.find('\0')), page);
    const auto is = [&](std::size_t k, char c) { return k < chars.size() && chars[k] == std::string_view(&c, 1); };
    const auto digit = [&](std::size_t k) { return k < chars.size() && chars[k].size() == 1 && chars[k][0] >= '0' && chars[k][0] <= '9'; };
    std::string key;
    for (std::size_t k = 0; k < chars.size();) {
        if (is(k, 'i') && is(k + 1, 'd') && is(k + 2, '=') && digit(k + 3)) {
            for (k += 3; digit(k); ++k)
                key += chars[k];
        } else {
            ++k;
        }
    }
    return key;
}

} // namespace gbkreference
