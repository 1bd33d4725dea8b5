#include <windows.h>

#include "BootClock.h"

namespace brisvale::traffic {

// The tick count goes on while the system sleeps or hibernates; its 10 to 16 ms steps are fine
// for telling a second from a gap.
std::chrono::milliseconds systemSinceBoot()
{
    return std::chrono::milliseconds{static_cast<std::chrono::milliseconds::rep>(GetTickCount64())};
}

}  // namespace brisvale::traffic
