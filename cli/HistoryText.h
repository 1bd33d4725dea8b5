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

// The same tables with amounts in bytes, as one JSON object:
// {"message": "", "adapters": [{"name", "mac", "description", "month", "month_rx_bytes",
//  "month_tx_bytes", "days": [{"day", "rx_bytes", "tx_bytes"}], "months": [{"month", ...}]}]}
std::string historyJson(const std::vector<history::AdapterTables>& adapters,
                        const std::string& message);

}  // namespace brisvale::cli
