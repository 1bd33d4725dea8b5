/*
 * One installed clock source lives in a function-local static: sinceBoot reads it, falling back to
 * systemSinceBoot while it is empty, and setBootClock swaps it.
 */
#include "BootClock.h"

#include <utility>

namespace brisvale::traffic {

namespace {

BootClockSource& installedSource()
{
    static BootClockSource source;
    return source;
}

}  // namespace

std::chrono::milliseconds sinceBoot()
{
    const BootClockSource& source = installedSource();
    return source ? source() : systemSinceBoot();
}

BootClockSource setBootClock(BootClockSource source)
{
    return std::exchange(installedSource(), std::move(source));
}

}  // namespace brisvale::traffic
