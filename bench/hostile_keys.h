#pragma once
// Lists made to hurt a key table, beside lists of random keys of the same shape
// and size to time them against:
// - colliding keys: keys whose packed codes a fixed 64-bit finalizer (MurmurHash3's,
//   as the table used before its hash took secrets) sends to one slot of any
//   table up to 2^24 slots, found by running the finalizer backwards;
// - shared keys: a list whose lines mostly share a key (blank lines and one key
//   over and over), which a table sized by lines would take many times the file's
//   size for.

#include <cstdint>
#include <random>
#include <string>

namespace bench {

inline std::uint64_t inverseXorShift33(std::uint64_t x)
{
    return x ^ (x >> 33); // its own inverse, since 33 >= 32
}

inline std::uint64_t inverseOf(std::uint64_t odd)
{
    std::uint64_t inv = odd; // Newton's iteration: each step doubles the correct bits
    for (int i = 0; i < 6; ++i)
        inv *= 2 - odd * inv;
    return inv;
}

// The code that the fixed finalizer maps to `hash`.
inline std::uint64_t fixedFinalizerPreimage(std::uint64_t hash)
{
    std::uint64_t x = inverseXorShift33(hash);
    x *= inverseOf(0xc4ceb9fe1a85ec53ULL);
    x = inverseXorShift33(x);
    x *= inverseOf(0xff51afd7ed558ccdULL);
    return inverseXorShift33(x);
}

// The key digits packed as `code` (all keys of length L map to (10^L - 1) / 9
// + value), or an empty string when no key packs to it.
inline std::string keyOfCode(std::uint64_t code)
{
    std::uint64_t repunit = 0, power = 1;
    for (int length = 0; length <= 19; ++length) {
        const std::uint64_t next = repunit * 10 + 1;
        if (length == 19 || code < next) {
            const std::uint64_t value = code - repunit;
            if (value >= power)
                return {};
            std::string digits = std::to_string(value);
            return length == 0 ? std::string() : std::string(length - digits.size(), '0') + digits;
        }
        repunit = next;
        if (length < 19)
            power *= 10;
    }
    return {};
}

inline std::string keyedLine(const std::string &key)
{
    return "https://item.taobao.example/item.htm?spm=a230r.1.14.7&id=" + key + "&ns=1\r\n";
}

// `lines` lines whose keys collide under the fixed finalizer, from the
// `first`-th such key on.
inline std::string collidingKeyList(std::uint64_t first, std::uint64_t lines)
{
    std::string text;
    for (std::uint64_t i = first; lines > 0; ++i) {
        const std::string key = keyOfCode(fixedFinalizerPreimage(i << 24));
        if (key.empty())
            continue;
        text += keyedLine(key);
        --lines;
    }
    return text;
}

// `lines` lines with random 19-digit keys from `seed`, of the colliding list's shape.
inline std::string randomKeyList(std::uint64_t lines, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::string text;
    for (std::uint64_t i = 0; i < lines; ++i) {
        std::string key = std::to_string(rng() % 9000000000000000000ULL + 1000000000000000000ULL);
        text += keyedLine(key);
    }
    return text;
}

// `lines` lines of which two in three are blank or carry the key 1.
inline std::string sharedKeyList(std::uint64_t lines)
{
    std::string text;
    for (std::uint64_t i = 0; i < lines; ++i) {
        if (i % 3 == 0)
            text += "\r\n";
        else if (i % 3 == 1)
            text += keyedLine("1");
        else
            text += keyedLine(std::to_string(i));
    }
    return text;
}

} // namespace bench
