#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>
#include <string>

namespace platform {

// Text on Linux is UTF-8, whatever the locale says.
unsigned ansiCodePage()
{
    return 65001;
}

namespace {

// The name iconv knows the Windows code page `page` by.
std::string iconvName(unsigned page)
{
    return page == 65001 ? "UTF-8" : "CP" + std::to_string(page);
}

// Converts `in` through `cd` into `out`, calling `stuck` for input the
// converter cannot take (it skips some of it and may add output).
template <typename Stuck>
void convert(iconv_t cd, const char *in, std::size_t inLeft, std::string &out, Stuck stuck)
{
    char buffer[4096];
    auto *input = const_cast<char *>(in);
    while (inLeft > 0) {
        char *output = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &input, &inLeft, &output, &outLeft);
        out.append(buffer, static_cast<std::size_t>(output - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            stuck(input, inLeft, out);
        }
    }
}

} // namespace

std::u16string decodeCodePage(std::string_view bytes, unsigned page)
{
    std::string out;
    iconv_t cd = iconv_open("UTF-16LE", iconvName(page).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::u16string(bytes.begin(), bytes.end());
    convert(cd, bytes.data(), bytes.size(), out, [](char *&input, std::size_t &left, std::string &o) {
        o.append("\xFD\xFF", 2); // U+FFFD for the byte that starts no character
        ++input;
        --left;
    });
    iconv_close(cd);
    std::u16string text(out.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                        static_cast<unsigned char>(out[2 * i + 1]) << 8);
    return text;
}

std::string encodeCodePage(std::u16string_view text, unsigned page)
{
    std::string in(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        in[2 * i] = static_cast<char>(text[i] & 0xFF);
        in[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    std::string out;
    iconv_t cd = iconv_open(iconvName(page).c_str(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    convert(cd, in.data(), in.size(), out, [](char *&input, std::size_t &left, std::string &o) {
        // A character the page lacks, a surrogate pair whole.
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(input[0]) |
                                                static_cast<unsigned char>(input[1]) << 8);
        const std::size_t skip = (unit >= 0xD800 && unit < 0xDC00 && left >= 4) ? 4 : 2;
        o += '?';
        input += skip;
        left -= skip;
    });
    iconv_close(cd);
    return out;
}

} // namespace platform
