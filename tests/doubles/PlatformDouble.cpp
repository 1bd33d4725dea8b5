/*
 * Implements the doubles and the platform entry points linked in their place. GetIfTable and
 * GetIpAddrTable both go through TableDouble::answer, which records the call, then gives the front
 * scripted answer if there is one, or else answers a size call and then a fill call over the live
 * rows. The 64-bit calls share one IfTable2Double: GetIfTable2 hands out a malloc'd copy that
 * FreeMibTable releases, and tablesOut counts the copies not yet released. GetIfEntry2 and
 * GetIfTableCounters look rows up by identifier or by index. Each double is a function-local
 * static, so its state lasts across tests until resetPlatform clears it.
 */
#include "PlatformDouble.h"

#include "IfTableCounters.h"
#include "InterfaceKind.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

namespace brisvale::testing {

template <typename Row>
DWORD TableDouble<Row>::answer(void* table, ULONG* size, BOOL order)
{
    // beforeCall runs before this call is recorded, so it receives the number of earlier calls,
    // which is 0 on the first.
    if (beforeCall)
        beforeCall(calls.size());
    PlatformCall& call = calls.emplace_back();
    call.hadBuffer = table != nullptr;
    call.sizeIn = size != nullptr ? std::optional<ULONG>{*size} : std::nullopt;
    call.order = order;

    // The count goes in the first DWORD and the rows follow at offset sizeof(DWORD), the same
    // layout sizeFor measures.
    auto write = [&](const std::vector<Row>& written, DWORD count) {
        std::memcpy(table, &count, sizeof count);
        if (!written.empty())
            std::memcpy(static_cast<std::byte*>(table) + sizeof(DWORD), written.data(),
                        written.size() * sizeof(Row));
    };

    // A scripted answer is returned even when the size pointer is null. Its rows are written only
    // when a buffer was given and the entry size is at least sizeFor of those rows.
    if (!script.empty()) {
        ScriptedAnswer<Row> scripted = std::move(script.front());
        script.pop_front();
        if (scripted.sizeOut && size != nullptr)
            *size = *scripted.sizeOut;
        if (scripted.rows && table != nullptr && call.sizeIn &&
            *call.sizeIn >= sizeFor(scripted.rows->size()))
            write(*scripted.rows,
                  scripted.numEntries.value_or(static_cast<DWORD>(scripted.rows->size())));
        return call.result = scripted.result;
    }

    if (size == nullptr)
        return call.result = ERROR_INVALID_PARAMETER;
    // A call with no buffer, or with a size below sizeof(DWORD) + rows.size() * sizeof(Row), gets
    // that size back with ERROR_INSUFFICIENT_BUFFER, so a second call with the returned size is
    // filled.
    const ULONG needed = sizeFor(rows.size());
    if (table == nullptr || *size < needed) {
        *size = needed;
        return call.result = ERROR_INSUFFICIENT_BUFFER;
    }
    write(rows, static_cast<DWORD>(rows.size()));
    return call.result = NO_ERROR;
}

// answer is defined in this file rather than the header, so these instantiations let both row
// types link.
template class TableDouble<MIB_IFROW>;
template class TableDouble<MIB_IPADDRROW>;

IfTableDouble& ifTable()
{
    // One instance is shared by every test and by the extern "C" entry points below.
    static IfTableDouble table;
    return table;
}

AddrTableDouble& addrTable()
{
    static AddrTableDouble table;
    return table;
}

IfTable2Double& ifTable2()
{
    static IfTable2Double table;
    return table;
}

void resetPlatform()
{
    ifTable().reset();
    addrTable().reset();
    ifTable2().reset();
}

MIB_IF_ROW2 makeIfRow2(NET_IFINDEX index, ULONG64 inOctets, ULONG64 outOctets, ULONG64 speed)
{
    MIB_IF_ROW2 row{};
    row.InterfaceLuid.Info.NetLuidIndex = index;
    row.InterfaceLuid.Info.IfType = IF_TYPE_ETHERNET_CSMACD;
    row.InterfaceIndex = index;
    row.Type = IF_TYPE_ETHERNET_CSMACD;
    row.OperStatus = IfOperStatusUp;
    row.AdminStatus = NET_IF_ADMIN_STATUS_UP;
    row.InOctets = inOctets;
    row.OutOctets = outOctets;
    row.TransmitLinkSpeed = speed;
    row.ReceiveLinkSpeed = speed;
    return row;
}

void setKind(MIB_IF_ROW2& row, bool hardware, bool filter)
{
    row.InterfaceAndOperStatusFlags.HardwareInterface = hardware ? 1 : 0;
    row.InterfaceAndOperStatusFlags.FilterInterface = filter ? 1 : 0;
}

// Copying stops at IF_MAX_STRING_SIZE characters, so the terminator at index n always fits in the
// array. Each byte is widened through unsigned char.
void setText(WCHAR (&field)[IF_MAX_STRING_SIZE + 1], const char* text)
{
    std::size_t n = 0;
    for (; text[n] != 0 && n < IF_MAX_STRING_SIZE; ++n)
        field[n] = static_cast<unsigned char>(text[n]);
    field[n] = 0;
}

MIB_IFROW makeIfRow(DWORD index, DWORD inOctets, DWORD outOctets, DWORD speed)
{
    MIB_IFROW row{};
    row.dwIndex = index;
    row.dwInOctets = inOctets;
    row.dwOutOctets = outOctets;
    row.dwSpeed = speed;
    row.dwType = IF_TYPE_ETHERNET_CSMACD;
    return row;
}

MIB_IPADDRROW makeAddrRow(DWORD index, BYTE a, BYTE b, BYTE c, BYTE d)
{
    MIB_IPADDRROW row{};
    row.dwIndex = index;
    // The first argument lands in the low byte: makeAddrRow(i, 192, 168, 1, 2) puts 192 in bits 0
    // to 7.
    row.dwAddr = DWORD{a} | DWORD{b} << 8 | DWORD{c} << 16 | DWORD{d} << 24;
    row.dwMask = 0x00FFFFFF;
    return row;
}

void setDescription(MIB_IFROW& row, const char* text)
{
    // The length counts the terminating zero: "eth0" gives a dwDescrLen of 5.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), MAXLEN_IFDESCR - 1);
    std::memset(row.bDescr, 0, sizeof row.bDescr);
    std::memcpy(row.bDescr, text, length);
    row.dwDescrLen = static_cast<DWORD>(length + 1);
}

}  // namespace brisvale::testing

