/*
 * Finds the billing cycle around a day on the calendar, sums that cycle's day rows into a plan's
 * use, and picks the warning threshold newly reached. billingCycle feeds planUse, whose result
 * warningDue and rearmWarnings compare with the warnings kept in the plan. A new cycle, told apart
 * by its first day, clears those warnings. parseAmount reads a limit typed as text.
 */
#include "DataPlan.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iterator>

#include "LocalDay.h"

namespace brisvale::history {

namespace {

using namespace std::chrono;

year_month_day dateOf(int dayNumber)
{
    // Day numbers count days from 1970-01-01, the epoch of sys_days.
    return year_month_day{sys_days{days{dayNumber}}};
}

int numberOf(const year_month_day& date)
{
    return static_cast<int>(sys_days{date}.time_since_epoch().count());
}

// The day the cycle starts on in the month: the start day, or the month's last day when it is
// shorter.
int startIn(const year_month& month, int startDay)
{
    const unsigned monthLast = static_cast<unsigned>((month / std::chrono::last).day());
    const unsigned start = std::min(static_cast<unsigned>(startDay), monthLast);
    return numberOf(month / day{start});
}

}  // namespace

BillingCycle billingCycle(int day, int startDay)
{
    // Keeps day{start} a valid day of a month.
    startDay = std::clamp(startDay, 1, 31);
    const year_month_day date = dateOf(day);
    year_month month = date.year() / date.month();
    // With start day 31 on 10 February 2025: the cycle would start on 28 February, later than the
    // day, so it belongs to January's cycle, from 31 January to 27 February.
    if (day < startIn(month, startDay))
        month -= months{1};
    return {startIn(month, startDay), startIn(month + months{1}, startDay) - 1};
}

PlanUse planUse(const DataPlan& plan, std::span<const PeriodRow> days, int today)
{
    PlanUse use;
    use.cycle = billingCycle(today, plan.startDay);
    const std::string first = dayText(use.cycle.first);
    // Days after today are left out. Rows are compared by their text, which orders "2026-12-12"
    // rows as their dates.
    const std::string last = dayText(std::min(today, use.cycle.last));
    for (const PeriodRow& row : days)
        if (row.period >= first && row.period <= last)
            use.used += plan.receivedOnly ? row.bytes.rx : row.bytes.total();
    use.left = plan.limit > use.used ? plan.limit - use.used : 0;
    use.percent = plan.limit == 0
                      ? 0
                      : 100.0 * static_cast<double>(use.used) / static_cast<double>(plan.limit);
    // Today counts: with the cycle ending on day 100 and today 98, three days are left.
    use.daysLeft = std::max(0, use.cycle.last - today + 1);
    // Integer division rounds the allowance down.
    use.allowancePerDay = use.daysLeft == 0 ? 0 : use.left / static_cast<unsigned>(use.daysLeft);
    return use;
}

std::optional<int> warningDue(DataPlan& plan, const PlanUse& use)
{
    if (plan.warnedCycle != use.cycle.first) {
        plan.warnedCycle = use.cycle.first;
        plan.warned.clear();
    }
    std::optional<int> due;
    // Thresholds go in rising order, so `due` ends as the highest one newly reached. At 95 per
    // cent with none warned, 80 and 90 are both marked and 90 is returned.
    for (const int threshold : WarningThresholds) {
        if (use.percent < threshold ||
            std::find(plan.warned.begin(), plan.warned.end(), threshold) != plan.warned.end())
            continue;
        plan.warned.push_back(threshold);
        due = threshold;
    }
    std::sort(plan.warned.begin(), plan.warned.end());
    return due;
}

void rearmWarnings(DataPlan& plan, const PlanUse& use)
{
    if (plan.warnedCycle != use.cycle.first) {
        plan.warned.clear();
        return;
    }
    std::erase_if(plan.warned, [&](int threshold) { return use.percent < threshold; });
}

std::optional<std::uint64_t> parseAmount(const std::string& text)
{
    // Read by hand rather than by the C library, whose decimal point follows the locale.
    std::size_t at = 0;
    const auto digits = [&] {
        std::string read;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            read += text[at++];
        return read;
    };
    const std::string whole = digits();
    std::string fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits();
        if (fraction.empty())
            return std::nullopt;
    }
    // A whole part is required, so ".5" fails; 20 digits is the most that a 64-bit amount needs.
    if (whole.empty() || whole.size() > 20)
        return std::nullopt;
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::string unit;
    // Everything after the spaces is the unit, upper-cased, so "50gb" matches GB.
    for (; at < text.size(); ++at)
        unit += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    static constexpr const char* Units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    const auto named = std::find_if(std::begin(Units), std::end(Units),
                                    [&](const char* name) { return unit == name; });
    if (!unit.empty() && named == std::end(Units))
        return std::nullopt;
    const int power = unit.empty() ? 0 : static_cast<int>(named - std::begin(Units));
    // Bytes are whole.
    if (power == 0 && !fraction.empty())
        return std::nullopt;
    long double amount = 0;
    for (const char c : whole)
        amount = amount * 10 + (c - '0');
    long double scale = 1;
    for (const char c : fraction) {
        scale /= 10;
        amount += (c - '0') * scale;
    }
    for (int i = 0; i < power; ++i)
        amount *= 1024;
    const long double rounded = std::round(amount);
    // For example, "1.5 TB" is 1.5 × 1024⁴ = 1649267441664. The check rejects 0, amounts that
    // round to 0, and anything from 2^64 up.
    if (rounded < 1 || rounded >= 18446744073709551616.0L)
        return std::nullopt;
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace brisvale::history
