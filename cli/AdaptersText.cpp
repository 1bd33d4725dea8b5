/*
 * Turns the 64-bit interface table into text for a terminal or into JSON for scripts.
 * printAdapters reads the table and drops every row that interfaceKindOf does not mark as an
 * adapter. It then writes one of the two forms. For text, adaptersText builds each row as an array
 * of eight strings under a heading line. It measures each column's widest cell over all lines,
 * then pads the cells. adaptersJson writes the same rows in one pass, one object per line.
 */
#include "AdaptersText.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Console.h"
#include "FieldText.h"
#include "IPHelper.h"
#include "InterfaceKind.h"
#include "Text.h"
#include "TrafficUnit.h"

namespace brisvale::cli {

namespace {

// "02-0A-BC-3D-EF-01"; empty for an interface without a hardware address.
std::string hardwareAddressOf(const MIB_IF_ROW2& row)
{
    // The length is capped at IF_MAX_PHYS_ADDRESS_LENGTH, so the span never reaches past the
    // PhysicalAddress array, even when the row reports a longer length.
    return adapters::hardwareAddressText(std::span<const UCHAR>(
        row.PhysicalAddress,
        std::min<std::size_t>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH)));
}

std::string operStatusText(IF_OPER_STATUS status)
{
    // Any status not listed here, IfOperStatusUnknown among them, falls to the default and reads
    // "unknown".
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
    default:
        return "unknown";
    }
}

// Bits per second as a plain number; null where the system does not know the speed.
std::string speedJson(ULONG64 speed)
{
    // LinkSpeedKnown decides, so JSON gets a bare null and never a sentinel number.
    return LinkSpeedKnown(speed) ? std::to_string(speed) : "null";
}

}  // namespace

std::string adaptersText(const TMIBIf2Array& rows, const TFormatSettings& settings)
{
    // Columns fixes the size of every line array and of RightAligned, so the two must change
    // together.
    constexpr std::size_t Columns = 8;
    // Numbers are right-aligned, texts left-aligned; the description, last, is not padded.
    constexpr std::array<bool, Columns> RightAligned{true, false, false, true,
                                                     true, true,  false, false};
    // The heading line goes in first, so its texts count toward the column widths.
    std::vector<std::array<std::string, Columns>> lines;
    lines.push_back({"Index", "Name", "Status", "Speed", "Received", "Sent", "Hardware address",
                     "Description"});
    for (const MIB_IF_ROW2& row : rows) {
        const std::string address = hardwareAddressOf(row);
        // The Speed column shows ReceiveLinkSpeed only; the JSON form carries the transmit speed
        // as well.
        lines.push_back(
            {std::to_string(row.InterfaceIndex), terminalSafe(adapters::utf8Of(row.Alias)),
             operStatusText(row.OperStatus), FormatLinkSpeed(row.ReceiveLinkSpeed, settings),
             FormatBytes(row.InOctets, settings), FormatBytes(row.OutOctets, settings),
             address.empty() ? "-" : address, terminalSafe(adapters::utf8Of(row.Description))});
    }
    // Each width starts at zero and ends as the widest cell in its column, heading included. For
    // example, the heading "Index" (5) with indexes up to "12" (2) gives a width of 5, so "12"
    // gets three blanks before it.
    std::array<std::size_t, Columns> widths{};
    for (const auto& line : lines)
        for (std::size_t i = 0; i < Columns; ++i)
            widths[i] = std::max(widths[i], columns(line[i]));

    std::string text;
    for (const auto& line : lines) {
        std::string out;
        for (std::size_t i = 0; i < Columns; ++i) {
            // This never underflows, because widths[i] is the maximum over these same cells. For
            // the last column the padding is built but not used.
            const std::string padding(widths[i] - columns(line[i]), ' ');
            if (i > 0)
                out += "  ";
            if (i + 1 == Columns)
                out += line[i];
            else
                out += RightAligned[i] ? padding + line[i] : line[i] + padding;
        }
        // An empty last column leaves no blanks behind.
        out.erase(out.find_last_not_of(' ') + 1);
        // Every line, the heading too, ends in a newline, so the text always ends with one.
        text += out + '\n';
    }
    return text;
}

std::string adaptersJson(const TMIBIf2Array& rows)
{
    std::string out = "{\"adapters\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IF_ROW2& row = rows[i];
        // Only the first object is opened by a bare newline, and each later one by a comma and a
        // newline, so no comma trails the last.
        out += i == 0 ? "\n" : ",\n";
        // Texts go through jsonString, and counters and the index go in as plain decimal numbers.
        out += "  {\"index\": " + std::to_string(row.InterfaceIndex) +
               ", \"name\": " + jsonString(adapters::utf8Of(row.Alias)) +
               ", \"description\": " + jsonString(adapters::utf8Of(row.Description)) +
               ", \"mac\": " + jsonString(hardwareAddressOf(row)) +
               ", \"status\": " + jsonString(operStatusText(row.OperStatus)) +
               ", \"speed_bps\": " + speedJson(row.ReceiveLinkSpeed) +
               ", \"transmit_speed_bps\": " + speedJson(row.TransmitLinkSpeed) +
               ", \"rx_bytes\": " + std::to_string(row.InOctets) +
               ", \"tx_bytes\": " + std::to_string(row.OutOctets) + "}";
    }
    // With no rows the result is {"adapters": []} on one line.
    out += rows.empty() ? "]}\n" : "\n]}\n";
    return out;
}

int printAdapters(bool json, std::FILE* out, std::FILE* err)
{
    TMIBIf2Array rows;
    // On failure nothing is written to out, and the status is 1.
    if (!GetIfTable2Array(rows)) {
        writeText("brisvale: the interface table cannot be read.\n", err);
        return 1;
    }
    // The interfaces as the window shows them: the adapters, not the filter layers on them.
    std::erase_if(rows,
                  [](const MIB_IF_ROW2& row) { return !adapters::interfaceKindOf(row).adapter; });
    // The text form uses the default FormatSettings. The exit status is 0 only when writeOut
    // reports that all of it was written.
    return writeOut(json ? adaptersJson(rows) : adaptersText(rows), out, err, "the interfaces") ? 0
                                                                                                : 1;
}

}  // namespace brisvale::cli