extern "C" DWORD WINAPI GetIfTable(PMIB_IFTABLE pIfTable, PULONG pdwSize, BOOL bOrder)
{
    return brisvale::testing::ifTable().answer(pIfTable, pdwSize, bOrder);
}

extern "C" DWORD WINAPI GetIpAddrTable(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder)
{
    return brisvale::testing::addrTable().answer(pIpAddrTable, pdwSize, bOrder);
}

namespace {

// Takes the script's next answer: a failure to give instead of the rows, or none when the script
// is empty or says NO_ERROR.
std::optional<DWORD> scriptedFailure(std::deque<DWORD>& script)
{
    if (script.empty())
        return std::nullopt;
    const DWORD result = script.front();
    // A NO_ERROR entry is still consumed, but it yields nullopt, so the caller goes on to the real
    // lookup.
    script.pop_front();
    return result != NO_ERROR ? std::optional<DWORD>{result} : std::nullopt;
}

}  // namespace

extern "C" DWORD WINAPI GetIfTable2(PMIB_IF_TABLE2* Table)
{
    auto& double2 = brisvale::testing::ifTable2();
    // The call is counted before the parameter check, so calls with a null pointer count too.
    ++double2.tableCalls;
    if (Table == nullptr)
        return ERROR_INVALID_PARAMETER;
    *Table = nullptr;
    // *Table has already been set to null, so a scripted failure leaves the caller holding null.
    if (const auto failure = scriptedFailure(double2.tableScript))
        return *failure;
    const std::size_t bytes =
        offsetof(MIB_IF_TABLE2, Table) + double2.rows.size() * sizeof(MIB_IF_ROW2);
    auto* table = static_cast<MIB_IF_TABLE2*>(std::malloc(bytes));
    if (table == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    table->NumEntries = static_cast<ULONG>(double2.rows.size());
    if (!double2.rows.empty())
        std::memcpy(table->Table, double2.rows.data(), double2.rows.size() * sizeof(MIB_IF_ROW2));
    // tablesOut rises only on success and falls for each non-null FreeMibTable, so a count of zero
    // shows that every table handed out was freed.
    ++double2.tablesOut;
    *Table = table;
    return NO_ERROR;
}

extern "C" DWORD WINAPI GetIfEntry2(PMIB_IF_ROW2 Row)
{
    auto& double2 = brisvale::testing::ifTable2();
    if (Row == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The index is recorded before the script and the validation, so rejected calls appear as
    // well.
    double2.entryCalls.push_back(Row->InterfaceIndex);
    if (const auto failure = scriptedFailure(double2.entryScript))
        return *failure;
    if (Row->InterfaceLuid.Value == 0 && Row->InterfaceIndex == 0)
        return ERROR_INVALID_PARAMETER;
    for (const MIB_IF_ROW2& row : double2.rows) {
        // The LUID decides the match when it is non-zero; otherwise the interface index does.
        if (Row->InterfaceLuid.Value != 0 ? row.InterfaceLuid.Value == Row->InterfaceLuid.Value
                                          : row.InterfaceIndex == Row->InterfaceIndex) {
            *Row = row;
            return NO_ERROR;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

extern "C" void WINAPI FreeMibTable(PVOID Memory)
{
    if (Memory != nullptr)
        --brisvale::testing::ifTable2().tablesOut;
    std::free(Memory);
}

DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept
{
    auto& double2 = brisvale::testing::ifTable2();
    ++double2.countersCalls;
    // A Count of zero is accepted with null pointers.
    if (Count > 0 && (Rows == nullptr || Counters == nullptr))
        return ERROR_INVALID_PARAMETER;
    if (const auto failure = scriptedFailure(double2.countersScript))
        return *failure;
    for (ULONG i = 0; i < Count; ++i) {
        const auto row =
            std::find_if(double2.rows.begin(), double2.rows.end(),
                         [&](const MIB_IF_ROW2& r) { return r.InterfaceIndex == Rows[i].dwIndex; });
        // The lookup stops at the first index with no row, after the counters for the earlier rows
        // have already been written.
        if (row == double2.rows.end())
            return ERROR_INVALID_DATA;
        Counters[i] = brisvale::adapters::ifCountersOf(*row);
    }
    return NO_ERROR;
}

DWORD GetKeptIfTable(PMIB_IFTABLE Table, PULONG Size, BOOL Order)
{
    // This goes through GetIfTable, so it shares ifTable's script and call record.
    return GetIfTable(Table, Size, Order);
}

bool IfTableListsFilterInterfaces() noexcept
{
    return brisvale::testing::ifTable2().listsFilterInterfaces;
}
