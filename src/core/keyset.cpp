/*
 * Keeps packed key codes in an open-addressing table with linear probing, and keys too long to
 * pack in a hash set beside it. Bulk loading runs in two phases: gatherers turn lines into codes
 * without touching the table, then fill sizes the table once and inserts the codes, on two threads
 * when there are enough of them. Lookups and inserts share one probing rule, which relies on a
 * power-of-two slot count and on a table at most half full, so that each probe ends at an empty
 * slot.
 */
#include "core/keyset.h"

#include "core/itemkey.h"
#include "core/twothreads.h"

#include <algorithm>
#include <atomic>
#include <random>

namespace {

// The largest code is that of nineteen nines, 1111111111111111111 + 9999999999999999999 =
// 11111111111111111110, which is below 2^64 - 1.
constexpr std::uint64_t kEmptySlot = ~std::uint64_t(0); // never a valid code

// How many slots are cleared, and how many keys inserted, between two ticks:
// a few milliseconds of work each.
constexpr std::size_t kTickSlots = std::size_t(1) << 20;
constexpr std::size_t kTickKeys = std::size_t(1) << 16;

// Fewer keys than this are added on one thread: a second one costs more than it saves.
constexpr std::size_t kSharedFillKeys = std::size_t(1) << 17;

// Indexed by key length: entry L is the number of digit strings shorter than L, and so the first
// code of length L. Keys of length 2 take codes 11 to 110, and those of length 3 start at 111.
constexpr std::uint64_t kRepunits[] = {
    0ULL, 1ULL, 11ULL, 111ULL, 1111ULL, 11111ULL, 111111ULL, 1111111ULL, 11111111ULL,
    111111111ULL, 1111111111ULL, 11111111111ULL, 111111111111ULL, 1111111111111ULL,
    11111111111111ULL, 111111111111111ULL, 1111111111111111ULL, 11111111111111111ULL,
    111111111111111111ULL, 1111111111111111111ULL,
};

// The most keys a table of `slots` holds before it grows: half of them.
constexpr std::size_t maxKeysFor(std::size_t slots)
{
    return slots / 2;
}

// Where the filter of recent codes keeps `code`: a fixed spread is enough for
// a cache that only saves memory, whatever an input makes of it.
constexpr std::size_t kRecentCodes = 4096;
inline std::size_t recentSlot(std::uint64_t code)
{
    return static_cast<std::size_t>((code * 0x9e3779b97f4a7c15ULL) >> 52);
}
// The shift leaves the top 12 bits of the product, so the slot is always below 4096; the two
// numbers must change together.
static_assert(std::size_t(1) << (64 - 52) == kRecentCodes);

} // namespace

KeyHash KeyHash::forProcess()
{
    // A function-local static is initialised once even when threads race here, so every set and
    // every long-key hash of the process gets the same secrets.
    static const KeyHash secret = [] {
        std::random_device source;
        std::uint64_t k[3];
        for (std::uint64_t &v : k)
            v = (std::uint64_t(source()) << 32) ^ source();
        return KeyHash(k[0], k[1], k[2]);
    }();
    return secret;
}

// The slot count starts as a power of two and only ever doubles, because homeOf and the probing
// wrap with a mask. The member order in the class matters too: m_maxPacked is computed from
// m_slotCount.
KeySet::KeySet(CodePage codePage)
    : m_codePage(codePage), m_slots(new std::uint64_t[1024]), m_slotCount(1024), m_maxPacked(maxKeysFor(m_slotCount))
{
    std::fill(m_slots.get(), m_slots.get() + m_slotCount, kEmptySlot);
}

