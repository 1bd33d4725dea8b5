// The 64-bit interface table on Linux, and the 64-bit counters of an interface table's rows.
//
// The table and its rows read the kernel afresh each call: no poll cycle asks for them (it takes
// its counters with GetIfTableCounters), only a command line that lists the interfaces. The
// counters of a table's rows come from the reading the table was made from, which the kept links
// carry in the table's order: a poll cycle reads the kernel once for both.
//
// The last table released is kept as a spare, with the links it was made from. At thousands of
// interfaces a table is megabytes, mostly the two texts of each row; a poll cycle that takes it
// every second while the links stay the same only has each row's other fields written again
// into the spare, rather than every byte of a fresh block.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "IPHLPAPI.h"
#include "IfTableCounters.h"
#include "ThreadReading.h"
#include "WideRowsFromLinks.h"

namespace brisvale::platform {

namespace {

// A table handed out, or released and kept: the links its rows were made from.
struct MadeTable {
    MIB_IF_TABLE2* table = nullptr;
    std::size_t count = 0;
    std::uint64_t generation = 0;
};

// The last table handed out and the spare; FreeMibTable may come from any thread.
struct Tables {
    std::mutex lock;
    MadeTable lastOut;
    MadeTable spare;
} tables;

// The spare when it was made from these links, with its counters brought up to date; otherwise
// a block of its own (malloc's, aligned for the rows; FreeMibTable gives it back with free).
MIB_IF_TABLE2* makeTable(const KernelReading& reading)
{
    const std::size_t count = reading.links.size();
    MadeTable spare;
    {
        const std::lock_guard guard(tables.lock);
        spare = std::exchange(tables.spare, {});
    }
    MIB_IF_TABLE2* made = nullptr;
    if (spare.table != nullptr && spare.generation == reading.generation && spare.count == count) {
        made = spare.table;
        for (std::size_t i = 0; i < count; ++i)
            refillIfRow2(reading.links[i], *reading.details[i], made->Table[i]);
    } else {
        std::free(spare.table);
        const std::size_t bytes = offsetof(MIB_IF_TABLE2, Table) + count * sizeof(MIB_IF_ROW2);
        made = static_cast<MIB_IF_TABLE2*>(std::malloc(bytes));
        if (made == nullptr)
            return nullptr;
        for (std::size_t i = 0; i < count; ++i)
            fillIfRow2(reading.links[i], *reading.details[i], made->Table[i]);
    }
    made->NumEntries = static_cast<ULONG>(count);
    const std::lock_guard guard(tables.lock);
    tables.lastOut = {made, count, reading.generation};
    return made;
}

DWORD table2(PMIB_IF_TABLE2* table)
{
    MIB_IF_TABLE2* made = nullptr;
    const bool read =
        withFreshReading([&](const KernelReading& reading) { made = makeTable(reading); });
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
    const bool read = withFreshReading([&](const KernelReading& reading) {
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

DWORD tableCounters(const MIB_IFROW* rows, ULONG count, TIfCounters* counters)
{
    DWORD status = ERROR_INVALID_DATA;
    const bool read = withLastReading([&](const KernelReading& reading) {
        if (reading.links.size() != count)
            return;
        for (ULONG i = 0; i < count; ++i) {
            const LinkInfo& link = reading.links[i];
            if (link.index != rows[i].dwIndex)
                return;
            const LinkDetails& details = *reading.details[i];
            TIfCounters& c = counters[i];
            c = {link.index,
                 link.counters.rxBytes,
                 link.counters.txBytes,
                 details.bitsPerSecond,
                 details.hardware,
                 false};
            // The hardware's own address, only where the driver gives one: the history keys by
            // it, and falls back to the current address by itself.
            const std::size_t length = std::min(link.permanentAddressLength, MaxLinkAddressBytes);
            if (length > 0 && length == std::min(link.addressLength, MaxLinkAddressBytes) &&
                std::any_of(link.permanentAddress.begin(), link.permanentAddress.begin() + length,
                            [](std::uint8_t byte) { return byte != 0; })) {
                std::memcpy(c.PermanentAddress, link.permanentAddress.data(), length);
                c.PermanentAddressLength = static_cast<ULONG>(length);
            }
        }
        status = NO_ERROR;
    });
    return read ? status : ERROR_INVALID_DATA;
}

}  // namespace

}  // namespace brisvale::platform

// No exception crosses into the caller: the platform's calls answer with status codes.
extern "C" DWORD GetIfTable2(PMIB_IF_TABLE2* Table)
{
    if (Table == nullptr)
        return ERROR_INVALID_PARAMETER;
    *Table = nullptr;
    return brisvale::platform::guardedCall([&] { return brisvale::platform::table2(Table); });
}

extern "C" DWORD GetIfEntry2(PMIB_IF_ROW2 Row)
{
    if (Row == nullptr)
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::guardedCall([&] { return brisvale::platform::entry2(Row); });
}

extern "C" void FreeMibTable(PVOID Memory)
{
    using brisvale::platform::tables;
    void* freed = Memory;
    {
        const std::lock_guard guard(tables.lock);
        // Only the last table handed out is known to hold what its links made: it becomes the
        // spare, and the spare before it goes.
        if (Memory != nullptr && Memory == tables.lastOut.table) {
            freed = std::exchange(tables.spare, tables.lastOut).table;
            tables.lastOut = {};
        }
    }
    std::free(freed);
}

DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept
{
    if (Count > 0 && (Rows == nullptr || Counters == nullptr))
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::guardedCall(
        [&] { return brisvale::platform::tableCounters(Rows, Count, Counters); });
}

// Linux has no filter layers of their own in the link table: every link is an interface.
bool IfTableListsFilterInterfaces() noexcept
{
    return false;
}
