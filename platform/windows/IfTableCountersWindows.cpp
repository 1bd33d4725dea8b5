// Windows answers each table from a reading of its own: the 64-bit counters are GetIfTable2's.

#include "IfTableCounters.h"

DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept
{
    if (Count > 0 && (Rows == nullptr || Counters == nullptr))
        return ERROR_INVALID_PARAMETER;
    return ERROR_NOT_SUPPORTED;
}
