// The snapshot of the 64-bit interface table, apart from the others: a program that takes none
// (the fuzz target of the snapshots) links without the platform's 64-bit calls.
#include <memory>

#include "IPHelper.h"

bool GetIfTable2Array(TMIBIf2Array& array)
{
    PMIB_IF_TABLE2 table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR || table == nullptr)
        return false;
    // Released on every path, the copy's failure to obtain memory included.
    const std::unique_ptr<MIB_IF_TABLE2, decltype(&FreeMibTable)> owned(table, &FreeMibTable);
    if (table->NumEntries == 0)
        return false;
    array.assign(table->Table, table->Table + table->NumEntries);
    return true;
}
