#pragma once
// Row and table layouts of the IP helper interface and the calls that fill them, with the
// program's snapshot arrays of them. The declarations come from IPHLPAPIPlatform.h, which the
// build picks per system: the platform's own headers on Windows, ours elsewhere.

#include <cstddef>
#include <new>
#include <vector>

#include "IPHLPAPIPlatform.h"

// The order flag as the platform takes it: any non-zero value asks for sorted rows.
inline constexpr BOOL BOOL_FALSE = 0;
inline constexpr BOOL BOOL_TRUE_ALL_BITS = -1;

// The snapshot routines copy whole rows and rely on these layouts.
static_assert(sizeof(MIB_IFROW) == 860);
static_assert(offsetof(MIB_IFROW, wszName) == 0);
static_assert(offsetof(MIB_IFROW, dwIndex) == 512);
static_assert(offsetof(MIB_IFROW, dwType) == 516);
static_assert(offsetof(MIB_IFROW, dwMtu) == 520);
static_assert(offsetof(MIB_IFROW, dwSpeed) == 524);
static_assert(offsetof(MIB_IFROW, dwPhysAddrLen) == 528);
static_assert(offsetof(MIB_IFROW, bPhysAddr) == 532);
static_assert(offsetof(MIB_IFROW, dwAdminStatus) == 540);
static_assert(offsetof(MIB_IFROW, dwOperStatus) == 544);
static_assert(offsetof(MIB_IFROW, dwLastChange) == 548);
static_assert(offsetof(MIB_IFROW, dwInOctets) == 552);
static_assert(offsetof(MIB_IFROW, dwInUcastPkts) == 556);
static_assert(offsetof(MIB_IFROW, dwInNUcastPkts) == 560);
static_assert(offsetof(MIB_IFROW, dwInDiscards) == 564);
static_assert(offsetof(MIB_IFROW, dwInErrors) == 568);
static_assert(offsetof(MIB_IFROW, dwInUnknownProtos) == 572);
static_assert(offsetof(MIB_IFROW, dwOutOctets) == 576);
static_assert(offsetof(MIB_IFROW, dwOutUcastPkts) == 580);
static_assert(offsetof(MIB_IFROW, dwOutNUcastPkts) == 584);
static_assert(offsetof(MIB_IFROW, dwOutDiscards) == 588);
static_assert(offsetof(MIB_IFROW, dwOutErrors) == 592);
static_assert(offsetof(MIB_IFROW, dwOutQLen) == 596);
static_assert(offsetof(MIB_IFROW, dwDescrLen) == 600);
static_assert(offsetof(MIB_IFROW, bDescr) == 604);
static_assert(offsetof(MIB_IFTABLE, table) == 4);
static_assert(sizeof(DWORD) == 4 && sizeof(ULONG) == 4);

static_assert(sizeof(MIB_IPADDRROW) == 24);
static_assert(offsetof(MIB_IPADDRROW, dwAddr) == 0);
static_assert(offsetof(MIB_IPADDRROW, dwIndex) == 4);
static_assert(offsetof(MIB_IPADDRROW, dwMask) == 8);
static_assert(offsetof(MIB_IPADDRROW, dwBCastAddr) == 12);
static_assert(offsetof(MIB_IPADDRROW, dwReasmSize) == 16);
static_assert(offsetof(MIB_IPADDRROW, unused1) == 20);
static_assert(offsetof(MIB_IPADDRROW, wType) == 22);
static_assert(offsetof(MIB_IPADDRTABLE, table) == 4);

