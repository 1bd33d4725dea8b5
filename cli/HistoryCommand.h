#pragma once
// `brisvale --history [--json | --csv]`: every adapter's tables from the history file, read only.

#include <cstdio>

namespace brisvale::cli {

// Writes the tables to `out`; 1, with the reason on `err`, when there is no history to read, the
// file cannot be read completely or the tables cannot be written out.
enum class HistoryFormat { Text, Json, Csv };
int printHistory(HistoryFormat format, std::FILE* out, std::FILE* err);

}  // namespace brisvale::cli
