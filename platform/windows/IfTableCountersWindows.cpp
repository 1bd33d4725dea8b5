// The 64-bit counters of an interface table's rows on Windows, from GetIfTable2: the system reads
// each table of its own, so the rows are matched by interface index.

#include "IfTableCounters.h"

#include "InterfaceKind.h"

#include <memory>
#include <new>
#include <unordered_map>

namespace {

struct ReleaseTable {
    void operator()(MIB_IF_TABLE2* table) const { FreeMibTable(table); }
};

DWORD tableCounters(const MIB_IFROW* rows, ULONG count, TIfCounters* counters)
{
    PMIB_IF_TABLE2 read = nullptr;
    const DWORD status = GetIfTable2(&read);
    if (status != NO_ERROR)
        return status == ERROR_NOT_ENOUGH_MEMORY ? status : ERROR_GEN_FAILURE;
    const std::unique_ptr<MIB_IF_TABLE2, ReleaseTable> table(read);
    if (table == nullptr)
        return ERROR_GEN_FAILURE;
    std::unordered_map<NET_IFINDEX, const MIB_IF_ROW2*> byIndex;
    byIndex.reserve(table->NumEntries);
    for (ULONG i = 0; i < table->NumEntries; ++i)
        byIndex.emplace(table->Table[i].InterfaceIndex, &table->Table[i]);
    for (ULONG i = 0; i < count; ++i) {
        const auto found = byIndex.find(rows[i].dwIndex);
        if (found == byIndex.end())
            return ERROR_INVALID_DATA;  // the interfaces changed between the two tables
        counters[i] = brisvale::adapters::ifCountersOf(*found->second);
    }
    return NO_ERROR;
}

}  // namespace

DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept
{
    if (Count > 0 && (Rows == nullptr || Counters == nullptr))
        return ERROR_INVALID_PARAMETER;
    try {
        return tableCounters(Rows, Count, Counters);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

// The platform writes its rows whole whatever the caller kept.
DWORD GetKeptIfTable(PMIB_IFTABLE Table, PULONG Size, BOOL Order)
{
    return GetIfTable(Table, Size, Order);
}

// Every network card has its filter layers' interfaces beside it in both tables.
bool IfTableListsFilterInterfaces() noexcept
{
    return true;
}
