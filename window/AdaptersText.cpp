/*
 * Reports the interface table read by GetIfTable2Array, either as an aligned text table or as
 * JSON. PrintAdapters reads the table, builds one of the two texts, writes it, and returns 0 on
 * success or 1 on a read or write failure. The text form first collects every line as eight cells,
 * with the header row first. It then measures each column's widest cell in characters and pads
 * every cell to that width. Names and descriptions pass through terminalSafe in the text form but
 * go unfiltered to jsonString in JSON.
 */
#include "AdaptersText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "HistoryText.h"
#include "IPHelper.h"
#include "TrafficUnit.h"

namespace {

// A UTF-16 field of the row, up to its terminating zero or its end, as UTF-8.
template <std::size_t N>
std::string utf8Of(const WCHAR (&field)[N])
{
    // WCHAR is read as a 16-bit UTF-16 unit. The search stops at N, so a field without a
    // terminating zero ends at its last unit.
    const auto* units = reinterpret_cast<const char16_t*>(field);
    return brisvale::history::utf8Of(
        {units, static_cast<std::size_t>(std::find(units, units + N, u'\0') - units)});
}

// "02-0A-BC-3D-EF-01"; empty for an interface without a hardware address.
std::string hardwareAddress(const MIB_IF_ROW2& row)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // The reported length is clamped to the array's size, so reading never goes past
    // PhysicalAddress. Six bytes give six pairs and five dashes, 17 characters.
    const std::size_t n =
        std::min<std::size_t>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            text += '-';
        // The high nibble comes first, so byte 0x0A writes "0A".
        text += Hex[row.PhysicalAddress[i] >> 4];
        text += Hex[row.PhysicalAddress[i] & 0x0F];
    }
    return text;
}

std::string statusOf(IF_OPER_STATUS status)
{
    switch (status) {
    case IfOperStatusUp:
        return "up";
    case IfOperStatusDown:
        return "down";
    case IfOperStatusTesting:
        return "testing";
    case IfOperStatusDormant:
        return "dormant";
    case IfOperStatusNotPresent:
        return "not present";
    case IfOperStatusLowerLayerDown:
        return "lower layer down";
    // Any status value besides the six named ones is reported as "unknown".
    default:
        return "unknown";
    }
}

// Width on a terminal, counted in characters: UTF-8 continuation bytes take no column.
std::size_t columns(const std::string& text)
{
    // Only bytes other than 10xxxxxx are counted, so a three-byte character takes one column.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string AdaptersText(const TMIBIf2Array& rows, const TFormatSettings& settings)
{
    using brisvale::history::terminalSafe;
    constexpr std::size_t Columns = 8;
    // Numbers are right-aligned, texts left-aligned; the description, last, is not padded.
    constexpr std::array<bool, Columns> RightAligned{true, false, false, true,
                                                     true, true,  false, false};
    std::vector<std::array<std::string, Columns>> lines;
    // The header is pushed first so that its cells count towards the column widths.
    lines.push_back({"Index", "Name", "Status", "Speed", "Received", "Sent", "Hardware address",
                     "Description"});
    for (const MIB_IF_ROW2& row : rows) {
        const std::string address = hardwareAddress(row);
        // The Speed column is the receive speed. A missing hardware address shows as "-", so the
        // column is never blank.
        lines.push_back({std::to_string(row.InterfaceIndex), terminalSafe(utf8Of(row.Alias)),
                         statusOf(row.OperStatus), FormatBitRate(row.ReceiveLinkSpeed, settings),
                         FormatBytes(row.InOctets, settings), FormatBytes(row.OutOctets, settings),
                         address.empty() ? "-" : address, terminalSafe(utf8Of(row.Description))});
    }
    std::array<std::size_t, Columns> widths{};
    for (const auto& line : lines)
        for (std::size_t i = 0; i < Columns; ++i)
            widths[i] = std::max(widths[i], columns(line[i]));

    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < Columns; ++i) {
            // widths[i] is the maximum over all lines, including this one, so the subtraction
            // never underflows.
            const std::string padding(widths[i] - columns(line[i]), ' ');
            if (i > 0)
                out += "  ";
            // The last column is written without padding.
            if (i + 1 == Columns)
                out += line[i];
            else
                out += RightAligned[i] ? padding + line[i] : line[i] + padding;
        }
        // An empty last column leaves no blanks behind.
        out.erase(out.find_last_not_of(' ') + 1);
        text += out + '\n';
    }
    return text;
}

std::string AdaptersJson(const TMIBIf2Array& rows)
{
    using brisvale::history::jsonString;
    std::string out = "{\"adapters\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IF_ROW2& row = rows[i];
        // A comma comes before every entry after the first, so the list never ends in a stray
        // comma.
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"index\": " + std::to_string(row.InterfaceIndex) +
               ", \"name\": " + jsonString(utf8Of(row.Alias)) +
               ", \"description\": " + jsonString(utf8Of(row.Description)) +
               ", \"mac\": " + jsonString(hardwareAddress(row)) +
               ", \"status\": " + jsonString(statusOf(row.OperStatus)) +
               ", \"speed_bps\": " + std::to_string(row.ReceiveLinkSpeed) +
               ", \"transmit_speed_bps\": " + std::to_string(row.TransmitLinkSpeed) +
               ", \"rx_bytes\": " + std::to_string(row.InOctets) +
               ", \"tx_bytes\": " + std::to_string(row.OutOctets) + "}";
    }
    // With no rows the output is {"adapters": []}.
    out += rows.empty() ? "]}\n" : "\n]}\n";
    return out;
}

int PrintAdapters(bool json, std::FILE* out, std::FILE* err)
{
    TMIBIf2Array rows;
    // On failure nothing is written to out.
    if (!GetIfTable2Array(rows)) {
        std::fprintf(err, "brisvale: the interface table cannot be read.\n");
        return 1;
    }
    const std::string text = json ? AdaptersJson(rows) : AdaptersText(rows);
    // errno is cleared so that a value left by an earlier call is not reported. If the writes set
    // none, the message gives no reason.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fflush brings a buffered failure to light now, and ferror catches an error set on the stream
    // at any point.
    if (!written || std::fflush(out) != 0 || std::ferror(out)) {
        const int error = errno;
        std::fprintf(err, "brisvale: the output cannot be written%s%s.\n", error != 0 ? ": " : "",
                     error != 0 ? std::strerror(error) : "");
        return 1;
    }
    return 0;
}
