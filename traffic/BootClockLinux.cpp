#include <time.h>

#include "BootClock.h"

namespace brisvale::traffic {

// CLOCK_BOOTTIME is CLOCK_MONOTONIC with the time the system was suspended added.
std::chrono::milliseconds systemSinceBoot()
{
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return {};
    return std::chrono::seconds{now.tv_sec} + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::nanoseconds{now.tv_nsec});
}

}  // namespace brisvale::traffic
