#pragma once
// The IP helper interface where the platform has none: the row and table layouts as the
// platform publishes them, its status codes, and the two calls. On Linux the platform layer in
// platform/linux provides the calls, in the tests a scripted double does.

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using ULONG = std::uint32_t;  // 32 bits, as on the platform (LLP64)
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using WCHAR = char16_t;  // UTF-16 code unit, as on the platform
using IF_INDEX = DWORD;
using NET_IFINDEX = ULONG;
using ULONG64 = std::uint64_t;
using BOOLEAN = std::uint8_t;
using PVOID = void*;
using IFTYPE = ULONG;

inline constexpr std::size_t MAX_INTERFACE_NAME_LEN = 256;
inline constexpr std::size_t MAXLEN_PHYSADDR = 8;
inline constexpr std::size_t MAXLEN_IFDESCR = 256;
inline constexpr std::size_t ANY_SIZE = 1;

inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// dwType values (IANA ifType).
inline constexpr DWORD IF_TYPE_OTHER = 1;
inline constexpr DWORD IF_TYPE_ETHERNET_CSMACD = 6;
inline constexpr DWORD IF_TYPE_SOFTWARE_LOOPBACK = 24;
inline constexpr DWORD IF_TYPE_IEEE80211 = 71;
inline constexpr DWORD IF_TYPE_TUNNEL = 131;

// dwAdminStatus values.
inline constexpr DWORD MIB_IF_ADMIN_STATUS_UP = 1;
inline constexpr DWORD MIB_IF_ADMIN_STATUS_DOWN = 2;
inline constexpr DWORD MIB_IF_ADMIN_STATUS_TESTING = 3;

// dwOperStatus values (INTERNAL_IF_OPER_STATUS).
inline constexpr DWORD IF_OPER_STATUS_NON_OPERATIONAL = 0;
inline constexpr DWORD IF_OPER_STATUS_UNREACHABLE = 1;
inline constexpr DWORD IF_OPER_STATUS_DISCONNECTED = 2;
inline constexpr DWORD IF_OPER_STATUS_CONNECTING = 3;
inline constexpr DWORD IF_OPER_STATUS_CONNECTED = 4;
inline constexpr DWORD IF_OPER_STATUS_OPERATIONAL = 5;

struct MIB_IFROW {
    WCHAR wszName[MAX_INTERFACE_NAME_LEN];
    IF_INDEX dwIndex;
    DWORD dwType;
    DWORD dwMtu;
    DWORD dwSpeed;
    DWORD dwPhysAddrLen;
    UCHAR bPhysAddr[MAXLEN_PHYSADDR];
    DWORD dwAdminStatus;
    DWORD dwOperStatus;
    DWORD dwLastChange;
    DWORD dwInOctets;
    DWORD dwInUcastPkts;
    DWORD dwInNUcastPkts;
    DWORD dwInDiscards;
    DWORD dwInErrors;
    DWORD dwInUnknownProtos;
    DWORD dwOutOctets;
    DWORD dwOutUcastPkts;
    DWORD dwOutNUcastPkts;
    DWORD dwOutDiscards;
    DWORD dwOutErrors;
    DWORD dwOutQLen;
    DWORD dwDescrLen;
    UCHAR bDescr[MAXLEN_IFDESCR];
};

struct MIB_IFTABLE {
    DWORD dwNumEntries;
    MIB_IFROW table[ANY_SIZE];
};

struct MIB_IPADDRROW {
    DWORD dwAddr;  // network byte order: the first octet is the least significant byte
    IF_INDEX dwIndex;
    DWORD dwMask;
    DWORD dwBCastAddr;
    DWORD dwReasmSize;
    std::uint16_t unused1;
    std::uint16_t wType;
};

struct MIB_IPADDRTABLE {
    DWORD dwNumEntries;
    MIB_IPADDRROW table[ANY_SIZE];
};

using PMIB_IFROW = MIB_IFROW*;
using PMIB_IFTABLE = MIB_IFTABLE*;
using PMIB_IPADDRROW = MIB_IPADDRROW*;
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;
using PULONG = ULONG*;

// wType flags of an address row.
inline constexpr std::uint16_t MIB_IPADDR_PRIMARY = 0x0001;

// ---- The 64-bit interface table ----

inline constexpr std::size_t IF_MAX_STRING_SIZE = 256;
inline constexpr std::size_t IF_MAX_PHYS_ADDRESS_LENGTH = 32;

// The interface's locally unique identifier: a reserved part, an index and the interface type.
union NET_LUID {
    ULONG64 Value;
    struct {
        ULONG64 Reserved : 24;
        ULONG64 NetLuidIndex : 24;
        ULONG64 IfType : 16;
    } Info;
};

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using NET_IF_NETWORK_GUID = GUID;

