#pragma once
// The hashes of the key set. Keys come from files anyone can write, so a list
// made to pile its keys onto a few slots of the table must not know where they
// land: each hash is keyed by secrets drawn once per process, at its start.
// The mixing is a 128-bit multiply folded to 64 bits, which a chosen input
// cannot steer without the secrets.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class KeyHash {
public:
    // The three secrets of this process, drawn from the system's random source
    // the first time any hash is asked for.
    static KeyHash forProcess();
    // A hash with given secrets, for tests.
    KeyHash(std::uint64_t k0, std::uint64_t k1, std::uint64_t k2) : m_k0(k0), m_k1(k1), m_k2(k2 | 1) {}

    std::uint64_t operator()(std::uint64_t code) const { return fold(fold(code ^ m_k0, code ^ m_k1), m_k2); }

    std::uint64_t operator()(std::string_view bytes) const
    {
        std::uint64_t h = m_k0 ^ bytes.size();
        std::size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8)
            h = fold(h ^ word(bytes.data() + i) ^ m_k1, m_k2);
        std::uint64_t last = 0;
        std::memcpy(&last, bytes.data() + i, bytes.size() - i);
        return fold(fold(h ^ last ^ m_k1, m_k2) ^ m_k0, m_k2);
    }

private:
    static std::uint64_t fold(std::uint64_t a, std::uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }
    static std::uint64_t word(const char *p)
    {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }

    std::uint64_t m_k0, m_k1, m_k2;
};

// The long keys' hash for unordered containers.
struct LongKeyHash {
    KeyHash hash = KeyHash::forProcess();
    std::size_t operator()(const std::string &key) const { return static_cast<std::size_t>(hash(key)); }
};