// The 64-bit interface table, as the platform lays it out for 64-bit programs.
static_assert(sizeof(NET_LUID) == 8 && sizeof(GUID) == 16);
static_assert(sizeof(MIB_IF_ROW2) == 1352);
static_assert(offsetof(MIB_IF_ROW2, InterfaceLuid) == 0);
static_assert(offsetof(MIB_IF_ROW2, InterfaceIndex) == 8);
static_assert(offsetof(MIB_IF_ROW2, InterfaceGuid) == 12);
static_assert(offsetof(MIB_IF_ROW2, Alias) == 28);
static_assert(offsetof(MIB_IF_ROW2, Description) == 542);
static_assert(offsetof(MIB_IF_ROW2, PhysicalAddressLength) == 1056);
static_assert(offsetof(MIB_IF_ROW2, PhysicalAddress) == 1060);
static_assert(offsetof(MIB_IF_ROW2, PermanentPhysicalAddress) == 1092);
static_assert(offsetof(MIB_IF_ROW2, Mtu) == 1124);
static_assert(offsetof(MIB_IF_ROW2, Type) == 1128);
static_assert(offsetof(MIB_IF_ROW2, TunnelType) == 1132);
static_assert(offsetof(MIB_IF_ROW2, MediaType) == 1136);
static_assert(offsetof(MIB_IF_ROW2, PhysicalMediumType) == 1140);
static_assert(offsetof(MIB_IF_ROW2, AccessType) == 1144);
static_assert(offsetof(MIB_IF_ROW2, DirectionType) == 1148);
static_assert(offsetof(MIB_IF_ROW2, InterfaceAndOperStatusFlags) == 1152);
static_assert(offsetof(MIB_IF_ROW2, OperStatus) == 1156);
static_assert(offsetof(MIB_IF_ROW2, AdminStatus) == 1160);
static_assert(offsetof(MIB_IF_ROW2, MediaConnectState) == 1164);
static_assert(offsetof(MIB_IF_ROW2, NetworkGuid) == 1168);
static_assert(offsetof(MIB_IF_ROW2, ConnectionType) == 1184);
static_assert(offsetof(MIB_IF_ROW2, TransmitLinkSpeed) == 1192);
static_assert(offsetof(MIB_IF_ROW2, ReceiveLinkSpeed) == 1200);
static_assert(offsetof(MIB_IF_ROW2, InOctets) == 1208);
static_assert(offsetof(MIB_IF_ROW2, InUcastPkts) == 1216);
static_assert(offsetof(MIB_IF_ROW2, InNUcastPkts) == 1224);
static_assert(offsetof(MIB_IF_ROW2, InDiscards) == 1232);
static_assert(offsetof(MIB_IF_ROW2, InErrors) == 1240);
static_assert(offsetof(MIB_IF_ROW2, InUnknownProtos) == 1248);
static_assert(offsetof(MIB_IF_ROW2, InUcastOctets) == 1256);
static_assert(offsetof(MIB_IF_ROW2, InMulticastOctets) == 1264);
static_assert(offsetof(MIB_IF_ROW2, InBroadcastOctets) == 1272);
static_assert(offsetof(MIB_IF_ROW2, OutOctets) == 1280);
static_assert(offsetof(MIB_IF_ROW2, OutUcastPkts) == 1288);
static_assert(offsetof(MIB_IF_ROW2, OutNUcastPkts) == 1296);
static_assert(offsetof(MIB_IF_ROW2, OutDiscards) == 1304);
static_assert(offsetof(MIB_IF_ROW2, OutErrors) == 1312);
static_assert(offsetof(MIB_IF_ROW2, OutUcastOctets) == 1320);
static_assert(offsetof(MIB_IF_ROW2, OutMulticastOctets) == 1328);
static_assert(offsetof(MIB_IF_ROW2, OutBroadcastOctets) == 1336);
static_assert(offsetof(MIB_IF_ROW2, OutQLen) == 1344);
static_assert(offsetof(MIB_IF_TABLE2, Table) == 8);
static_assert(sizeof(ULONG64) == 8);

// Storage for a table's rows with room in front of the first row for the count that a table
// starts with: a snapshot has the table written there, its rows falling straight into place,
// instead of moving megabytes of rows down over the count afterwards.
template <typename Row, typename Table>
struct TTableRowStorage {
    using value_type = Row;
    static constexpr std::size_t Front = offsetof(Table, table);
    static_assert(Front % alignof(Row) == 0 && alignof(Table) <= alignof(Row));

    TTableRowStorage() = default;
    template <typename Other>
    TTableRowStorage(const TTableRowStorage<Other, Table>&) noexcept
    {
    }
    template <typename Other>
    struct rebind {
        using other = TTableRowStorage<Other, Table>;
    };

    Row* allocate(std::size_t n)
    {
        if (n > (static_cast<std::size_t>(-1) - Front) / sizeof(Row))
            throw std::bad_array_new_length();
        auto* block = static_cast<std::byte*>(::operator new(Front + n * sizeof(Row)));
        return reinterpret_cast<Row*>(block + Front);
    }
    void deallocate(Row* rows, std::size_t) noexcept
    {
        ::operator delete(reinterpret_cast<std::byte*>(rows) - Front);
    }
    bool operator==(const TTableRowStorage&) const = default;
};

// Snapshots of the tables; the caller owns them.
using TMIBIfArray = std::vector<MIB_IFROW, TTableRowStorage<MIB_IFROW, MIB_IFTABLE>>;
using TMibIPAddrArray =
    std::vector<MIB_IPADDRROW, TTableRowStorage<MIB_IPADDRROW, MIB_IPADDRTABLE>>;
using TMIBIf2Array = std::vector<MIB_IF_ROW2>;
