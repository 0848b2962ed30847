#pragma once
// A set of item keys, built for digit strings. A key of up to 19 digits is packed
// into one 64-bit code that also encodes its length, so "012" and "12" stay
// apart; longer keys are kept as exact byte strings. Insert and lookup take the
// line itself and scan its key without allocating.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class KeySet {
public:
    KeySet();

    // Makes room for `keys` packed keys, so that inserting them never rehashes.
    void reserve(std::size_t keys);

    // Adds the item key of `line`. Throws std::bad_alloc when memory runs out.
    void insertKeyOf(std::string_view line);
    // True when the item key of `line` is in the set.
    bool containsKeyOf(std::string_view line) const;

    std::size_t size() const { return m_packedCount + m_long.size(); }

    // The packed code of a key of at most 19 digits: all keys of length L map to
    // (10^L - 1) / 9 + value, which is one-to-one across lengths.
    static constexpr int kMaxPackedDigits = 19;

private:
    struct Key {
        std::uint64_t code = 0;
        bool isLong = false;
        std::string text; // only when isLong
    };
    static void keyOf(std::string_view line, Key &key);

    void insertPacked(std::uint64_t code);
    bool containsPacked(std::uint64_t code) const;
    void grow();

    std::vector<std::uint64_t> m_slots;
    std::size_t m_packedCount = 0;
    std::unordered_set<std::string> m_long;
};
