#pragma once
// The history's tables as text for a terminal and as JSON for scripts (`brisvale --history`).

#include <string>
#include <vector>

#include "RegionalSettings.h"
#include "TrafficHistory.h"

namespace brisvale::cli {

// Per adapter: its name, address and description, the current month's total, then the days
// and the months, newest first, with amounts as FormatBytes texts. The message, when there is
// one, comes first. Text from the system goes through terminalSafe().
std::string historyText(const std::vector<history::AdapterTables>& adapters,
                        const std::string& message,
                        const TFormatSettings& settings = FormatSettings());

// The shape of the JSON texts for scripts; it changes only with a new version.
inline constexpr int JsonFormatVersion = 1;

// The same tables with amounts in bytes, as one JSON object:
// {"format_version": 1, "message": "", "adapters": [{"name", "mac", "description", "month",
//  "month_rx_bytes", "month_tx_bytes", "days": [{"day", "rx_bytes", "tx_bytes"}],
//  "months": [{"month", ...}]}]}
std::string historyJson(const std::vector<history::AdapterTables>& adapters,
                        const std::string& message);

// One line per adapter and day, after a header line: adapter,mac,day,received,sent, amounts in
// bytes, fields quoted as RFC 4180 says where they need it; lines end in CRLF.
std::string historyCsv(const std::vector<history::AdapterTables>& adapters);

// A field of a CSV line: as it is, or in double quotes (inner ones doubled) when it holds a comma,
// a quote or a line break, or begins or ends with a space.
std::string csvField(const std::string& text);

}  // namespace brisvale::cli
