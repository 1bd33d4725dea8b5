/*
 * Turns interface-row fields into display text: UTF-16 to UTF-8 through a private encoder, a
 * 32-bit row's trimmed description, and dash-separated hex hardware addresses.
 */
#include "FieldText.h"

namespace brisvale::adapters {

namespace {

// Picks the byte count from the code point's range; for example, U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void assignUtf8(std::u16string_view utf16, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) +
                                (char32_t{utf16[i + 1]} - 0xDC00));
            // Skips the low half just consumed.
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            // Either half of a pair standing alone.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
}

std::string utf8Of(std::u16string_view utf16)
{
    std::string text;
    assignUtf8(utf16, text);
    return text;
}

std::string_view descriptionOf(const MIB_IFROW& row)
{
    // The length counts the terminating zero, so 0 or 1 means no text.
    if (row.dwDescrLen <= 1)
        return {};
    // Capped at the array's size, so an overstated length stays inside bDescr.
    const std::size_t length = std::min<std::size_t>(row.dwDescrLen - 1, MAXLEN_IFDESCR);
    std::string_view text(reinterpret_cast<const char*>(row.bDescr), length);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string hardwareAddressText(std::span<const UCHAR> address)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    // Two digits per byte and a dash between: 6 bytes reserve 17.
    text.reserve(address.empty() ? 0 : 3 * address.size() - 1);
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0)
            text += '-';
        text += Hex[address[i] >> 4];
        text += Hex[address[i] & 0x0F];
    }
    return text;
}

}  // namespace brisvale::adapters
