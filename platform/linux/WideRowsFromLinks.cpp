/*
 * Builds the wide interface rows (MIB_IF_ROW2) from a link as rtnetlink reported it, together with
 * its details. fillIfRow2 zeroes the row and writes the two texts, alias and description, then
 * hands over to refillIfRow2, which writes every other field. Because refillIfRow2 leaves the
 * texts alone, it can refresh a row whose texts are still current. The LUID packs the link's index
 * and interface type. Status, access type and medium come from the kernel's flags, ARPHRD type and
 * operational state.
 */
#include "WideRowsFromLinks.h"

#include <algorithm>
#include <cstring>

#include <linux/if.h>
#include <linux/if_arp.h>

namespace brisvale::platform {

namespace {

// The interface's state in RFC 2863's terms, which the kernel's operational states follow one for
// one. Devices that track no carrier report no state; their flags tell.
IF_OPER_STATUS operStatus2(const LinkInfo& link)
{
    // A link with no operational state, or with IF_OPER_UNKNOWN, falls to the default, which reads
    // the flags instead: IFF_UP without IFF_RUNNING gives Down.
    switch (link.operState.value_or(IF_OPER_UNKNOWN)) {
    case IF_OPER_UP:
        return IfOperStatusUp;
    case IF_OPER_DOWN:
        return IfOperStatusDown;
    case IF_OPER_TESTING:
        return IfOperStatusTesting;
    case IF_OPER_DORMANT:
        return IfOperStatusDormant;
    case IF_OPER_NOTPRESENT:
        return IfOperStatusNotPresent;
    case IF_OPER_LOWERLAYERDOWN:
        return IfOperStatusLowerLayerDown;
    default:
        return (link.flags & IFF_UP) && (link.flags & IFF_RUNNING) ? IfOperStatusUp
                                                                   : IfOperStatusDown;
    }
}

NET_IF_ACCESS_TYPE accessType(const LinkInfo& link)
{
    if (link.type == ARPHRD_LOOPBACK)
        return NET_IF_ACCESS_LOOPBACK;
    // An ARPHRD_NONE link, which has no link-layer header, is treated as point to point, the same
    // as one flagged IFF_POINTOPOINT.
    if ((link.flags & IFF_POINTOPOINT) || link.type == ARPHRD_NONE)
        return NET_IF_ACCESS_POINT_TO_POINT;
    return NET_IF_ACCESS_BROADCAST;
}

NDIS_PHYSICAL_MEDIUM physicalMedium(IFTYPE type)
{
    if (type == IF_TYPE_IEEE80211)
        return NdisPhysicalMediumWirelessLan;
    if (type == IF_TYPE_ETHERNET_CSMACD)
        return NdisPhysicalMedium802_3;
    return NdisPhysicalMediumUnspecified;
}

}  // namespace

NET_LUID luidOf(const LinkInfo& link, const LinkDetails& details)
{
    NET_LUID luid{};
    // The index is cut to the LUID's 24-bit field, so index 0x1000005 gives 5 here.
    luid.Info.NetLuidIndex = link.index & 0xFFFFFFu;
    luid.Info.IfType = interfaceType(link.type, details.wireless) & 0xFFFFu;
    return luid;
}

void fillIfRow2(const LinkInfo& link, const LinkDetails& details, MIB_IF_ROW2& row)
{
    // Zeroing first leaves every field that refillIfRow2 does not set at zero, along with the
    // unused tails of both texts.
    std::memset(&row, 0, sizeof row);
    copyUtf16(link.name, row.Alias, IF_MAX_STRING_SIZE + 1);
    copyUtf16(details.description, row.Description, IF_MAX_STRING_SIZE + 1);
    refillIfRow2(link, details, row);
}

void refillIfRow2(const LinkInfo& link, const LinkDetails& details, MIB_IF_ROW2& row)
{
    row.InterfaceLuid = luidOf(link, details);
    row.InterfaceIndex = link.index;
    // A reported length above the 8 bytes kept is cut to 8; for example, a reported length of 20
    // copies 8 bytes.
    row.PhysicalAddressLength =
        static_cast<ULONG>(std::min(link.addressLength, link.address.size()));
    std::memcpy(row.PhysicalAddress, link.address.data(), row.PhysicalAddressLength);
    // The hardware's own address where the driver gives one, else the address it has; as
    // Windows gives the current one for an interface without a permanent one.
    if (link.permanentAddressLength == row.PhysicalAddressLength)
        std::memcpy(row.PermanentPhysicalAddress, link.permanentAddress.data(),
                    row.PhysicalAddressLength);
    else
        std::memcpy(row.PermanentPhysicalAddress, link.address.data(), row.PhysicalAddressLength);
    row.Mtu = link.mtu;
    row.Type = interfaceType(link.type, details.wireless);
    row.TunnelType = row.Type == IF_TYPE_TUNNEL ? TUNNEL_TYPE_OTHER : TUNNEL_TYPE_NONE;
    row.MediaType = NdisMedium802_3;
    row.PhysicalMediumType = physicalMedium(row.Type);
    row.AccessType = accessType(link);
    row.DirectionType = NET_IF_DIRECTION_SENDRECEIVE;
    const bool hardware = details.hardware;
    row.InterfaceAndOperStatusFlags.HardwareInterface = hardware ? 1 : 0;
    row.InterfaceAndOperStatusFlags.ConnectorPresent = hardware ? 1 : 0;
    row.InterfaceAndOperStatusFlags.NotMediaConnected = (link.flags & IFF_RUNNING) ? 0 : 1;
    row.OperStatus = operStatus2(link);
    row.AdminStatus = (link.flags & IFF_UP) ? NET_IF_ADMIN_STATUS_UP : NET_IF_ADMIN_STATUS_DOWN;
    row.MediaConnectState =
        (link.flags & IFF_RUNNING) ? MediaConnectStateConnected : MediaConnectStateDisconnected;
    row.ConnectionType = NET_IF_CONNECTION_DEDICATED;
    row.TransmitLinkSpeed = details.bitsPerSecond;
    row.ReceiveLinkSpeed = details.bitsPerSecond;

    const LinkCounters& c = link.counters;
    row.InOctets = c.rxBytes;
    // Multicast is capped at rxPackets before it is subtracted, so the unsigned difference cannot
    // wrap: 10 packets with 12 multicast gives 0 unicast.
    row.InUcastPkts = c.rxPackets - std::min(c.multicast, c.rxPackets);
    row.InNUcastPkts = c.multicast;
    row.InDiscards = c.rxDropped;
    row.InErrors = c.rxErrors;
    row.InUnknownProtos = c.rxNoHandler;
    row.OutOctets = c.txBytes;
    row.OutUcastPkts = c.txPackets;
    row.OutDiscards = c.txDropped;
    row.OutErrors = c.txErrors;
}

}  // namespace brisvale::platform
