/*
 * Renders the history's per-adapter tables three ways: aligned text for a terminal, one JSON
 * object with byte counts, and CSV lines of days. The text form pads by terminal columns through
 * columns(), so translated captions of wide characters still line up with the amounts below them.
 * The JSON and CSV forms are built by hand, with jsonString and csvField doing the quoting. All
 * three keep the adapters in the order given, and only the CSV form reorders rows.
 */
#include "HistoryText.h"

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>

#include "Text.h"
#include "TrafficUnit.h"

namespace brisvale::cli {

using history::AdapterTables;
using history::PeriodRow;

namespace {

// Both widths are counted in terminal columns, not bytes.
constexpr std::size_t PeriodWidth = 10;
constexpr std::size_t AmountWidth = 14;

// Pads by columns, so a caption of two wide characters (4 columns) gets 6 spaces to reach 10. Text
// already as wide or wider comes back unchanged, not cut, so an overlong period pushes its row's
// amounts to the right.
std::string padRight(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}

// The same measure as padRight, with the spaces in front so that amounts line up on their right
// edge.
std::string padLeft(const std::string& text, std::size_t width)
{
    const std::size_t used = columns(text);
    return used >= width ? text : std::string(width - used, ' ') + text;
}

// The texts of the tables, in the program's language.
struct Captions {
    std::string thisMonth, download, upload, total, date, month;
};

// Translates on every call, so the captions follow whichever translator useLanguage installed
// last; the braced list must keep the order of the fields of Captions.
Captions tableCaptions()
{
    const auto text = [](const QString& translated) { return translated.toStdString(); };
    return {text(QCoreApplication::translate("HistoryText", "本月")),
            text(QCoreApplication::translate("HistoryText", "下载")),
            text(QCoreApplication::translate("HistoryText", "上传")),
            text(QCoreApplication::translate("HistoryText", "合计")),
            text(QCoreApplication::translate("HistoryText", "日期")),
            text(QCoreApplication::translate("HistoryText", "月份"))};
}

void appendTable(std::string& out, const std::string& periodCaption,
                 const std::vector<PeriodRow>& rows, const Captions& captions,
                 const TFormatSettings& settings)
{
    // Header line: the period caption on the left, then the three amount captions right-aligned in
    // AmountWidth columns each.
    out += padRight(periodCaption, PeriodWidth) + padLeft(captions.download, AmountWidth) +
           padLeft(captions.upload, AmountWidth) + padLeft(captions.total, AmountWidth) + '\n';
    // One line per row in the order given; the third amount is bytes.total() rather than a sum
    // taken here.
    for (const PeriodRow& row : rows)
        out += padRight(terminalSafe(row.period), PeriodWidth) +
               padLeft(FormatBytes(row.bytes.rx, settings), AmountWidth) +
               padLeft(FormatBytes(row.bytes.tx, settings), AmountWidth) +
               padLeft(FormatBytes(row.bytes.total(), settings), AmountWidth) + '\n';
}

// Writes one JSON array where periodKey names each element's period field ("day" or "month");
// amounts are plain byte integers, and an empty list gives [].
void appendRows(std::string& out, const char* periodKey, const std::vector<PeriodRow>& rows)
{
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A separator goes only between elements, never before the first one.
        out += i == 0 ? "" : ", ";
        out += "{\"";
        out += periodKey;
        out += "\": " + jsonString(rows[i].period) +
               ", \"rx_bytes\": " + std::to_string(rows[i].bytes.rx) +
               ", \"tx_bytes\": " + std::to_string(rows[i].bytes.tx) + '}';
    }
    out += ']';
}

}  // namespace

std::string historyText(const std::vector<AdapterTables>& adapters, const std::string& message,
                        const TFormatSettings& settings)
{
    const Captions captions = tableCaptions();
    std::string out;
    if (!message.empty())
        out += terminalSafe(message) + '\n';
    for (const AdapterTables& adapter : adapters) {
        // Adapters are separated by a blank line; when a message was written, the first adapter is
        // separated from it by one as well.
        out += out.empty() ? "" : "\n";
        // An adapter without an address shows "-", so the line always has the same number of
        // fields.
        out += terminalSafe(adapter.adapter.name) + "  " +
               (adapter.adapter.mac.empty() ? "-" : terminalSafe(adapter.adapter.mac));
        if (!adapter.description.empty())
            out += "  " + terminalSafe(adapter.description);
        out += '\n';
        // The month summary line, then a blank line, then the day table and the month table.
        out += captions.thisMonth + ' ' + terminalSafe(adapter.month) + "  " + captions.download +
               ' ' + FormatBytes(adapter.monthTotal.rx, settings) + "  " + captions.upload + ' ' +
               FormatBytes(adapter.monthTotal.tx, settings) + "  " + captions.total + ' ' +
               FormatBytes(adapter.monthTotal.total(), settings) + "\n\n";
        appendTable(out, captions.date, adapter.days, captions, settings);
        out += '\n';
        appendTable(out, captions.month, adapter.months, captions, settings);
    }
    return out;
}

std::string historyJson(const std::vector<AdapterTables>& adapters, const std::string& message)
{
    // The message key is always present; an empty message is written as an empty JSON string.
    std::string out = "{\"format_version\": " + std::to_string(JsonFormatVersion) +
                      ", \"message\": " + jsonString(message) + ", \"adapters\": [";
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const AdapterTables& adapter = adapters[i];
        // Each adapter begins on its own line, and the comma belongs to the line before it.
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
    // With no adapters the array closes on the same line, as []}.
    out += adapters.empty() ? "]}\n" : "\n]}\n";
    return out;
}

// A field containing say "hi" becomes "say ""hi""". An empty field is left unquoted.
std::string csvField(const std::string& text)
{
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted)
        return text;
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

std::string historyCsv(const std::vector<AdapterTables>& adapters)
{
    // The header uses the same CRLF ending as every row.
    std::string out = "adapter,mac,day,received,sent\r\n";
    for (const AdapterTables& adapter : adapters) {
        // Works on a copy because the tables are const.
        std::vector<PeriodRow> days = adapter.days;
        // Oldest first, as a spreadsheet reads a series; a day without traffic is no line.
        std::reverse(days.begin(), days.end());
        for (const PeriodRow& row : days) {
            if (row.bytes.rx == 0 && row.bytes.tx == 0)
                continue;
            // The amounts need no quoting because std::to_string writes only digits.
            out += csvField(adapter.adapter.name) + ',' + csvField(adapter.adapter.mac) + ',' +
                   csvField(row.period) + ',' + std::to_string(row.bytes.rx) + ',' +
                   std::to_string(row.bytes.tx) + "\r\n";
        }
    }
    return out;
}

}  // namespace brisvale::cli
