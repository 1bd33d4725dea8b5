#pragma once
// `brisvale --plan ADAPTER LIMIT [START-DAY] [--received-only]` and `brisvale --plans [--json]`:
// the data plans in the settings, set and listed against the history's days. A plan is written to
// the settings only, never to the history file.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DataPlan.h"
#include "RegionalSettings.h"
#include "Settings.h"
#include "TrafficHistory.h"

namespace brisvale::cli {

// The adapter that ADAPTER names among the history's: by its name, or as NAME/MAC (the address
// written with - or :, in either case) where two share the name. A mistake says why there is none.
std::optional<history::AdapterKey> adapterNamed(const std::string& name,
                                                const std::vector<history::AdapterTables>& tables,
                                                std::string& mistake);

// One plan's line for --plans, and all of them as JSON:
// {"format_version": 1, "today": "2026-12-14", "plans": [{"adapter", "mac", "limit_bytes",
//  "start_day", "received_only", "cycle_first_day", "cycle_last_day", "used_bytes",
//  "left_bytes", "percent", "days_left", "allowance_per_day_bytes", "warnings_given"}]}
struct PlanRow {
    history::DataPlan plan;
    history::PlanUse use;
};
std::string plansText(const std::vector<PlanRow>& rows,
                      const TFormatSettings& settings = FormatSettings());
std::string plansJson(const std::vector<PlanRow>& rows, int today);

// Every plan of the settings with its use on the day, from the adapters' tables.
std::vector<PlanRow> planRows(const std::vector<history::DataPlan>& plans,
                              const std::vector<history::AdapterTables>& tables, int today);

// Sets or removes the plan in the settings; 0, or 1 when the history or the settings cannot be
// read or written, 2 when the history has no such adapter. Says what it did on `out`.
int setPlan(const PlanRequest& request, settings::Settings& store, std::FILE* out, std::FILE* err);
// Lists the plans; 0, or 1 when the history or the output fails.
int printPlans(bool json, const settings::Settings& store, std::FILE* out, std::FILE* err);

}  // namespace brisvale::cli