void KeySet::keyOf(std::string_view line, Key &key) const
{
    std::uint64_t value = 0;
    std::size_t length = 0;
    forEachKeyRun(line, [&](std::string_view run) {
        length += run.size();
        // Past 19 digits the value could overflow, so only the length is still counted. The runs
        // act as one number: "id=12&id=3" gives length 3 and value 123, hence code 111 + 123 =
        // 234. A line without a key gets length 0 and code 0, an ordinary member of the set.
        if (length <= kMaxPackedDigits) {
            for (char c : run)
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }, m_codePage);
    key.isLong = length > kMaxPackedDigits;
    if (!key.isLong)
        key.code = kRepunits[length] + value;
    else // too long to pack: rare enough to scan again for the exact digits
        key.text = ExtractMatches(line, kItemKeyPattern, kItemKeyTemplate, m_codePage);
}

// Only ever grows the table. For example, 600 keys exceed the 512 that 1024 slots may hold, so the
// table goes to 2048.
void KeySet::reserve(std::size_t keys, const std::function<void()> &tick, TwoThreads *threads)
{
    std::size_t slots = m_slotCount;
    while (keys > maxKeysFor(slots))
        slots *= 2;
    if (slots != m_slotCount)
        rehash(slots, tick, threads);
}

void KeySet::insert(const Key &key)
{
    if (key.isLong)
        m_long.insert(key.text);
    else
        insertPacked(key.code);
}

bool KeySet::contains(const Key &key) const
{
    if (key.isLong)
        return m_long.count(key.text) != 0;
    return containsPacked(key.code);
}

std::size_t KeySet::homeOf(std::uint64_t code) const
{
    return static_cast<std::size_t>(m_hash(code)) & (m_slotCount - 1);
}

// Ends only because an empty slot always exists; callers compare the slot's content with the code
// to tell a hit from a free place.
std::size_t KeySet::slotFor(std::uint64_t code) const
{
    std::size_t i = homeOf(code);
    while (m_slots[i] != code && m_slots[i] != kEmptySlot)
        i = (i + 1) & (m_slotCount - 1);
    return i;
}

void KeySet::prefetch(std::uint64_t code) const
{
    __builtin_prefetch(&m_slots[homeOf(code)]);
}

KeySet::Gatherer::Gatherer(const KeySet &set) : m_set(set), m_recent(kRecentCodes, kEmptySlot) {}

void KeySet::Gatherer::add(std::string_view line)
{
    m_set.keyOf(line, m_key);
    if (m_key.isLong)
        m_long.insert(m_key.text);
    else if (std::uint64_t &recent = m_recent[recentSlot(m_key.code)]; recent != m_key.code) {
        recent = m_key.code;
        // Also true at the very start, when both sides are 0, so the first block is allocated with
        // the first code.
        if (m_codes == m_blocks.size() * kBlockCodes) {
            // Left unwritten until the codes arrive, so that its pages are
            // first touched as the lines are read.
            std::unique_ptr<std::uint64_t[]> block(new std::uint64_t[kBlockCodes]);
            m_blocks.push_back(std::move(block));
        }
        m_blocks.back()[m_codes % kBlockCodes] = m_key.code;
        ++m_codes;
    }
}

void KeySet::Gatherer::clear()
{
    m_blocks.clear();
    m_codes = 0;
    m_long.clear();
    // The filter must be emptied with the codes, or a code forgotten here would be taken for one
    // already gathered and be skipped.
    std::fill(m_recent.begin(), m_recent.end(), kEmptySlot);
}

void KeySet::Inserter::finish(const std::function<void()> &tick)
{
    Gatherer *const gatherers[] = {&m_gatherer};
    m_set.fill(gatherers, 1, tick);
}

void KeySet::fill(Gatherer *const *gatherers, std::size_t count, const std::function<void()> &tick,
                  TwoThreads *threads)
{
    std::size_t total = 0;
    for (std::size_t g = 0; g < count; ++g)
        total += gatherers[g]->m_codes;
    if (total < kSharedFillKeys)
        threads = nullptr;
    // The total may count a code more than once, so it is an upper bound on the new keys. Sizing
    // comes first because the prefetches need the final slot positions and insertShared cannot
    // grow the table.
    reserve(m_packedCount + total, tick, threads);
    if (!threads) {
        for (std::size_t g = 0; g < count; ++g) {
            const Gatherer &from = *gatherers[g];
            const std::size_t n = from.m_codes;
            for (std::size_t i = 0; i < n; ++i) {
                if (tick && i % kTickKeys == kTickKeys - 1)
                    tick();
                if (i + kKeyPipelineDepth < n)
                    prefetch(from.codeAt(i + kKeyPipelineDepth));
                insertPacked(from.codeAt(i));
            }
        }
    } else {
        // Slices of kTickKeys codes, taken in turn by whichever side is free;
        // a slice never spans two gatherers.
        std::atomic<std::size_t> nextSlice{0};
        std::atomic<std::size_t> added{0};
        threads->run([&](unsigned side) {
            std::size_t mine = 0;
            for (;;) {
                std::size_t slice = nextSlice.fetch_add(1, std::memory_order_relaxed);
                std::size_t g = 0;
                // Turns the global slice number into a gatherer and a slice within it. With 100000
                // and 70000 codes each gatherer has 2 slices, so slice 3 becomes slice 1 of the
                // second one, codes 65536 to 69999, and slice 4 finds none left.
                for (; g < count; ++g) {
                    const std::size_t slices = (gatherers[g]->m_codes + kTickKeys - 1) / kTickKeys;
                    if (slice < slices)
                        break;
                    slice -= slices;
                }
                if (g == count || threads->stopped())
                    break;
                const Gatherer &from = *gatherers[g];
                const std::size_t begin = slice * kTickKeys;
                const std::size_t end = std::min(begin + kTickKeys, from.m_codes);
                for (std::size_t i = begin; i < end; ++i) {
                    if (i + kKeyPipelineDepth < end)
                        prefetch(from.codeAt(i + kKeyPipelineDepth));
                    mine += insertShared(from.codeAt(i)) ? 1 : 0;
                }
                if (side == 0 && tick)
                    tick();
            }
            added.fetch_add(mine, std::memory_order_relaxed);
        });
        // insertShared leaves m_packedCount alone, so each side counts its own new codes and the
        // sum is added once here.
        m_packedCount += added.load();
    }
    // Long keys are merged outside the shared pass, since an unordered_set does not allow
    // concurrent inserts.
    for (std::size_t g = 0; g < count; ++g) {
        for (const std::string &key : gatherers[g]->m_long)
            m_long.insert(key);
        gatherers[g]->clear();
    }
}

// A slot changes only once, from empty to a code, and both sides probe in the same order, so a
// code cannot end up in two slots. Relaxed ordering is enough because the slot's value is all that
// is shared.
bool KeySet::insertShared(std::uint64_t code)
{
    std::size_t i = homeOf(code);
    for (;;) {
        std::uint64_t *slot = &m_slots[i];
        std::uint64_t seen = __atomic_load_n(slot, __ATOMIC_RELAXED);
        if (seen == code)
            return false;
        if (seen == kEmptySlot) {
            // On failure the exchange loads the slot's current value into `seen`; if that is a
            // different code, probing moves on to the next slot.
            if (__atomic_compare_exchange_n(slot, &seen, code, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                return true;
            if (seen == code) // the other side put the same code here first
                return false;
        }
        i = (i + 1) & (m_slotCount - 1);
    }
}

void KeySet::insertPacked(std::uint64_t code)
{
    // Growth has to come before slotFor, because a rehash replaces the array that the slot
    // reference points into.
    if (m_packedCount >= m_maxPacked)
        grow();
    std::uint64_t &slot = m_slots[slotFor(code)];
    if (slot == kEmptySlot) {
        slot = code;
        ++m_packedCount;
    }
}

bool KeySet::containsPacked(std::uint64_t code) const
{
    return m_slots[slotFor(code)] == code;
}

void KeySet::grow()
{
    rehash(m_slotCount * 2);
}

void KeySet::rehash(std::size_t slots, const std::function<void()> &tick, TwoThreads *threads)
{
    // Cleared in slices: the first touch of a large table's pages is most of
    // its cost, and two sides touch twice as many at a time.
    std::unique_ptr<std::uint64_t[]> table(new std::uint64_t[slots]);
    std::uint64_t *const begin = table.get();
    const std::size_t slices = (slots + kTickSlots - 1) / kTickSlots;
    auto clear = [&](std::size_t slice) {
        std::fill(begin + slice * kTickSlots, begin + std::min(slots, (slice + 1) * kTickSlots), kEmptySlot);
    };
    if (threads && slices > 1) {
        std::atomic<std::size_t> next{0};
        threads->run([&](unsigned side) {
            for (std::size_t slice; !threads->stopped() && (slice = next.fetch_add(1)) < slices;) {
                clear(slice);
                if (side == 0 && tick)
                    tick();
            }
        });
    } else {
        for (std::size_t slice = 0; slice < slices; ++slice) {
            clear(slice);
            if (tick)
                tick();
        }
    }
    // The old table stays in use up to this point, so a failed allocation leaves the set as it
    // was.
    std::unique_ptr<std::uint64_t[]> old = std::move(m_slots);
    const std::size_t oldCount = m_slotCount;
    m_slots = std::move(table);
    m_slotCount = slots;
    m_maxPacked = maxKeysFor(m_slotCount);
    // Slots depend on the mask, so each code is placed anew, after m_slotCount has been updated.
    // The old codes are distinct, so m_packedCount stays right.
    for (std::size_t i = 0; i < oldCount; ++i) {
        if (old[i] != kEmptySlot)
            m_slots[slotFor(old[i])] = old[i];
    }
}
