#pragma once
// The history's tables as text for a terminal and as JSON for scripts (`brisvale --history`).

#include <string>
#include <string_view>
#include <vector>

#include "RegionalSettings.h"
#include "TrafficHistory.h"

namespace brisvale::history {

// Text from the system (an interface name, a description) made safe to write to a terminal:
// C0 controls, DEL, C1 controls (U+0080..U+009F) and bytes that are not valid UTF-8 become
// visible escapes such as `\x1b` (one per byte), and a backslash becomes `\\` so that an
// escape cannot be forged; every other character (Chinese included) stays as it is.
std::string terminalSafe(std::string_view utf8);

// UTF-16 code units (the platform's names and descriptions) as UTF-8, into `out`, whose storage
// is reused; an unpaired surrogate becomes U+FFFD, so the text is always valid UTF-8.
void assignUtf8(std::u16string_view utf16, std::string& out);
std::string utf8Of(std::u16string_view utf16);

// A JSON string literal; bytes that are not UTF-8 (a description is the system's bytes) become
// U+FFFD, control characters \u escapes.
std::string jsonString(const std::string& text);

// Per adapter: its name, address and description, the current month's total, then the days
// and the months, newest first, with amounts as FormatBytes texts. The message, when there is
// one, comes first. Text from the system goes through terminalSafe().
std::string historyText(const std::vector<AdapterTables>& adapters, const std::string& message,
                        const TFormatSettings& settings = FormatSettings());

// The same tables with amounts in bytes, as one JSON object:
// {"message": "", "adapters": [{"name", "mac", "description", "month", "month_rx_bytes",
//  "month_tx_bytes", "days": [{"day", "rx_bytes", "tx_bytes"}], "months": [{"month", ...}]}]}
std::string historyJson(const std::vector<AdapterTables>& adapters, const std::string& message);

}  // namespace brisvale::history
