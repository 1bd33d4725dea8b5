// The 64-bit interface table on Linux, answered from the interface table's own reading of the
// kernel: the rows are the same links, their details and their 64-bit counters, so a poll cycle
// that asks for both tables, or for one row of the 64-bit one after its snapshot, reads the
// kernel once. Read alone (a command line that lists the interfaces), the table reads it itself.

#include <cstdlib>
#include <new>

#include "IPHLPAPI.h"
#include "IfRow2.h"
#include "InterfaceReading.h"

namespace brisvale::platform {

namespace {

DWORD table2(PMIB_IF_TABLE2* table)
{
    MIB_IF_TABLE2* made = nullptr;
    const bool read = withInterfaceReading([&](const InterfaceReading& reading) {
        const std::size_t count = reading.links.size();
        const std::size_t bytes = offsetof(MIB_IF_TABLE2, Table) + count * sizeof(MIB_IF_ROW2);
        // malloc's block is aligned for the rows; FreeMibTable gives it back with free.
        made = static_cast<MIB_IF_TABLE2*>(std::malloc(bytes));
        if (made == nullptr)
            return;
        made->NumEntries = static_cast<ULONG>(count);
        for (std::size_t i = 0; i < count; ++i)
            fillIfRow2(reading.links[i], *reading.details[i], made->Table[i]);
    });
    if (!read)
        return ERROR_GEN_FAILURE;
    if (made == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    *table = made;
    return NO_ERROR;
}

DWORD entry2(PMIB_IF_ROW2 row)
{
    const NET_LUID wanted = row->InterfaceLuid;
    const NET_IFINDEX index = row->InterfaceIndex;
    if (wanted.Value == 0 && index == 0)
        return ERROR_INVALID_PARAMETER;
    bool found = false;
    const bool read = withInterfaceReading([&](const InterfaceReading& reading) {
        for (std::size_t i = 0; i < reading.links.size() && !found; ++i) {
            const LinkInfo& link = reading.links[i];
            // The identifier names the interface when it is given; the index only otherwise.
            found = wanted.Value != 0 ? luidOf(link, *reading.details[i]).Value == wanted.Value
                                      : link.index == index;
            if (found)
                fillIfRow2(link, *reading.details[i], *row);
        }
    });
    if (!read)
        return ERROR_GEN_FAILURE;
    return found ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}

}  // namespace

}  // namespace brisvale::platform

// No exception crosses into the caller: the platform's calls answer with status codes.
extern "C" DWORD GetIfTable2(PMIB_IF_TABLE2* Table)
{
    if (Table == nullptr)
        return ERROR_INVALID_PARAMETER;
    *Table = nullptr;
    try {
        return brisvale::platform::table2(Table);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

extern "C" DWORD GetIfEntry2(PMIB_IF_ROW2 Row)
{
    if (Row == nullptr)
        return ERROR_INVALID_PARAMETER;
    try {
        return brisvale::platform::entry2(Row);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

extern "C" void FreeMibTable(PVOID Memory)
{
    std::free(Memory);
}
