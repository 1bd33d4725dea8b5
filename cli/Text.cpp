/*
 * UTF-8 helpers shared by the commands: validating sequences, counting terminal columns, quoting
 * for JSON, escaping control and invalid bytes for terminals, and writing output with a reported
 * error. utf8Sequence is the common validator. Each caller treats its 0 as a single invalid byte
 * and steps past it.
 */
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Console.h"

namespace brisvale::cli {

namespace {

// Length of the valid UTF-8 sequence at the start of the text, 0 when there is none.
std::size_t utf8Sequence(std::string_view text, std::size_t at)
{
    // The caller guarantees that at is inside the text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    // Continuation bytes and the leads C0, C1 and F5 to FF are refused here; C0 and C1 could only
    // start overlong two-byte forms, so those need no later check.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text is refused rather than read past the end.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; F4 90 80 80 exceeds 0x10FFFF;
    // surrogates are refused too.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    return length;
}

void appendEscape(std::string& out, unsigned char byte)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += "\\x";
    // Two lower-case hex digits: 0x1B becomes \x1b.
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
}

}  // namespace

// Terminal columns of UTF-8 text: East Asian wide characters (the CJK captions, Hangul, full-width
// forms) take two each, every other character one (a dash, an accented letter).
std::size_t columns(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // An invalid byte counts as one column, and so does every two-byte character.
        const std::size_t length = lead < 0x80 ? 1 : utf8Sequence(text, i);
        if (length < 3) {
            width += 1;
            i += length == 0 ? 1 : length;
            continue;
        }
        // The code point is decoded again because utf8Sequence returns only a length.
        char32_t point = lead & (length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const bool wide =
            (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
            (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
            (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
            (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x1F300 && point <= 0x1F64F) ||
            (point >= 0x20000 && point <= 0x3FFFD);
        width += wide ? 2 : 1;
        i += length;
    }
    return width;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Sequence(text, i);
            // Each invalid byte is replaced by a fixed three-byte sequence, so the output stays
            // valid UTF-8.
            out += length == 0 ? std::string("\xEF\xBF\xBD") : text.substr(i, length);
            i += length == 0 ? 1 : length;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + '"';
}

std::string terminalSafe(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = c < 0x80 ? 1 : utf8Sequence(utf8, i);
        // The step is at least 1 so that an invalid byte still moves the loop on.
        const std::size_t step = std::max<std::size_t>(length, 1);
        // U+0080..U+009F are C1 controls, which some terminals obey as ESC sequences.
        const bool c1 = c == 0xC2 && length == 2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        // The backslash is doubled so that a literal \x1b in the input cannot be mistaken for an
        // escape this function produced.
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F || length == 0 || c1)
            for (std::size_t k = 0; k < step; ++k)
                appendEscape(out, static_cast<unsigned char>(utf8[i + k]));
        else
            out.append(utf8.substr(i, length));
        i += step;
    }
    return out;
}

bool writeOut(std::string_view text, std::FILE* out, std::FILE* err, const char* what)
{
    // errno is cleared so that a stale value is not reported; a failure that leaves it at 0 is
    // reported without a reason.
    errno = 0;
    if (writeText(text, out))
        return true;
    const int error = errno;
    // For example "brisvale: cannot write the history: " followed by strerror's text.
    writeText(std::string("brisvale: cannot write ") + what + (error != 0 ? ": " : "") +
                  (error != 0 ? std::strerror(error) : "") + "\n",
              err);
    return false;
}

}  // namespace brisvale::cli
