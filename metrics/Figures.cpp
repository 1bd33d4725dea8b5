/*
 * Builds the plain figures a scrape needs from an interface table reading and the traffic history,
 * shares them between threads, and parses the listen address. interfacesOf turns the table's rows
 * into one entry per interface name, using the 64-bit counters where they line up. figuresOf adds
 * the history's totals per adapter. Board keeps one Figures behind a mutex: publish replaces it
 * and copy returns a copy.
 */
#include "Figures.h"

#include <cctype>
#include <charconv>
#include <unordered_set>
#include <utility>

#include "FieldText.h"
#include "TableReading.h"
#include "TrafficHistory.h"

namespace brisvale::metrics {

namespace {

bool operational(DWORD status)
{
    // Both statuses count as up.
    return status == IF_OPER_STATUS_OPERATIONAL || status == IF_OPER_STATUS_CONNECTED;
}

}  // namespace

std::vector<InterfaceFigures> interfacesOf(const adapters::TableReading& reading)
{
    const std::span<const MIB_IFROW> rows = reading.rows();
    const std::span<const TIfCounters> wide = reading.wide();
    const bool wideRows = !wide.empty() && wide.size() == rows.size();
    std::vector<InterfaceFigures> result;
    result.reserve(rows.size());
    std::unordered_set<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IFROW& row = rows[i];
        InterfaceFigures figures{.name = adapters::utf8Of(row.wszName),
                                 .received = row.dwInOctets,
                                 .sent = row.dwOutOctets,
                                 .up = operational(row.dwOperStatus),
                                 .speedBytes = 0};
        // The first row under a name is kept; a later row with that name is skipped before its
        // counters or speed are read.
        if (!names.insert(figures.name).second)
            continue;
        if (wideRows && wide[i].InterfaceIndex == row.dwIndex) {
            figures.received = wide[i].InOctets;
            figures.sent = wide[i].OutOctets;
        }
        // A 32-bit speed of all ones is a faster link's cut to fit: not known.
        const std::uint64_t bits = reading.linkSpeed(i);
        // With wide rows, the value is taken as it is, even all ones. Without them, all ones
        // leaves the speed at 0, which means unknown. For example, 1,000,000,000 bits gives
        // 125,000,000 bytes per second.
        if (bits != 0xFFFF'FFFF || wideRows)
            figures.speedBytes = bits / 8;
        result.push_back(std::move(figures));
    }
    return result;
}

Figures figuresOf(const adapters::TableReading& reading, const history::TrafficHistory* history)
{
    Figures figures;
    figures.interfaces = interfacesOf(reading);
    // Without a history there are no adapter figures, and historyWritable stays false.
    if (history != nullptr) {
        figures.historyWritable = history->writing();
        for (history::AdapterTotals& totals : history->totals())
            figures.adapters.push_back({.name = std::move(totals.adapter.name),
                                        .mac = std::move(totals.adapter.mac),
                                        .allTime = totals.allTime,
                                        .month = totals.month});
    }
    return figures;
}

void Board::publish(Figures figures)
{
    const std::lock_guard lock(mutex_);
    figures_ = std::move(figures);
}

Figures Board::copy() const
{
    const std::lock_guard lock(mutex_);
    return figures_;
}

std::optional<std::string> listenAddressOf(std::string_view text)
{
    std::string_view address;
    std::string_view port = text;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.empty())
            return std::nullopt;
        // An IPv4 address or a host name: letters, digits, dots, hyphens.
        for (const char c : address)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                return std::nullopt;
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The end check rejects trailing text such as "9100x", and a number too large to parse sets
    // error.
    if (port.empty() || error != std::errc{} || end != port.data() + port.size() || number == 0 ||
        number > 65535)
        return std::nullopt;
    // The port is written again from the number, so "09100" becomes "9100".
    return (address.empty() ? std::string("127.0.0.1") : std::string(address)) + ":" +
           std::to_string(number);
}

}  // namespace brisvale::metrics
