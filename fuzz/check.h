#pragma once
// What the fuzz programs do when the code and its reference disagree: print
// both sides readably and abort, which libFuzzer records as a finding.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

// `bytes` with every byte outside printable ASCII written as \xNN.
inline std::string escaped(std::string_view bytes)
{
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char *what, std::string_view got, std::string_view expected)
{
    std::fprintf(stderr, "MISMATCH: %s\n  got:      \"%s\"\n  expected: \"%s\"\n", what,
                 escaped(got).c_str(), escaped(expected).c_str());
    std::abort();
}

inline void expectEqual(const char *what, std::string_view got, std::string_view expected)
{
    if (got != expected)
        fail(what, got, expected);
}

inline void expectEqual(const char *what, long long got, long long expected)
{
    if (got != expected)
        fail(what, std::to_string(got), std::to_string(expected));
}

} // namespace fuzzcheck
