#pragma once
// The 64-bit interface table as the program sees it, for a terminal and for scripts
// (`brisvale --adapters [--json]`).

#include <cstdio>
#include <string>

#include "IPHLPAPI.h"
#include "RegionalSettings.h"

namespace brisvale::cli {

// One line per interface under a line of headings, in columns: index, name, status, speed,
// received and sent as the window writes them (FormatLinkSpeed: "–" for a speed the system does
// not know; FormatBytes), hardware address and description. Names and descriptions are made safe
// for a terminal.
std::string adaptersText(const TMIBIf2Array& rows,
                         const TFormatSettings& settings = FormatSettings());

// The same rows as one JSON object with plain numbers (bytes, bits per second; a speed the
// system does not know is null):
// {"adapters": [{"index", "name", "description", "mac", "status", "speed_bps",
//  "transmit_speed_bps", "rx_bytes", "tx_bytes"}]}
std::string adaptersJson(const TMIBIf2Array& rows);

// Reads the 64-bit table and writes its adapters (no filter layers) to `out`; 0, or 1 with a
// one-line reason on `err` when the table cannot be read or the output cannot be written.
int printAdapters(bool json, std::FILE* out, std::FILE* err);

}  // namespace brisvale::cli
