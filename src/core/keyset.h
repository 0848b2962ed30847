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

class TwoThreads;

class KeySet {
public:
    // Keys are scanned from lines in `codePage`.
    explicit KeySet(CodePage codePage = codepage::kUtf8);

    // Makes room for `keys` packed keys, so that inserting them never rehashes;
    // calls `tick`, when given, between slices of the work, which the sides of
    // `threads` share when given (tick on side 0).
    void reserve(std::size_t keys, const std::function<void()> &tick = {}, TwoThreads *threads = nullptr);

    std::size_t size() const { return m_packedCount + m_long.size(); }

    class Gatherer;
    class Inserter;
    class Lookup;

    // The packed code of a key of at most 19 digits: all keys of length L map to
    // (10^L - 1) / 9 + value, which is one-to-one across lengths.
    static constexpr int kMaxPackedDigits = 19;

    // The key of a line. keyOf fills in code and isLong before anything reads them.
    struct Key {
        std::uint64_t code;
        bool isLong;
        std::string text; // only when isLong
    };
    // keyOf, prefetch and contains only read the set: several threads may call
    // them at once while nothing is added.
    void keyOf(std::string_view line, Key &key) const;
    void prefetch(std::uint64_t code) const;
    bool contains(const Key &key) const;
    void insert(const Key &key);

    // Adds the keys that `count` gatherers hold and empties them: the table is
    // sized once for all their codes, then filled, on the sides of `threads`
    // when given. Calls `tick`, when given, every few thousand slots or keys
    // (on side 0). Throws std::bad_alloc, or what tick throws.
    void fill(Gatherer *const *gatherers, std::size_t count, const std::function<void()> &tick = {},
              TwoThreads *threads = nullptr);

private:
    friend class Gatherer;
    friend class Inserter;
    friend class Lookup;

    // Where `code` is first looked for, and the slot that holds it or else the
    // empty slot where it would go: the one probing rule of the table.
    std::size_t homeOf(std::uint64_t code) const;
    std::size_t slotFor(std::uint64_t code) const;
    void insertPacked(std::uint64_t code);
    // As insertPacked into a table that needs no growth, while other threads
    // do the same; true when the code was not there.
    bool insertShared(std::uint64_t code);
    bool containsPacked(std::uint64_t code) const;
    void grow();
    void rehash(std::size_t slots, const std::function<void()> &tick = {}, TwoThreads *threads = nullptr);

    CodePage m_codePage;
    std::unique_ptr<std::uint64_t[]> m_slots;
    std::size_t m_slotCount = 0;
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

// Gathers the keys of many lines for a set, to be added by KeySet::fill: the
// packed codes are gathered first, so that the table is sized once and filled
// with its slots prefetched. Each thread that scans lines has one. At ten
// million keys the sizing and the filling each take most of a second.
//
// The table is sized by the codes gathered, so a list whose lines mostly share
// a few keys (blank lines, one key over and over) would ask for a table and a
// buffer as large as for distinct keys: a code met among the last few thousand
// distinct ones is not gathered again, and long keys are kept once each.
class KeySet::Gatherer {
public:
    explicit Gatherer(const KeySet &set);
    Gatherer(const Gatherer &) = delete;
    Gatherer &operator=(const Gatherer &) = delete;

    void add(std::string_view line);
    // Forgets what was gathered.
    void clear();

private:
    friend class KeySet;

    // The codes go into blocks of a fixed size rather than one growing buffer:
    // at ten million keys a buffer that doubles copies tens of megabytes in one
    // go, and its fresh pages cost more than the copy.
    static constexpr std::size_t kBlockCodes = std::size_t(1) << 18;
    std::uint64_t codeAt(std::size_t i) const { return m_blocks[i / kBlockCodes][i % kBlockCodes]; }

    const KeySet &m_set;
    Key m_key;
    std::vector<std::uint64_t> m_recent; // codes gathered lately, by a fixed spread
    std::vector<std::unique_ptr<std::uint64_t[]>> m_blocks;
    std::size_t m_codes = 0;
    std::unordered_set<std::string, LongKeyHash> m_long;
};

// Adds the keys of many lines on one thread: call add(line) for each, then
// finish(), which calls `tick`, when given, every few thousand slots or keys:
// a window repaints there. Keys not yet finished when it is destroyed are
// dropped.
class KeySet::Inserter {
public:
    explicit Inserter(KeySet &set) : m_set(set), m_gatherer(set) {}
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    void add(std::string_view line) { m_gatherer.add(line); }
    void finish(const std::function<void()> &tick = {});

private:
    KeySet &m_set;
    Gatherer m_gatherer;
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
