#pragma once
// The code page of the 8-bit text in lines and files: on Linux UTF-8, on
// Windows the system's ANSI code page (936, GBK, on a Chinese system). A scan
// for ASCII bytes is exact in UTF-8 and in single-byte code pages; in a
// double-byte code page the second byte of a character can look like ASCII,
// so the scan must follow the characters there.

namespace codepage {

// A code page by its Windows number.
struct CodePage {
    unsigned number;

    // True for the double-byte code pages whose characters the key scan follows.
    constexpr bool isDoubleByte() const { return number == 936; }
    constexpr bool operator==(CodePage other) const { return number == other.number; }
    constexpr bool operator!=(CodePage other) const { return number != other.number; }
};

inline constexpr CodePage kUtf8{65001};
inline constexpr CodePage kGbk{936};

// GBK: a lead byte 0x81-0xFE and a trail byte 0x40-0x7E or 0x80-0xFE make one
// character; every other byte is a character of its own.
constexpr bool isGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}
constexpr bool isGbkTrail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
}

} // namespace codepage

using codepage::CodePage;
