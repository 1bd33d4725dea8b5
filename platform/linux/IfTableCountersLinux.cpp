// The 64-bit counters of an interface table's rows on Linux, from the reading the table was
// made from: the kept links carry the statistics dump's 64-bit counters in the table's order.

#include "IfTableCounters.h"

#include "InterfaceReading.h"

namespace brisvale::platform {

namespace {

DWORD tableCounters(const MIB_IFROW* rows, ULONG count, TIfCounters* counters)
{
    DWORD status = ERROR_INVALID_DATA;
    const bool read = withInterfaceReading([&](const InterfaceReading& reading) {
        if (reading.links.size() != count)
            return;
        for (ULONG i = 0; i < count; ++i) {
            const LinkInfo& link = reading.links[i];
            if (link.index != rows[i].dwIndex)
                return;
            counters[i] = {link.index, link.counters.rxBytes, link.counters.txBytes,
                           reading.details[i]->bitsPerSecond};
        }
        status = NO_ERROR;
    });
    return read ? status : ERROR_GEN_FAILURE;
}

}  // namespace

}  // namespace brisvale::platform

DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept
{
    if (Count > 0 && (Rows == nullptr || Counters == nullptr))
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::statusOf(
        [&] { return brisvale::platform::tableCounters(Rows, Count, Counters); });
}
