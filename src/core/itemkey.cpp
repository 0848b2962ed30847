#include "core/itemkey.h"

#include <cstring>
#include <stdexcept>

namespace itemkey_detail {

static bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Finds the first digit that directly follows an "id=" in [p, end), stopping at
// a NUL byte; nullptr when there is none.
const char *findKeyStart(const char *p, const char *end)
{
    const char *const begin = p;
    while (p < end) {
        const void *hit = std::memchr(p, '=', static_cast<std::size_t>(end - p));
        if (!hit)
            return nullptr;
        const char *eq = static_cast<const char *>(hit);
        if (eq - begin >= 2 && eq[-1] == 'd' && eq[-2] == 'i' && eq + 1 < end && isDigit(eq[1]))
            return eq + 1;
        p = eq + 1;
    }
    return nullptr;
}

// As findKeyStart, in GBK text that starts at `line`: an "i" that is the second
// byte of a character starts no "id=". "=" and the digits are never second
// bytes, and "d" is one only after a lead byte, never after an "i".
const char *findGbkKeyStart(const char *line, const char *p, const char *end)
{
    while ((p = findKeyStart(p, end)) != nullptr) {
        // p is the digit after "id=". A byte that is no lead byte ends a
        // character, so the lead-range bytes after the last such byte pair up
        // from there: when they are odd in number, the last one takes the "i".
        const char *i = p - 3;
        const char *q = i;
        while (q > line && codepage::isGbkLead(static_cast<unsigned char>(q[-1])))
            --q;
        if ((i - q) % 2 == 0)
            return p;
    }
    return nullptr;
}

// As findKeyStart, walking the characters of `codePage` from `p`, which starts
// a character: an "i", "d", "=" or digit that is a second byte starts no key.
const char *findWalkedKeyStart(const char *p, const char *end, CodePage codePage)
{
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (codePage.isLead(c) && p + 1 < end && codePage.isTrail(static_cast<unsigned char>(p[1]))) {
            p += 2;
            continue;
        }
        // None of "i", "d" and "=" is a lead byte, so each byte here starts a character.
        if (c == 'i' && end - p >= 4 && p[1] == 'd' && p[2] == '=' && isDigit(p[3]))
            return p + 3;
        ++p;
    }
    return nullptr;
}

// The scan may only see the text up to its first NUL.
std::string_view untilNul(std::string_view text)
{
    const void *nul = std::memchr(text.data(), '\0', text.size());
    if (!nul)
        return text;
    return text.substr(0, static_cast<std::size_t>(static_cast<const char *>(nul) - text.data()));
}

} // namespace itemkey_detail

std::string ExtractMatches(std::string_view text, std::string_view pattern, std::string_view tmpl,
                           CodePage codePage)
{
    if (pattern != kItemKeyPattern || tmpl != kItemKeyTemplate)
        throw std::invalid_argument("ExtractMatches supports only the item-key pattern");
    std::string key;
    forEachKeyRun(text, [&](std::string_view run) { key.append(run); }, codePage);
    return key;
}
