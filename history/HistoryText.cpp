/*
 * Turns the history's per-adapter tables into terminal text and JSON, and converts the platform's
 * strings between encodings. historyText and historyJson walk each AdapterTables in order. Text
 * from the system passes through terminalSafe on its way to the terminal and through jsonString on
 * its way into JSON, and both rely on utf8Sequence to tell valid UTF-8 from stray bytes.
 * assignUtf8 and utf8Of turn UTF-16 into UTF-8 with appendUtf8. Table padding counts terminal
 * columns rather than bytes, so the Chinese captions line up.
 */
#include "HistoryText.h"

#include <algorithm>
#include <cstdio>

#include "TrafficUnit.h"

namespace brisvale::history {

namespace {

// Encodes one code point in one to four bytes; for example U+4E0B (下) is below 0x10000, so it
// takes the three-byte form E4 B8 8B. The only caller passes non-surrogate values up to U+10FFFF.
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

// Widths in terminal columns: the period column, then each of the three amount columns.
constexpr std::size_t PeriodWidth = 10;
constexpr std::size_t AmountWidth = 14;

// Terminal columns of UTF-8 text: the CJK captions take two each.
std::size_t columns(const std::string& text)
{
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once; any lead of 0xE0
    // or above counts two, so 下载 (six bytes) is four columns.
    std::size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            width += c >= 0xE0 ? 2 : 1;
    return width;
}

std::string padRight(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    // Text already as wide as the column or wider comes back unchanged, so a long value pushes its
    // row out rather than being cut.
    return used >= width ? text : text + std::string(width - used, ' ');
}

std::string padLeft(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    return used >= width ? text : std::string(width - used, ' ') + text;
}

void appendTable(std::string& out, const char* periodCaption, const std::vector<PeriodRow>& rows,
                 const TFormatSettings& settings)
{
    // Header row: "下载" is four columns, so padLeft puts ten spaces before it to fill the 14.
    out += padRight(periodCaption, PeriodWidth) + padLeft("下载", AmountWidth) +
           padLeft("上传", AmountWidth) + padLeft("合计", AmountWidth) + '\n';
    // With no rows only the header is written; each period is made terminal-safe and the third
    // column is rx plus tx.
    for (const PeriodRow& row : rows)
        out += padRight(terminalSafe(row.period), PeriodWidth) +
               padLeft(FormatBytes(row.bytes.rx, settings), AmountWidth) +
               padLeft(FormatBytes(row.bytes.tx, settings), AmountWidth) +
               padLeft(FormatBytes(row.bytes.total(), settings), AmountWidth) + '\n';
}

// Length of the valid UTF-8 sequence at the start of the text, 0 when there is none.
std::size_t utf8Sequence(std::string_view text, std::size_t at)
{
    // The caller keeps `at` inside the text. Leads 0xC0, 0xC1 and those above 0xF4 can only start
    // overlong or out-of-range sequences, so they fail at once.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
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
    // A sequence cut off by the end of the text is invalid.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong three- and four-byte forms are caught after decoding, e.g. E0 80 80 decodes to 0,
    // below 0x800; encoded surrogates such as ED A0 80 are rejected too.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    return length;
}

// Empty rows give "[]". periodKey goes in unescaped, and amounts are raw byte counts.
void appendRows(std::string& out, const char* periodKey, const std::vector<PeriodRow>& rows)
{
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += i == 0 ? "" : ", ";
        out += "{\"";
        out += periodKey;
        out += "\": " + jsonString(rows[i].period) +
               ", \"rx_bytes\": " + std::to_string(rows[i].bytes.rx) +
               ", \"tx_bytes\": " + std::to_string(rows[i].bytes.tx) + '}';
    }
    out += ']';
}

void appendEscape(std::string& out, unsigned char byte)
{
    static constexpr char Hex[] = "0123456789abcdef";
    // Two lowercase hex digits per byte, e.g. 0x1B gives \x1b.
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
}

}  // namespace

void assignUtf8(std::u16string_view utf16, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) +
                                (char32_t{utf16[i + 1]} - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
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

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Non-ASCII bytes are copied as whole valid sequences; an invalid byte becomes EF BF BD
        // (U+FFFD) and the scan moves on one byte, so each bad byte gets its own replacement.
        if (c >= 0x80) {
            const std::size_t length = utf8Sequence(text, i);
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
        // An invalid byte gives length 0, but the step stays 1, so each such byte is escaped on
        // its own.
        const std::size_t length = c < 0x80 ? 1 : utf8Sequence(utf8, i);
        const std::size_t step = std::max<std::size_t>(length, 1);
        // U+0080..U+009F are C1 controls, which some terminals obey as ESC sequences.
        const bool c1 = c == 0xC2 && length == 2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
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

std::string historyText(const std::vector<AdapterTables>& adapters, const std::string& message,
                        const TFormatSettings& settings)
{
    std::string out;
    if (!message.empty())
        out += terminalSafe(message) + '\n';
    for (const AdapterTables& adapter : adapters) {
        // A blank line separates adapters, and separates the message from the first adapter when
        // there is a message.
        out += out.empty() ? "" : "\n";
        out += terminalSafe(adapter.adapter.name) + "  " +
               (adapter.adapter.mac.empty() ? "-" : terminalSafe(adapter.adapter.mac));
        if (!adapter.description.empty())
            out += "  " + terminalSafe(adapter.description);
        out += '\n';
        // The month summary line is followed by a blank line, then the days table, a blank line
        // and the months table.
        out += "本月 " + terminalSafe(adapter.month) + "  下载 " +
               FormatBytes(adapter.monthTotal.rx, settings) + "  上传 " +
               FormatBytes(adapter.monthTotal.tx, settings) + "  合计 " +
               FormatBytes(adapter.monthTotal.total(), settings) + "\n\n";
        appendTable(out, "日期", adapter.days, settings);
        out += '\n';
        appendTable(out, "月份", adapter.months, settings);
    }
    return out;
}

std::string historyJson(const std::vector<AdapterTables>& adapters, const std::string& message)
{
    // "message" is always present, as "" when there is none.
    std::string out = "{\"message\": " + jsonString(message) + ", \"adapters\": [";
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const AdapterTables& adapter = adapters[i];
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"name\": " + jsonString(adapter.adapter.name) +
               ", \"mac\": " + jsonString(adapter.adapter.mac) +
               ", \"description\": " + jsonString(adapter.description) +
               ", \"month\": " + jsonString(adapter.month) +
               ", \"month_rx_bytes\": " + std::to_string(adapter.monthTotal.rx) +
               ", \"month_tx_bytes\": " + std::to_string(adapter.monthTotal.tx) +
               ",\n   \"days\": ";
        appendRows(out, "day", adapter.days);
        out += ",\n   \"months\": ";
        appendRows(out, "month", adapter.months);
        out += '}';
    }
    // With no adapters the array closes straight after its bracket: "[]}".
    out += adapters.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace brisvale::history
