#pragma once
// A set of item keys, built for digit strings. A key of up to 19 digits is packed
// into one 64-bit code that also encodes its length, so "012" and "12" stay
// apart; longer keys are kept as exact byte strings. Insert and lookup take the
// line itself and scan its key without allocating (except for the long ones).

#include "core/codepage.h"
#include "core/keyhash.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class KeySet {
public:
    // Keys are scanned from lines in `codePage`.
    explicit KeySet(CodePage codePage = codepage::kUtf8);

    // Makes room for `keys` packed keys, so that inserting them never rehashes;
    // calls `tick`, when given, between slices of the work.
    void reserve(std::size_t keys, const std::function<void()> &tick = {});

    std::size_t size() const { return m_packedCount + m_long.size(); }

    class Inserter;
    class Lookup;

    // The packed code of a key of at most 19 digits: all keys of length L map to
    // (10^L - 1) / 9 + value, which is one-to-one across lengths.
    static constexpr int kMaxPackedDigits = 19;

private:
    friend class Inserter;
    friend class Lookup;

    // Filled in by keyOf, which sets code and isLong before anything reads them.
    struct Key {
        std::uint64_t code;
        bool isLong;
        std::string text; // only when isLong
    };
    void keyOf(std::string_view line, Key &key) const;

    // Where `code` is first looked for, and the slot that holds it or else the
    // empty slot where it would go: the one probing rule of the table.
    std::size_t homeOf(std::uint64_t code) const;
    std::size_t slotFor(std::uint64_t code) const;
    void insertPacked(std::uint64_t code);
    bool containsPacked(std::uint64_t code) const;
    void grow();
    void rehash(std::size_t slots, const std::function<void()> &tick = {});
    void prefetch(std::uint64_t code) const;
    void insert(const Key &key);
    bool contains(const Key &key) const;

    CodePage m_codePage;
    std::vector<std::uint64_t> m_slots;
    std::size_t m_packedCount = 0;
    std::size_t m_maxPacked; // the table grows before it is more than half full
    KeyHash m_hash = KeyHash::forProcess();
    std::unordered_set<std::string, LongKeyHash> m_long;
};

// Table slots of a large set are cache misses. These two helpers keep a few keys
// in flight: each key's slot is prefetched when its line is scanned and probed
// some lines later, which hides most of the memory latency. Results come out in
// the order the lines went in.
inline constexpr std::size_t kKeyPipelineDepth = 16;

// Adds the keys of many lines: call add(line) for each, then finish(). The
// packed codes are gathered first, so that the table is sized once and filled
// with its slots prefetched. Keys not yet finished when it is destroyed are
// dropped. At ten million keys the sizing and the filling each take most of a
// second, so finish calls `tick`, when given, every few thousand slots or keys:
// a window repaints there.
//
// The table is sized by the codes gathered, so a list whose lines mostly share
// a few keys (blank lines, one key over and over) would ask for a table and a
// buffer as large as for distinct keys: a code met among the last few thousand
// distinct ones is not gathered again.
class KeySet::Inserter {
public:
    explicit Inserter(KeySet &set);
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    void add(std::string_view line);
    void finish(const std::function<void()> &tick = {});

private:
    // The codes go into blocks of a fixed size rather than one growing buffer:
    // at ten million keys a buffer that doubles copies tens of megabytes in one
    // go, and its fresh pages cost more than the copy.
    static constexpr std::size_t kBlockCodes = std::size_t(1) << 18;
    std::uint64_t codeAt(std::size_t i) const { return m_blocks[i / kBlockCodes][i % kBlockCodes]; }

    KeySet &m_set;
    Key m_key;
    std::vector<std::uint64_t> m_recent; // codes gathered lately, by a fixed spread
    std::vector<std::unique_ptr<std::uint64_t[]>> m_blocks;
    std::size_t m_codes = 0;
};

// Looks up the keys of many lines: add(line, done) queues the line (its bytes
// are copied) and may call done(line, found) for the oldest queued line;
// finish(done) calls it for the rest. So done sees every line once, in the
// order the lines went in. With `addMissing`, a key that is not found is added
// before its line is handed on, so a later line with the same key is found.
// Throws only what done throws, or std::bad_alloc.
class KeySet::Lookup {
public:
    Lookup(KeySet &set, bool addMissing) : m_set(set), m_addMissing(addMissing) {}
    Lookup(const Lookup &) = delete;
    Lookup &operator=(const Lookup &) = delete;

    template <typename Done>
    void add(std::string_view line, Done &&done)
    {
        if (m_count == kKeyPipelineDepth)
            resolveOldest(done);
        Slot &slot = m_slots[(m_head + m_count) % kKeyPipelineDepth];
        slot.line.assign(line.data(), line.size());
        m_set.keyOf(line, slot.key);
        if (!slot.key.isLong)
            m_set.prefetch(slot.key.code);
        ++m_count;
    }

    template <typename Done>
    void finish(Done &&done)
    {
        while (m_count > 0)
            resolveOldest(done);
    }

private:
    struct Slot {
        std::string line;
        Key key;
    };

    template <typename Done>
    void resolveOldest(Done &done)
    {
        Slot &slot = m_slots[m_head];
        m_head = (m_head + 1) % kKeyPipelineDepth;
        --m_count;
        const bool found = m_set.contains(slot.key);
        if (!found && m_addMissing)
            m_set.insert(slot.key);
        done(std::string_view(slot.line), found);
    }

    KeySet &m_set;
    bool m_addMissing;
    Slot m_slots[kKeyPipelineDepth];
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};
