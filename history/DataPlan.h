#pragma once
// A data plan: a limit on what an adapter may pass in a billing cycle that starts on a day of the
// month of the user's choosing, and the warnings given as its use nears the limit.
//
// Nothing of a cycle is stored: its use is summed from the history's day rows whenever it is
// asked for, so that a new start day or limit applies to the days on file at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Accounting.h"

namespace brisvale::history {

struct DataPlan {
    AdapterKey adapter;
    std::uint64_t limit = 0;  // bytes
    // The cycle starts on this day of each month, 1 to 31; in a month without that day, on the
    // month's last day.
    int startDay = 1;
    // Counts what the adapter received only, not what it sent.
    bool receivedOnly = false;
    // The warnings given: the first day of the cycle they were given in (a day number, none
    // before the first) and their thresholds in per cent.
    std::optional<int> warnedCycle;
    std::vector<int> warned;
    bool operator==(const DataPlan&) const = default;
};

// The thresholds a warning is given at, in per cent of the limit.
inline constexpr int WarningThresholds[] = {80, 90, 100};

// The billing cycle that holds the day: its first and last day (day numbers, as LocalDay.h's).
struct BillingCycle {
    int first = 0;
    int last = 0;
};
BillingCycle billingCycle(int day, int startDay);

// The plan's cycle on the day `today`, as far as it has gone.
struct PlanUse {
    BillingCycle cycle;
    std::uint64_t used = 0;
    std::uint64_t left = 0;  // 0 once the limit is reached
    double percent = 0;  // of the limit; above 100 once it is passed
    int daysLeft = 0;  // today and the days after it in the cycle
    std::uint64_t allowancePerDay = 0;  // what is left, shared over the days left
};
// Sums the cycle's days among `days` (rows "2026-12-12" as the history gives them, each day once).
PlanUse planUse(const DataPlan& plan, std::span<const PeriodRow> days, int today);

// The warning due for the plan's use, if any: the highest threshold reached that was not warned of
// in this cycle. Updates the plan's warnings (every threshold reached counts as warned, so that a
// jump past two gives one warning), re-armed in a new cycle.
std::optional<int> warningDue(DataPlan& plan, const PlanUse& use);
// After the limit changed: the warnings of thresholds that the use no longer reaches are armed
// again.
void rearmWarnings(DataPlan& plan, const PlanUse& use);

// "1073741824", "500MB", "1.5 TB", "50gb": bytes, or an amount in the program's units (B, KB, MB,
// GB, TB, PB in steps of 1024); none for anything else, for 0 and for more than 64 bits hold.
std::optional<std::uint64_t> parseAmount(const std::string& text);

}  // namespace brisvale::history
