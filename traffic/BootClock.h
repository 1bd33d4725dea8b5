#pragma once
// The time since the system started, suspend included: what paces the poll cycle's sense of how
// long ago its last cycle was. The clocks that programs usually time intervals with stop while
// the machine sleeps (Linux's CLOCK_MONOTONIC and std::chrono::steady_clock), so the first cycle
// after an hour's sleep would seem to come a second after the last. Read through one seam that
// tests can set.

#include <chrono>
#include <functional>

namespace brisvale::traffic {

using BootClockSource = std::function<std::chrono::milliseconds()>;

// The time since boot from the installed source, or from the system's clock.
std::chrono::milliseconds sinceBoot();

// Replaces the clock (an empty source restores the system's); returns the previous one.
BootClockSource setBootClock(BootClockSource source);

// The system's time since boot, suspend included, whatever source is installed: Linux's
// CLOCK_BOOTTIME, Windows' tick count.
std::chrono::milliseconds systemSinceBoot();

}  // namespace brisvale::traffic
