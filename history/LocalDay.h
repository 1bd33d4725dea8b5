#pragma once
// Local calendar days as numbers (days since 1970-01-01) and as the texts the history file keeps.

#include <chrono>
#include <optional>
#include <string>

namespace brisvale::history {

// The local calendar day of the time point, in the process's time zone (TZ, else the system's):
// the day a clock on the wall shows, whatever daylight saving time does to the day's length.
int localDayNumber(std::chrono::system_clock::time_point time);

// "2026-12-12".
std::string dayText(int dayNumber);
// The day of such a text; none for anything but a valid date written so.
std::optional<int> dayNumberOf(const std::string& text);
// "2026-12": the month that the day lies in.
std::string monthText(int dayNumber);
// The first day of the month that lies `monthsBack` months before the day's month.
int firstDayOfMonth(int dayNumber, int monthsBack = 0);

}  // namespace brisvale::history
