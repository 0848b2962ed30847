#pragma once
// The code page of the 8-bit text in lines and files: on Linux UTF-8, on
// Windows the system's ANSI code page (936, GBK, on a Chinese system). A scan
// for ASCII bytes is exact in UTF-8 and in single-byte code pages; in a
// double-byte code page the second byte of a character can look like ASCII,
// so the scan must follow the characters there.

namespace codepage {

constexpr bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// A code page by its Windows number.
struct CodePage {
    unsigned number;

    // True for the double-byte code pages, whose characters the key scan
    // follows: those the panes show as characters (Japanese, simplified and
    // traditional Chinese, and both Korean pages).
    constexpr bool isDoubleByte() const
    {
        return number == 932 || number == 936 || number == 949 || number == 950 || number == 1361;
    }
    // A byte that starts a character of two bytes, when a second byte follows.
    constexpr bool isLead(unsigned char c) const
    {
        switch (number) {
        case 932:
            return inRange(c, 0x81, 0x9F) || inRange(c, 0xE0, 0xFC);
        case 936: case 949: case 950:
            return inRange(c, 0x81, 0xFE);
        case 1361:
            return inRange(c, 0x84, 0xD3) || inRange(c, 0xD8, 0xDE) || inRange(c, 0xE0, 0xF9);
        default:
            return false;
        }
    }
    // A byte that can be the second byte of a character; after a lead byte,
    // any other byte makes the lead a character of its own.
    constexpr bool isTrail(unsigned char c) const
    {
        switch (number) {
        case 932:
            return inRange(c, 0x40, 0x7E) || inRange(c, 0x80, 0xFC);
        case 936:
            return inRange(c, 0x40, 0x7E) || inRange(c, 0x80, 0xFE);
        case 949:
            return inRange(c, 0x41, 0x5A) || inRange(c, 0x61, 0x7A) || inRange(c, 0x81, 0xFE);
        case 950:
            return inRange(c, 0x40, 0x7E) || inRange(c, 0xA1, 0xFE);
        case 1361:
            return inRange(c, 0x31, 0x7E) || inRange(c, 0x81, 0xFE);
        default:
            return false;
        }
    }
    constexpr bool operator==(CodePage other) const { return number == other.number; }
    constexpr bool operator!=(CodePage other) const { return number != other.number; }
};

inline constexpr CodePage kUtf8{65001};
inline constexpr CodePage kGbk{936};

// GBK: a lead byte 0x81-0xFE and a trail byte 0x40-0x7E or 0x80-0xFE make one
// character; every other byte is a character of its own.
constexpr bool isGbkLead(unsigned char c)
{
    return kGbk.isLead(c);
}
constexpr bool isGbkTrail(unsigned char c)
{
    return kGbk.isTrail(c);
}

} // namespace codepage

using codepage::CodePage;
