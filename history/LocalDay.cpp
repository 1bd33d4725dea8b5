#include "LocalDay.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace brisvale::history {

namespace {

using namespace std::chrono;

year_month_day dateOf(int dayNumber)
{
    return year_month_day{sys_days{days{dayNumber}}};
}

// Picks up a change of the time zone while the program runs, which glibc's localtime_r does not.
// tzset looks at the system's zone file each time (a path walk and a stat) and the day is asked
// for every second; once a minute follows a change as closely as the history's batches need.
void followTimeZone()
{
    static std::atomic<steady_clock::time_point> nextLook{steady_clock::time_point::min()};
    const steady_clock::time_point now = steady_clock::now();
    if (now < nextLook.load(std::memory_order_relaxed))
        return;
    tzset();
    nextLook.store(now + minutes{1}, std::memory_order_relaxed);
}

}  // namespace

int localDayNumber(system_clock::time_point time)
{
    followTimeZone();
    const std::time_t seconds = system_clock::to_time_t(time);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return static_cast<int>(floor<days>(time).time_since_epoch().count());
    const year_month_day date{year{local.tm_year + 1900},
                              month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    return static_cast<int>(sys_days{date}.time_since_epoch().count());
}

std::string dayText(int dayNumber)
{
    const year_month_day date = dateOf(dayNumber);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::optional<int> dayNumberOf(const std::string& text)
{
    unsigned y = 0, m = 0, d = 0;
    char end = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4u-%2u-%2u%c", &y, &m, &d, &end) != 3)
        return std::nullopt;
    const year_month_day date{year{static_cast<int>(y)}, month{m}, day{d}};
    if (!date.ok() || dayText(static_cast<int>(sys_days{date}.time_since_epoch().count())) != text)
        return std::nullopt;
    return static_cast<int>(sys_days{date}.time_since_epoch().count());
}

std::string monthText(int dayNumber)
{
    return dayText(dayNumber).substr(0, 7);
}

int firstDayOfMonth(int dayNumber, int monthsBack)
{
    const year_month_day date = dateOf(dayNumber);
    const year_month first = year_month{date.year(), date.month()} - months{monthsBack};
    return static_cast<int>(sys_days{first / day{1}}.time_since_epoch().count());
}

}  // namespace brisvale::history
