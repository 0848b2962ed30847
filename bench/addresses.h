#pragma once
// Realistic lists of item addresses for the benchmarks: about 100 bytes a line,
// other query parameters around "id=", CR LF line ends. The previous list holds
// the keys 0..n-1 and the latest list the keys n/2..n/2+n-1, so half the keys of
// the latest list are shared.

#include <cstdint>
#include <random>
#include <string>

namespace bench {

inline std::string addressLine(std::uint64_t key, std::mt19937_64 &rng)
{
    static const char *const shops[] = {"item.taobao.example", "detail.tmall.example", "shop.jd.example"};
    std::string line = "https://";
    line += shops[rng() % 3];
    line += "/item.htm?spm=a230r.1.14.";
    line += std::to_string(rng() % 100000);
    line += "&id=";
    line += std::to_string(500000000000ULL + key * 7919ULL % 100000000000ULL);
    line += "&ns=1&abbucket=";
    line += std::to_string(rng() % 20);
    line += "&skuId=";
    line += std::to_string(rng() % 10000000000ULL);
    return line;
}

// `lines` addresses starting at key `firstKey`, shuffled deterministically.
inline std::string addressList(std::uint64_t firstKey, std::uint64_t lines, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::string text;
    text.reserve(lines * 104);
    for (std::uint64_t i = 0; i < lines; ++i) {
        text += addressLine(firstKey + i, rng);
        text += "\r\n";
    }
    return text;
}

} // namespace bench
