// The IP helper calls on Linux, answered from the kernel's rtnetlink dumps through the thread's
// reading (ThreadReading.h).
//
// The rows are written straight into the caller's table: kept, they would be a second copy of
// it, and at a few thousand interfaces that is megabytes for text fields that are mostly zeros.
// Buffers and the dump socket are kept: a steady snapshot allocates nothing of size. A caller
// that keeps its table and hands it again (GetKeptIfTable), as a poll cycle does, gets only what
// a reading changes written into rows that still hold their interface's index.
//
// A snapshot asks twice: once for the size, then with a buffer of that size. The size call's
// reading answers the fill call that follows, as the reading policy permits. The address table's
// rows hold nothing that changes unannounced, so while there is a watch its records answer every
// call until the watch announces a change of them: a burst of snapshots, one per new interface,
// costs one dump rather than one each.

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "IPHLPAPI.h"
#include "IfTableCounters.h"
#include "RowsFromLinks.h"
#include "ThreadReading.h"

namespace brisvale::platform {

namespace {

template <typename Row>
std::optional<ULONG> tableBytes(std::size_t rows)
{
    constexpr std::size_t Header = sizeof(DWORD);
    constexpr std::size_t Limit = std::numeric_limits<ULONG>::max();
    if (rows > (Limit - Header) / sizeof(Row))
        return std::nullopt;
    return static_cast<ULONG>(Header + rows * sizeof(Row));
}

// Rows are copied in byte by byte: the caller's buffer need not be aligned for them.
template <typename Row>
void writeRow(void* table, std::size_t i, const Row& row)
{
    std::memcpy(static_cast<std::byte*>(table) + sizeof(DWORD) + i * sizeof(Row), &row, sizeof row);
}

void writeCount(void* table, std::size_t count)
{
    const auto entries = static_cast<DWORD>(count);
    std::memcpy(table, &entries, sizeof entries);
}

// The row of the link at the position, written into the table's row i: in place when the
// table is aligned for its rows, as a snapshot's buffer is, rather than made apart and copied.
// `rewrite`: the table is a kept one that this thread last wrote there, from the same links in
// the same order, so a row that still holds its link's index holds the texts written with it,
// and only the rest is written again. The texts are most of a row's bytes, and a poll cycle
// would otherwise write megabytes a second that change only with the links.
void writeIfRow(const KeptInterfaces& kept, std::size_t position, void* table, std::size_t i,
                bool rewrite)
{
    const LinkInfo& link = kept.links.links[position];
    const LinkDetails& details = *kept.details[position];
    void* const place = static_cast<std::byte*>(table) + sizeof(DWORD) + i * sizeof(MIB_IFROW);
    if (reinterpret_cast<std::uintptr_t>(place) % alignof(MIB_IFROW) == 0) {
        auto& row = *static_cast<MIB_IFROW*>(place);
        if (rewrite && row.dwIndex == link.index)
            refreshIfRow(link, details, row);
        else
            fillIfRow(link, details, row);
        return;
    }
    MIB_IFROW row;
    fillIfRow(link, details, row);
    writeRow(table, i, row);
}

// `keptTable`: the caller keeps the table between calls and changes no row's texts in place.
DWORD interfaceTable(PMIB_IFTABLE table, PULONG size, BOOL order, bool keptTable)
{
    // A fill call that finds the size call's reading is answered from it, in the namespace that
    // call found the thread in: looking again would cost the kernel as much as the counters.
    ThreadState* const current = &threadState(false);
    ThreadState& state =
        table != nullptr && current->policy.keptForFill() ? *current : threadState();
    KeptInterfaces& kept = state.interfaces;
    if (!readInterfaces(state, table != nullptr))
        return ERROR_GEN_FAILURE;

    const std::size_t count = kept.links.links.size();
    const auto needed = tableBytes<MIB_IFROW>(count);
    if (!needed)
        return ERROR_GEN_FAILURE;
    if (table == nullptr || *size < *needed) {
        // Kept with the time it was read: answering "too small" does not make it fresher.
        state.policy.keepForFill();
        *size = *needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    const KeptInterfaces::Written written{table, count, order != 0, kept.generation};
    const bool rewrite = keptTable && kept.written == written;
    kept.written = {};
    for (std::size_t i = 0; i < count; ++i)
        writeIfRow(kept, order ? kept.byIndex[i] : i, table, i, rewrite);
    writeCount(table, count);
    if (keptTable)
        kept.written = written;
    return NO_ERROR;
}

DWORD addressTable(PMIB_IPADDRTABLE table, PULONG size, BOOL)
{
    ThreadState& state = threadState();
    state.policy.heard(state.noteChanges());
    if (!state.addresses) {
        if (!state.channel.dump(DumpRequest::IPv4Addresses, state.addressParser))
            return ERROR_GEN_FAILURE;
        // Sorted once when read, not once per call that they answer: an unordered call may get
        // its rows in any order.
        std::vector<AddrInfo> records = state.addressParser.addresses;
        sortByAddress(records);
        state.addresses = std::move(records);
    }
    const std::vector<AddrInfo>& records = *state.addresses;
    const auto needed = tableBytes<MIB_IPADDRROW>(records.size());
    if (!needed)
        return ERROR_GEN_FAILURE;
    if (table == nullptr || *size < *needed) {
        *size = *needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        writeRow(table, i, makeAddrRow(records[i]));
    writeCount(table, records.size());
    return NO_ERROR;
}

}  // namespace

}  // namespace brisvale::platform

extern "C" DWORD GetIfTable(PMIB_IFTABLE pIfTable, PULONG pdwSize, BOOL bOrder)
{
    if (pdwSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::guardedCall(
        [&] { return brisvale::platform::interfaceTable(pIfTable, pdwSize, bOrder, false); });
}

DWORD GetKeptIfTable(PMIB_IFTABLE Table, PULONG Size, BOOL Order)
{
    if (Size == nullptr)
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::guardedCall(
        [&] { return brisvale::platform::interfaceTable(Table, Size, Order, true); });
}

extern "C" DWORD GetIpAddrTable(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder)
{
    if (pdwSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    return brisvale::platform::guardedCall(
        [&] { return brisvale::platform::addressTable(pIpAddrTable, pdwSize, bOrder); });
}
