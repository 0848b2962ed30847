#include "core/keyset.h"

#include "core/itemkey.h"

#include <algorithm>
#include <random>

namespace {

constexpr std::uint64_t kEmptySlot = ~std::uint64_t(0); // never a valid code

// How many slots are cleared, and how many keys inserted, between two ticks:
// a few milliseconds of work each.
constexpr std::size_t kTickSlots = std::size_t(1) << 20;
constexpr std::size_t kTickKeys = std::size_t(1) << 16;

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
static_assert(std::size_t(1) << (64 - 52) == kRecentCodes);

} // namespace

KeyHash KeyHash::forProcess()
{
    static const KeyHash secret = [] {
        std::random_device source;
        std::uint64_t k[3];
        for (std::uint64_t &v : k)
            v = (std::uint64_t(source()) << 32) ^ source();
        return KeyHash(k[0], k[1], k[2]);
    }();
    return secret;
}

KeySet::KeySet(CodePage codePage)
    : m_codePage(codePage), m_slots(1024, kEmptySlot), m_maxPacked(maxKeysFor(m_slots.size()))
{
}

void KeySet::keyOf(std::string_view line, Key &key) const
{
    std::uint64_t value = 0;
    std::size_t length = 0;
    forEachKeyRun(line, [&](std::string_view run) {
        length += run.size();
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

void KeySet::reserve(std::size_t keys, const std::function<void()> &tick)
{
    std::size_t slots = m_slots.size();
    while (keys > maxKeysFor(slots))
        slots *= 2;
    if (slots != m_slots.size())
        rehash(slots, tick);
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
    return static_cast<std::size_t>(m_hash(code)) & (m_slots.size() - 1);
}

std::size_t KeySet::slotFor(std::uint64_t code) const
{
    std::size_t i = homeOf(code);
    while (m_slots[i] != code && m_slots[i] != kEmptySlot)
        i = (i + 1) & (m_slots.size() - 1);
    return i;
}

void KeySet::prefetch(std::uint64_t code) const
{
    __builtin_prefetch(&m_slots[homeOf(code)]);
}

KeySet::Inserter::Inserter(KeySet &set) : m_set(set), m_recent(kRecentCodes, kEmptySlot) {}

void KeySet::Inserter::add(std::string_view line)
{
    m_set.keyOf(line, m_key);
    if (m_key.isLong)
        m_set.m_long.insert(m_key.text);
    else if (std::uint64_t &recent = m_recent[recentSlot(m_key.code)]; recent != m_key.code) {
        recent = m_key.code;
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

void KeySet::Inserter::finish(const std::function<void()> &tick)
{
    const std::size_t n = m_codes;
    m_set.reserve(m_set.m_packedCount + n, tick);
    for (std::size_t i = 0; i < n; ++i) {
        if (tick && i % kTickKeys == kTickKeys - 1)
            tick();
        if (i + kKeyPipelineDepth < n)
            m_set.prefetch(codeAt(i + kKeyPipelineDepth));
        m_set.insertPacked(codeAt(i));
    }
    m_blocks.clear();
    m_codes = 0;
    std::fill(m_recent.begin(), m_recent.end(), kEmptySlot);
}

void KeySet::insertPacked(std::uint64_t code)
{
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
    rehash(m_slots.size() * 2);
}

void KeySet::rehash(std::size_t slots, const std::function<void()> &tick)
{
    // Cleared in slices: the first touch of a large table's pages is most of its cost.
    std::vector<std::uint64_t> old;
    old.reserve(slots);
    while (old.size() < slots) {
        old.insert(old.end(), std::min(kTickSlots, slots - old.size()), kEmptySlot);
        if (tick)
            tick();
    }
    old.swap(m_slots);
    m_maxPacked = maxKeysFor(m_slots.size());
    for (std::uint64_t code : old) {
        if (code != kEmptySlot)
            m_slots[slotFor(code)] = code;
    }
}