// The platform's enumerations are all 32 bits wide in its rows.
enum TUNNEL_TYPE : std::int32_t { TUNNEL_TYPE_NONE = 0, TUNNEL_TYPE_OTHER = 1 };
enum NDIS_MEDIUM : std::int32_t { NdisMedium802_3 = 0 };
enum NDIS_PHYSICAL_MEDIUM : std::int32_t {
    NdisPhysicalMediumUnspecified = 0,
    NdisPhysicalMediumWirelessLan = 1,
    NdisPhysicalMedium802_3 = 14,
};
enum NET_IF_ACCESS_TYPE : std::int32_t {
    NET_IF_ACCESS_LOOPBACK = 1,
    NET_IF_ACCESS_BROADCAST = 2,
    NET_IF_ACCESS_POINT_TO_POINT = 3,
    NET_IF_ACCESS_POINT_TO_MULTI_POINT = 4,
};
enum NET_IF_DIRECTION_TYPE : std::int32_t {
    NET_IF_DIRECTION_SENDRECEIVE = 0,
    NET_IF_DIRECTION_SENDONLY = 1,
    NET_IF_DIRECTION_RECEIVEONLY = 2,
};
// The operational status of RFC 2863.
enum IF_OPER_STATUS : std::int32_t {
    IfOperStatusUp = 1,
    IfOperStatusDown = 2,
    IfOperStatusTesting = 3,
    IfOperStatusUnknown = 4,
    IfOperStatusDormant = 5,
    IfOperStatusNotPresent = 6,
    IfOperStatusLowerLayerDown = 7,
};
enum NET_IF_ADMIN_STATUS : std::int32_t {
    NET_IF_ADMIN_STATUS_UP = 1,
    NET_IF_ADMIN_STATUS_DOWN = 2,
    NET_IF_ADMIN_STATUS_TESTING = 3,
};
enum NET_IF_MEDIA_CONNECT_STATE : std::int32_t {
    MediaConnectStateUnknown = 0,
    MediaConnectStateConnected = 1,
    MediaConnectStateDisconnected = 2,
};
enum NET_IF_CONNECTION_TYPE : std::int32_t {
    NET_IF_CONNECTION_DEDICATED = 1,
    NET_IF_CONNECTION_PASSIVE = 2,
    NET_IF_CONNECTION_DEMAND = 3,
};

// A row of the 64-bit interface table: texts in UTF-16 with a terminating zero, speeds in bit/s,
// counters that do not wrap in any real run.
struct MIB_IF_ROW2 {
    NET_LUID InterfaceLuid;
    NET_IFINDEX InterfaceIndex;
    GUID InterfaceGuid;
    WCHAR Alias[IF_MAX_STRING_SIZE + 1];  // the interface's name
    WCHAR Description[IF_MAX_STRING_SIZE + 1];
    ULONG PhysicalAddressLength;
    UCHAR PhysicalAddress[IF_MAX_PHYS_ADDRESS_LENGTH];
    UCHAR PermanentPhysicalAddress[IF_MAX_PHYS_ADDRESS_LENGTH];
    ULONG Mtu;
    IFTYPE Type;
    TUNNEL_TYPE TunnelType;
    NDIS_MEDIUM MediaType;
    NDIS_PHYSICAL_MEDIUM PhysicalMediumType;
    NET_IF_ACCESS_TYPE AccessType;
    NET_IF_DIRECTION_TYPE DirectionType;
    struct {
        BOOLEAN HardwareInterface : 1;
        BOOLEAN FilterInterface : 1;
        BOOLEAN ConnectorPresent : 1;
        BOOLEAN NotAuthenticated : 1;
        BOOLEAN NotMediaConnected : 1;
        BOOLEAN Paused : 1;
        BOOLEAN LowPower : 1;
        BOOLEAN EndPointInterface : 1;
    } InterfaceAndOperStatusFlags;
    IF_OPER_STATUS OperStatus;
    NET_IF_ADMIN_STATUS AdminStatus;
    NET_IF_MEDIA_CONNECT_STATE MediaConnectState;
    NET_IF_NETWORK_GUID NetworkGuid;
    NET_IF_CONNECTION_TYPE ConnectionType;
    ULONG64 TransmitLinkSpeed;
    ULONG64 ReceiveLinkSpeed;
    ULONG64 InOctets;
    ULONG64 InUcastPkts;
    ULONG64 InNUcastPkts;
    ULONG64 InDiscards;
    ULONG64 InErrors;
    ULONG64 InUnknownProtos;
    ULONG64 InUcastOctets;
    ULONG64 InMulticastOctets;
    ULONG64 InBroadcastOctets;
    ULONG64 OutOctets;
    ULONG64 OutUcastPkts;
    ULONG64 OutNUcastPkts;
    ULONG64 OutDiscards;
    ULONG64 OutErrors;
    ULONG64 OutUcastOctets;
    ULONG64 OutMulticastOctets;
    ULONG64 OutBroadcastOctets;
    ULONG64 OutQLen;
};

struct MIB_IF_TABLE2 {
    ULONG NumEntries;
    MIB_IF_ROW2 Table[ANY_SIZE];
};

using PMIB_IF_ROW2 = MIB_IF_ROW2*;
using PMIB_IF_TABLE2 = MIB_IF_TABLE2*;

// The platform's calling convention for its calls; the default one here.
#define WINAPI

extern "C" {
// Fills pIfTable with the interface table when *pdwSize is large enough (NO_ERROR); otherwise
// writes the size needed to *pdwSize and answers ERROR_INSUFFICIENT_BUFFER. bOrder: sort by index.
DWORD WINAPI GetIfTable(PMIB_IFTABLE pIfTable, PULONG pdwSize, BOOL bOrder);

// The same for the IPv4 address table. bOrder: sort in ascending order of address.
DWORD WINAPI GetIpAddrTable(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder);

// Allocates the whole 64-bit interface table in the interface's order and stores it in *Table
// (NO_ERROR); the caller releases it with FreeMibTable. On any other answer *Table is null.
DWORD WINAPI GetIfTable2(PMIB_IF_TABLE2* Table);

// Fills the row of the interface named by Row->InterfaceLuid or, when that is zero, by
// Row->InterfaceIndex (NO_ERROR); ERROR_FILE_NOT_FOUND when there is no such interface,
// ERROR_INVALID_PARAMETER when neither names one.
DWORD WINAPI GetIfEntry2(PMIB_IF_ROW2 Row);

// Releases a table that GetIfTable2 allocated; null is allowed.
void WINAPI FreeMibTable(PVOID Memory);
}
