/*
 * Turns parsed netlink links and addresses into the IP helper's row structures. fillIfRow clears a
 * row and writes its name and description, then refreshIfRow writes every field taken from the
 * link's state, details and counters. matchCounters copies a statistics dump's counters into kept
 * links, but only after every entry has found its own link. Speeds, interface types and
 * descriptions come from the link type, the probed details and the hardware names; counters keep
 * only their low 32 bits. makeAddrRow builds address rows and sortByAddress orders them.
 */
#include "RowsFromLinks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>

namespace brisvale::platform {

namespace {

// Written into every address row's reassembly size field.
constexpr DWORD ReassemblySize = 65535;

DWORD low32(std::uint64_t value)
{
    // Counters wrap: a 64-bit count of 0x100000005 becomes 5 in the 32-bit field.
    return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

bool isTunnel(std::uint16_t linkType)
{
    switch (linkType) {
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:  // layer-3 tunnels: tun, WireGuard
        return true;
    default:
        return false;
    }
}

bool isWirelessType(std::uint16_t linkType)
{
    return linkType == ARPHRD_IEEE80211 || linkType == ARPHRD_IEEE80211_PRISM ||
           linkType == ARPHRD_IEEE80211_RADIOTAP;
}

std::string_view kindOfType(std::uint16_t linkType)
{
    if (linkType == ARPHRD_LOOPBACK)
        return "loopback";
    if (linkType == ARPHRD_ETHER)
        return "ethernet";
    if (isWirelessType(linkType))
        return "wireless";
    if (isTunnel(linkType))
        return "tunnel";
    return "link";
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::string_view cutUtf8(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Steps back over continuation bytes (10xxxxxx) from the first byte past the limit, so the cut
    // falls before a sequence's lead byte. For example, "aé" (61 C3 A9) cut at 2 finds A9 at index
    // 2, backs up to 1 and returns "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

void copyUtf16(std::string_view name, WCHAR* out, std::size_t capacity)
{
    // With no room, nothing is written, not even the terminator.
    if (capacity == 0)
        return;
    std::size_t n = 0;
    auto put = [&](char32_t c) {
        if (c >= 0x10000) {
            // A supplementary character needs two code units plus one for the terminator, so a
            // pair is written only when n + 2 < capacity. A character that does not fit ends the
            // copy rather than being split.
            if (n + 2 >= capacity)
                return false;
            c -= 0x10000;
            // For example, U+1F600 is 0xF600 after the subtraction, which gives the high unit
            // 0xD83D and the low unit 0xDE00.
            out[n++] = static_cast<WCHAR>(0xD800 + (c >> 10));
            out[n++] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
            return true;
        }
        if (n + 1 >= capacity)
            return false;
        out[n++] = static_cast<WCHAR>(c);
        return true;
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The lead byte gives the sequence length. A stray continuation byte, or a lead of 0xF8 or
        // above, gives 0, which is treated as invalid.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        char32_t c = length == 1   ? lead
                     : length == 2 ? lead & 0x1F
                     : length == 3 ? lead & 0x0F
                                   : lead & 0x07;
        // A sequence that runs past the end, or has a byte that is not a continuation byte, is
        // invalid.
        bool ok = length != 0 && i + length <= name.size();
        for (std::size_t k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(name[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum for two bytes),
        // values past U+10FFFF and surrogate code points. An invalid sequence becomes U+FFFD.
        ok = ok && c >= Smallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!put(ok ? c : U'\uFFFD'))
            break;
        // Only the lead byte of an invalid sequence is consumed, so the next byte is tried afresh.
        i += ok ? length : 1;
    }
    // put always leaves one unit free, so n is below capacity here.
    out[n] = 0;
}

namespace {

DWORD operStatus(const LinkInfo& link)
{
    const bool up = link.flags & IFF_UP;
    const bool carrier = link.flags & IFF_RUNNING;
    // A link without an operational state is treated as unknown, so its flags decide.
    switch (link.operState.value_or(IF_OPER_UNKNOWN)) {
    case IF_OPER_UP:
        return IF_OPER_STATUS_OPERATIONAL;
    case IF_OPER_DORMANT:
        return IF_OPER_STATUS_CONNECTING;
    case IF_OPER_TESTING:
    case IF_OPER_LOWERLAYERDOWN:
        return IF_OPER_STATUS_UNREACHABLE;
    case IF_OPER_NOTPRESENT:
        return IF_OPER_STATUS_NON_OPERATIONAL;
    case IF_OPER_DOWN:
        // A link down while administratively up is disconnected; one that is administratively down
        // is non-operational.
        return up ? IF_OPER_STATUS_DISCONNECTED : IF_OPER_STATUS_NON_OPERATIONAL;
    default:
        // Loopback and virtual devices without carrier tracking report no state: the flags tell.
        if (!up)
            return IF_OPER_STATUS_NON_OPERATIONAL;
        return carrier ? IF_OPER_STATUS_OPERATIONAL : IF_OPER_STATUS_DISCONNECTED;
    }
}

std::uint32_t hostOrder(std::uint32_t networkOrder)
{
    return ntohl(networkOrder);
}

}  // namespace

DWORD speedFromMbps(std::uint64_t mbps)
{
    constexpr std::uint64_t Limit = std::numeric_limits<DWORD>::max();
    // The result saturates: above 4294 Mb/s the bit rate no longer fits 32 bits, so 10000 Mb/s
    // reports 4294967295, while 1000 Mb/s gives 1000000000.
    if (mbps > Limit / 1'000'000)
        return static_cast<DWORD>(Limit);
    return static_cast<DWORD>(mbps * 1'000'000);
}

std::uint64_t bitsFromMbps(std::uint64_t mbps)
{
    constexpr std::uint64_t Limit = std::numeric_limits<std::uint64_t>::max();
    // Saturates at the 64-bit maximum the same way.
    return mbps > Limit / 1'000'000 ? Limit : mbps * 1'000'000;
}

DWORD interfaceType(std::uint16_t linkType, bool wireless)
{
    if (linkType == ARPHRD_LOOPBACK)
        return IF_TYPE_SOFTWARE_LOOPBACK;
    // The probe's wireless flag comes first, so a wireless device whose link type is Ethernet is
    // still typed 802.11.
    if (wireless || isWirelessType(linkType))
        return IF_TYPE_IEEE80211;
    if (linkType == ARPHRD_ETHER)
        return IF_TYPE_ETHERNET_CSMACD;
    if (isTunnel(linkType))
        return IF_TYPE_TUNNEL;
    return IF_TYPE_OTHER;
}

std::string describeLink(const HardwareName& hardware, std::string_view name, std::string_view kind,
                         std::uint16_t linkType)
{
    constexpr std::size_t Limit = MAXLEN_IFDESCR - 1;
    // Limit leaves room for the terminator, and the name is kept to Limit - 3 bytes so that " ("
    // and ")" still fit around it.
    name = cutUtf8(name, Limit - 3);  // kernel names are at most 15 bytes; this is a guard

    std::string front;
    if (!hardware.vendor.empty() || !hardware.model.empty()) {
        front = hardware.vendor;
        if (!hardware.vendor.empty() && !hardware.model.empty())
            front += ' ';
        front += hardware.model;
        // For a name like "eth0" (4 bytes), vendor and model get at most Limit - 7 bytes, and the
        // result reads "vendor model (eth0)".
        std::string text(cutUtf8(front, Limit - name.size() - 3));
        return text + " (" + std::string(name) + ")";
    }
    // Without a kind from the dump, the link type supplies one, such as "loopback" or "tunnel".
    if (kind.empty())
        kind = kindOfType(linkType);
    std::string text(name);
    text += " (";
    text += cutUtf8(kind, Limit - name.size() - 3);
    text += ')';
    return text;
}

void fillIfRow(const LinkInfo& link, const LinkDetails& details, MIB_IFROW& row)
{
    // Zeroing first leaves the byte after the copied description as its terminator, since at most
    // Limit bytes are copied.
    std::memset(&row, 0, sizeof row);
    copyUtf16(link.name, row.wszName, MAX_INTERFACE_NAME_LEN);
    const std::size_t length = std::min(details.description.size(), MAXLEN_IFDESCR - 1);
    std::memcpy(row.bDescr, details.description.data(), length);
    refreshIfRow(link, details, row);
}

void refreshIfRow(const LinkInfo& link, const LinkDetails& details, MIB_IFROW& row)
{
    row.dwIndex = link.index;
    row.dwType = interfaceType(link.type, details.wireless);
    row.dwMtu = link.mtu;
    row.dwSpeed = details.speed;
    row.dwPhysAddrLen = static_cast<DWORD>(std::min(link.addressLength, MAXLEN_PHYSADDR));
    std::memset(row.bPhysAddr, 0, sizeof row.bPhysAddr);
    // Bytes past the copied address were cleared just above, so a shorter address leaves nothing
    // of a longer earlier one.
    std::memcpy(row.bPhysAddr, link.address.data(), row.dwPhysAddrLen);
    row.dwAdminStatus = (link.flags & IFF_UP) ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN;
    row.dwOperStatus = operStatus(link);
    row.dwLastChange = 0;

    const LinkCounters& c = link.counters;
    row.dwInOctets = low32(c.rxBytes);
    // Unicast is received packets minus multicast, and becomes zero when multicast exceeds them.
    row.dwInUcastPkts = low32(c.rxPackets - std::min(c.multicast, c.rxPackets));
    row.dwInNUcastPkts = low32(c.multicast);
    row.dwInDiscards = low32(c.rxDropped);
    row.dwInErrors = low32(c.rxErrors);
    row.dwInUnknownProtos = low32(c.rxNoHandler);
    row.dwOutOctets = low32(c.txBytes);
    row.dwOutUcastPkts = low32(c.txPackets);
    row.dwOutNUcastPkts = 0;
    row.dwOutDiscards = low32(c.txDropped);
    row.dwOutErrors = low32(c.txErrors);
    row.dwOutQLen = 0;
    // The length counts the terminating byte: a 20-byte description gives 21.
    row.dwDescrLen =
        static_cast<DWORD>(std::min(details.description.size(), MAXLEN_IFDESCR - 1) + 1);
}

CounterMatch matchCounters(std::span<const LinkStats> stats, std::span<LinkInfo> links,
                           std::span<const std::uint32_t> byIndex)
{
    // Different counts mean interfaces came or went since the links were kept.
    if (stats.size() != links.size() || byIndex.size() != links.size())
        return CounterMatch::OtherInterfaces;
    // The link of each entry, first; nothing is written until every entry has found its own.
    const auto positionOf = [&](std::size_t i) -> std::optional<std::size_t> {
        const std::uint32_t index = stats[i].index;
        // The same position is tried first, so entries in the kept order need no search.
        if (links[i].index == index)
            return i;
        const auto found =
            std::lower_bound(byIndex.begin(), byIndex.end(), index,
                             [&](std::uint32_t position, std::uint32_t wanted) {
                                 // byIndex holds positions into links ordered by interface index.
                                 // A position out of range compares as not less, and the check
                                 // below rejects it.
                                 return position < links.size() && links[position].index < wanted;
                             });
        if (found == byIndex.end() || *found >= links.size() || links[*found].index != index)
            return std::nullopt;
        return *found;
    };
    bool ordered = true;
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const auto position = positionOf(i);
        if (!position)
            return CounterMatch::OtherInterfaces;
        ordered = ordered && *position == i;
    }
    if (!ordered) {
        // As many entries as links, each finding a link: the same interfaces, unless two
        // entries found the same one.
        std::vector<bool> taken(links.size(), false);
        // For example, two entries for index 5 against links 5 and 7 both find position 0, which
        // is caught here.
        for (std::size_t i = 0; i < stats.size(); ++i) {
            const std::size_t position = *positionOf(i);
            if (taken[position])
                return CounterMatch::OtherInterfaces;
            taken[position] = true;
        }
    }
    // Checked before any write, so a failure leaves the kept counters as they were.
    for (const LinkStats& entry : stats)
        if (!entry.counters)
            return CounterMatch::WithoutCounters;
    // positionOf found a link for every entry above, and the same search finds it again here.
    for (std::size_t i = 0; i < stats.size(); ++i)
        links[*positionOf(i)].counters = *stats[i].counters;
    return CounterMatch::Matched;
}

MIB_IPADDRROW makeAddrRow(const AddrInfo& address)
{
    MIB_IPADDRROW row{};
    row.dwAddr = address.address;
    row.dwIndex = address.index;
    // A zero length is handled apart because shifting a 32-bit value by 32 is undefined. For
    // example, /24 gives 0xFFFFFF00, stored in network order.
    const std::uint32_t mask =
        address.prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - address.prefixLength);
    row.dwMask = htonl(mask);
    // Without a broadcast address, the field stays zero.
    row.dwBCastAddr = address.broadcast.value_or(0);
    row.dwReasmSize = ReassemblySize;
    // Secondary addresses get type 0; all others are marked primary.
    row.wType = (address.flags & IFA_F_SECONDARY) ? 0 : MIB_IPADDR_PRIMARY;
    return row;
}

void sortByAddress(std::vector<AddrInfo>& addresses)
{
    std::stable_sort(addresses.begin(), addresses.end(), [](const AddrInfo& a, const AddrInfo& b) {
        const auto ka = hostOrder(a.address);
        const auto kb = hostOrder(b.address);
        return ka != kb ? ka < kb : a.index < b.index;
    });
}

}  // namespace brisvale::platform
