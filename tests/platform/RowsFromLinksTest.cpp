// Rows made from link and address records, and the per-interface cache of details.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>

#include "LinkDetails.h"
#include "RowsFromLinks.h"
#include "WideRowsFromLinks.h"

namespace brisvale::platform {
namespace {

std::uint32_t ipv4(const char* text)
{
    in_addr address{};
    // inet_pton stores network byte order, the same form the rows' address and mask fields are
    // compared in.
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

std::string ipv4Text(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

TEST(RowsFromLinks, SpeedIsMegabitsTimesAMillionSaturating)
{
    // Megabits times 1,000,000, clamped to DWORD's maximum: 4294 gives 4,294,000,000, which fits;
    // 4295 would give 4,295,000,000 and saturates. The all-ones input checks that the product does
    // not wrap before the clamp.
    const std::pair<std::uint64_t, DWORD> cases[] = {
        {0, 0},
        {10, 10'000'000},
        {1000, 1'000'000'000},
        {4294, 4'294'000'000},
        {4295, 4'294'967'295},
        {100'000, 4'294'967'295},
        {~std::uint64_t{0}, 4'294'967'295},
    };
    for (const auto& [mbps, bits] : cases)
        EXPECT_EQ(speedFromMbps(mbps), bits) << mbps;
}

TEST(RowsFromLinks, InterfaceTypeFollowsTheLinkType)
{
    struct Case {
        std::uint16_t linkType;
        bool wireless;
        DWORD type;
    };
    // The wireless flag turns an Ethernet link into 802.11; radiotap is 802.11 by itself;
    // ARPHRD_NONE (tun devices) counts as a tunnel; types not mapped become IF_TYPE_OTHER.
    const Case cases[] = {
        {ARPHRD_ETHER, false, IF_TYPE_ETHERNET_CSMACD},
        {ARPHRD_ETHER, true, IF_TYPE_IEEE80211},
        {ARPHRD_LOOPBACK, false, IF_TYPE_SOFTWARE_LOOPBACK},
        {ARPHRD_IEEE80211_RADIOTAP, false, IF_TYPE_IEEE80211},
        {ARPHRD_TUNNEL, false, IF_TYPE_TUNNEL},
        {ARPHRD_SIT, false, IF_TYPE_TUNNEL},
        {ARPHRD_IPGRE, false, IF_TYPE_TUNNEL},
        {ARPHRD_NONE, false, IF_TYPE_TUNNEL},
        {ARPHRD_PPP, false, IF_TYPE_OTHER},
        {ARPHRD_INFINIBAND, false, IF_TYPE_OTHER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interfaceType(c.linkType, c.wireless), c.type) << c.linkType;
}

TEST(RowsFromLinks, DescriptionNamesTheHardwareElseTheKind)
{
    struct Case {
        HardwareName hardware;
        const char* name;
        const char* kind;
        std::uint16_t linkType;
        const char* text;
    };
    // Vendor and product joined by a space with the name in parentheses; either part may be empty.
    // With no hardware name, the name comes first and the kind, else a word for the link type,
    // goes in parentheses.
    const Case cases[] = {
        {{"Red Hat, Inc.", "Virtio 1.0 network device", false, {}},
         "eth0",
         "",
         ARPHRD_ETHER,
         "Red Hat, Inc. Virtio 1.0 network device (eth0)"},
        {{"", "Wireless 8265 / 8275", true, {}},
         "wlan0",
         "",
         ARPHRD_ETHER,
         "Wireless 8265 / 8275 (wlan0)"},
        {{"Realtek", "", false, {}}, "enp3s0", "", ARPHRD_ETHER, "Realtek (enp3s0)"},
        {{}, "veth0", "veth", ARPHRD_ETHER, "veth0 (veth)"},
        {{}, "lo", "", ARPHRD_LOOPBACK, "lo (loopback)"},
        {{}, "eth0", "", ARPHRD_ETHER, "eth0 (ethernet)"},
        {{}, "tun0", "tun", ARPHRD_NONE, "tun0 (tun)"},
        {{}, "sit0", "", ARPHRD_SIT, "sit0 (tunnel)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeLink(c.hardware, c.name, c.kind, c.linkType), c.text);
}

TEST(RowsFromLinks, ALongDescriptionIsCutBeforeTheNameOnACharacterBoundary)
{
    // Units of 1, 2 and 3 UTF-8 bytes repeated past 400 bytes, so the description must be cut.
    for (const std::string unit : {"x", "\xC3\xA9", "\xE2\x82\xAC"}) {  // 1, 2 and 3 bytes
        std::string vendor;
        while (vendor.size() < 400)
            vendor += unit;
        const std::string text = describeLink({vendor, "", false, {}}, "eth0", "", ARPHRD_ETHER);
        // MAXLEN_IFDESCR - 1 leaves room for the terminating zero.
        EXPECT_LE(text.size(), MAXLEN_IFDESCR - 1);
        ASSERT_TRUE(text.ends_with(" (eth0)")) << text;
        // 7 is the size of " (eth0)"; what remains must be a whole number of units and a prefix of
        // the vendor.
        const std::string front = text.substr(0, text.size() - 7);
        EXPECT_EQ(front.size() % unit.size(), 0u) << "cut inside a character";
        EXPECT_EQ(vendor.compare(0, front.size(), front), 0);
    }
}

LinkInfo sampleLink()
{
    LinkInfo link;
    link.index = 12;
    link.type = ARPHRD_ETHER;
    link.flags = IFF_UP | IFF_RUNNING;
    link.name = "veth0";
    link.mtu = 1500;
    link.operState = IF_OPER_UP;
    link.addressLength = 6;
    link.address = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01, 0, 0};
    // Counters wider than 32 bits: rxBytes 0x5'0000'0007 must arrive as 7, and rxPackets
    // 0x1'0000'0010 less 4 multicast as 0xC.
    link.counters.rxBytes = 0x5'0000'0007;
    link.counters.txBytes = 0xFFFF'FFFF;
    link.counters.rxPackets = 0x1'0000'0010;
    link.counters.multicast = 4;
    link.counters.txPackets = 9;
    link.counters.rxDropped = 2;
    link.counters.txDropped = 3;
    link.counters.rxErrors = 5;
    link.counters.txErrors = 6;
    link.counters.rxNoHandler = 8;
    return link;
}

TEST(RowsFromLinks, RowCarriesTheLinkWithCountersCutToTheirLow32Bits)
{
    MIB_IFROW row;
    // Filling with 0xAB shows any field fillIfRow() leaves unwritten, the description's tail
    // included.
    std::memset(&row, 0xAB, sizeof row);
    // The details passed are, in order, the speed, the description and a false wireless flag.
    fillIfRow(sampleLink(), {4'294'967'295, "veth0 (veth)", false}, row);

    EXPECT_EQ(std::u16string(row.wszName), u"veth0");
    EXPECT_EQ(row.dwIndex, 12u);
    EXPECT_EQ(row.dwType, IF_TYPE_ETHERNET_CSMACD);
    EXPECT_EQ(row.dwMtu, 1500u);
    EXPECT_EQ(row.dwSpeed, 4'294'967'295u);
    EXPECT_EQ(row.dwPhysAddrLen, 6u);
    const UCHAR mac[MAXLEN_PHYSADDR] = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(row.bPhysAddr, mac, sizeof mac), 0);
    EXPECT_EQ(row.dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    EXPECT_EQ(row.dwOperStatus, IF_OPER_STATUS_OPERATIONAL);
    // Last change, outgoing non-unicast packets and queue length are not taken from the link and
    // come out zero.
    EXPECT_EQ(row.dwLastChange, 0u);
    EXPECT_EQ(row.dwInOctets, 7u);
    EXPECT_EQ(row.dwOutOctets, 0xFFFF'FFFFu);
    EXPECT_EQ(row.dwInUcastPkts, 0x0Cu);  // 0x1'0000'0010 - 4, low 32 bits
    EXPECT_EQ(row.dwInNUcastPkts, 4u);
    EXPECT_EQ(row.dwInDiscards, 2u);
    EXPECT_EQ(row.dwInErrors, 5u);
    EXPECT_EQ(row.dwInUnknownProtos, 8u);
    EXPECT_EQ(row.dwOutUcastPkts, 9u);
    EXPECT_EQ(row.dwOutNUcastPkts, 0u);
    EXPECT_EQ(row.dwOutDiscards, 3u);
    EXPECT_EQ(row.dwOutErrors, 6u);
    EXPECT_EQ(row.dwOutQLen, 0u);
    // 13 is the 12 characters of "veth0 (veth)" plus the terminating zero.
    EXPECT_EQ(row.dwDescrLen, 13u);  // the terminating zero counted
    EXPECT_STREQ(reinterpret_cast<const char*>(row.bDescr), "veth0 (veth)");
    EXPECT_TRUE(
        std::all_of(row.bDescr + 13, row.bDescr + MAXLEN_IFDESCR, [](UCHAR c) { return c == 0; }));
}

// The statistics dump's entries against the kept links, whose interfaces are 1, 4, 9 (kept in
// that order unless a case says otherwise). Each entry's counters carry its index times 1,000 as
// received bytes, so that a counter written to the wrong link shows.
TEST(RowsFromLinks, CountersMatchTheirLinksOnlyWhenTheEntriesAreTheLinksInterfaces)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> links;  // the kept links' indexes, in their order
        std::vector<std::uint32_t> entries;  // the entries' indexes, in theirs
        std::uint32_t withoutCounters;  // the index of an entry without them, or 0
        CounterMatch match;
    };
    const Case cases[] = {
        {"same order", {1, 4, 9}, {1, 4, 9}, 0, CounterMatch::Matched},
        {"permuted", {1, 4, 9}, {9, 1, 4}, 0, CounterMatch::Matched},
        {"links out of index order", {4, 1, 9}, {1, 9, 4}, 0, CounterMatch::Matched},
        {"an index replaced", {1, 4, 9}, {1, 5, 9}, 0, CounterMatch::OtherInterfaces},
        {"one extra", {1, 4, 9}, {1, 4, 9, 12}, 0, CounterMatch::OtherInterfaces},
        {"one missing", {1, 4, 9}, {1, 9}, 0, CounterMatch::OtherInterfaces},
        {"one twice, one missing", {1, 4, 9}, {1, 4, 4}, 0, CounterMatch::OtherInterfaces},
        {"one twice, out of order", {1, 4, 9}, {4, 1, 4}, 0, CounterMatch::OtherInterfaces},
        {"one without counters", {1, 4, 9}, {1, 4, 9}, 4, CounterMatch::WithoutCounters},
        {"permuted, one without counters", {1, 4, 9}, {9, 4, 1}, 9, CounterMatch::WithoutCounters},
        {"no links, no entries", {}, {}, 0, CounterMatch::Matched},
    };
    // Marks links whose counters matchCounters() must leave alone when the entries do not match.
    constexpr std::uint64_t Untouched = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LinkInfo> links;
        for (const std::uint32_t index : c.links) {
            LinkInfo link;
            link.index = index;
            link.counters.rxBytes = Untouched;
            links.push_back(link);
        }
        // Positions of the links sorted by interface index: links {4, 1, 9} give {1, 0, 2}.
        // matchCounters() receives this view beside the links themselves.
        std::vector<std::uint32_t> byIndex(links.size());
        for (std::uint32_t i = 0; i < byIndex.size(); ++i)
            byIndex[i] = i;
        std::sort(byIndex.begin(), byIndex.end(), [&](std::uint32_t a, std::uint32_t b) {
            return links[a].index < links[b].index;
        });
        std::vector<LinkStats> entries;
        for (const std::uint32_t index : c.entries) {
            LinkStats entry;
            entry.index = index;
            // An index equal to withoutCounters gets no counters at all, its optional left empty.
            if (index != c.withoutCounters) {
                entry.counters.emplace();
                entry.counters->rxBytes = std::uint64_t{index} * 1000;
                entry.counters->txPackets = index;
            }
            entries.push_back(entry);
        }

        EXPECT_EQ(matchCounters(entries, links, byIndex), c.match);
        for (const LinkInfo& link : links) {
            // Written only when all matched, each link with its own entry's counters.
            const bool written = c.match == CounterMatch::Matched;
            EXPECT_EQ(link.counters.rxBytes, written ? std::uint64_t{link.index} * 1000 : Untouched)
                << link.index;
            EXPECT_EQ(link.counters.txPackets, written ? link.index : 0) << link.index;
        }
    }
}

TEST(RowsFromLinks, NameBecomesUtf16AndLongAddressesAreCut)
{
    LinkInfo link = sampleLink();
    // Valid 2- and 4-byte UTF-8 becomes ä and a surrogate pair; the stray 0xFF becomes U+FFFD.
    link.name = "w\xC3\xA4n\xF0\x9F\x98\x80\xFFx";  // ä, an emoji, a stray byte
    // A length above MAXLEN_PHYSADDR is clamped to it, and the first eight bytes are copied.
    link.addressLength = 20;
    link.address = {1, 2, 3, 4, 5, 6, 7, 8};
    MIB_IFROW row;
    fillIfRow(link, {}, row);
    EXPECT_EQ(std::u16string(row.wszName), u"w\u00E4n\U0001F600\uFFFDx");
    EXPECT_EQ(row.dwPhysAddrLen, MAXLEN_PHYSADDR);
    EXPECT_EQ(row.bPhysAddr[7], 8);
    // An empty description still counts its terminating zero.
    EXPECT_EQ(row.dwDescrLen, 1u);
}

TEST(RowsFromLinks, StatusesFollowFlagsAndOperationalState)
{
    struct Case {
        unsigned flags;
        std::optional<std::uint8_t> operState;
        DWORD admin;
        DWORD oper;
    };
    // Admin status follows IFF_UP. Down admin is non-operational; up with DOWN is disconnected,
    // LOWERLAYERDOWN unreachable, DORMANT connecting. UNKNOWN or no state falls back on
    // IFF_RUNNING: operational with it, disconnected without.
    const Case cases[] = {
        {IFF_UP | IFF_RUNNING, IF_OPER_UP, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_OPERATIONAL},
        {IFF_UP, IF_OPER_DOWN, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_DISCONNECTED},
        {0, IF_OPER_DOWN, MIB_IF_ADMIN_STATUS_DOWN, IF_OPER_STATUS_NON_OPERATIONAL},
        {IFF_UP, IF_OPER_LOWERLAYERDOWN, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_UNREACHABLE},
        {IFF_UP, IF_OPER_DORMANT, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_CONNECTING},
        {IFF_UP | IFF_RUNNING, IF_OPER_UNKNOWN, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_OPERATIONAL},
        {IFF_UP, IF_OPER_UNKNOWN, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_DISCONNECTED},
        {0, std::nullopt, MIB_IF_ADMIN_STATUS_DOWN, IF_OPER_STATUS_NON_OPERATIONAL},
        {IFF_UP | IFF_RUNNING, std::nullopt, MIB_IF_ADMIN_STATUS_UP, IF_OPER_STATUS_OPERATIONAL},
    };
    for (const Case& c : cases) {
        LinkInfo link = sampleLink();
        link.flags = c.flags;
        link.operState = c.operState;
        MIB_IFROW row;
        fillIfRow(link, {}, row);
        // 99 stands in the message for no operational state.
        EXPECT_EQ(row.dwAdminStatus, c.admin) << c.flags << " " << int(c.operState.value_or(99));
        EXPECT_EQ(row.dwOperStatus, c.oper) << c.flags << " " << int(c.operState.value_or(99));
    }
}

TEST(RowsFromLinks, AddressRowHasTheMaskOfItsPrefix)
{
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "0.0.0.0"},        {8, "255.0.0.0"},        {20, "255.255.240.0"},
        {24, "255.255.255.0"}, {31, "255.255.255.254"}, {32, "255.255.255.255"},
    };
    for (const auto& [prefix, mask] : cases) {
        AddrInfo address;
        address.index = 3;
        address.address = ipv4("10.1.2.3");
        address.prefixLength = prefix;
        const MIB_IPADDRROW row = makeAddrRow(address);
        EXPECT_EQ(ipv4Text(row.dwMask), mask) << int(prefix);
        EXPECT_EQ(row.dwAddr, ipv4("10.1.2.3"));
        EXPECT_EQ(row.dwIndex, 3u);
    }
}

TEST(RowsFromLinks, AddressRowMarksPrimaryAddressesAndCarriesTheBroadcast)
{
    AddrInfo primary;
    primary.address = ipv4("192.168.1.20");
    primary.prefixLength = 24;
    primary.broadcast = ipv4("192.168.1.255");
    AddrInfo secondary = primary;
    // Without IFA_F_SECONDARY an address is primary; the secondary has no broadcast, which comes
    // out as 0.
    secondary.flags = IFA_F_SECONDARY;
    secondary.broadcast.reset();

    const MIB_IPADDRROW first = makeAddrRow(primary);
    EXPECT_EQ(first.wType, MIB_IPADDR_PRIMARY);
    EXPECT_EQ(first.dwBCastAddr, ipv4("192.168.1.255"));
    EXPECT_EQ(first.dwReasmSize, 65535u);
    const MIB_IPADDRROW second = makeAddrRow(secondary);
    EXPECT_EQ(second.wType, 0);
    EXPECT_EQ(second.dwBCastAddr, 0u);
}

// Ascending as a.b.c.d, which is not the order of the stored values: 10.0.0.200 is stored as
// 0xC800000A, 192.168.1.20 as 0x1401A8C0.
TEST(RowsFromLinks, AddressesSortByTheirDottedValue)
{
    std::vector<AddrInfo> addresses;
    for (const auto& [text, index] :
         std::vector<std::pair<const char*, std::uint32_t>>{{"192.168.1.20", 2},
                                                            {"10.0.0.200", 3},
                                                            {"172.16.0.1", 4},
                                                            {"10.0.0.5", 9},
                                                            {"10.0.0.5", 1},
                                                            {"255.255.255.255", 5},
                                                            {"0.0.0.0", 6}}) {
        AddrInfo a;
        a.address = ipv4(text);
        a.index = index;
        addresses.push_back(a);
    }
    sortByAddress(addresses);
    std::vector<std::string> order;
    order.reserve(addresses.size());
    for (const auto& a : addresses)
        order.push_back(ipv4Text(a.address) + "/" + std::to_string(a.index));
    EXPECT_EQ(order,
              (std::vector<std::string>{"0.0.0.0/6", "10.0.0.5/1", "10.0.0.5/9", "10.0.0.200/3",
                                        "172.16.0.1/4", "192.168.1.20/2", "255.255.255.255/5"}));
}

// Counts probes per name. The speed grows by 1000 Mbps with each probe of a name, so a repeated
// probe shows in the value; "nospeed" has none; only eth0 and wlan0 name hardware, wlan0 as
// wireless.
class CountingProbe : public LinkProbe {
public:
    struct Counts {
        std::map<std::string, int> speed;
        std::map<std::string, int> hardware;
    };
    explicit CountingProbe(Counts& counts) : counts_(counts) {}

    std::optional<std::uint64_t> speedMbps(const std::string& name) override
    {
        ++counts_.speed[name];
        if (name == "nospeed")
            return std::nullopt;
        return 1000 * static_cast<std::uint64_t>(counts_.speed[name]);  // changes at each probe
    }

    HardwareName hardware(std::uint32_t, const std::string& name) override
    {
        ++counts_.hardware[name];
        if (name == "eth0")
            return {"Intel Corporation", "I210 Gigabit Network Connection", false, {}};
        if (name == "wlan0")
            return {"", "Wi-Fi 6 AX200", true, {}};
        return {};
    }

private:
    Counts& counts_;
};

LinkInfo linkNamed(std::uint32_t index, const std::string& name, const std::string& kind = "")
{
    LinkInfo link = sampleLink();
    link.index = index;
    link.name = name;
    link.kind = kind;
    return link;
}

class DetailCacheTest : public ::testing::Test {
protected:
    CountingProbe::Counts counts;
    // counts is declared before the cache, so it is built before and destroyed after the probe
    // that refers to it.
    LinkDetailCache cache{std::make_unique<CountingProbe>(counts)};
};

TEST_F(DetailCacheTest, ProbesEachInterfaceOnce)
{
    const std::vector<LinkInfo> links = {linkNamed(1, "eth0"), linkNamed(2, "wlan0"),
                                         linkNamed(3, "veth0", "veth"), linkNamed(4, "nospeed")};
    for (int round = 0; round < 5; ++round) {
        for (const auto& link : links)
            cache.lookup(link);
        // Pruning with the same links keeps every entry, so later rounds probe nothing.
        cache.prune(links);
    }
    for (const auto& link : links) {
        EXPECT_EQ(counts.speed[link.name], 1) << link.name;
        EXPECT_EQ(counts.hardware[link.name], 1) << link.name;
    }
    const LinkDetails& eth = cache.lookup(links[0]);
    EXPECT_EQ(eth.description, "Intel Corporation I210 Gigabit Network Connection (eth0)");
    // From the first probe's 1000 Mbps; "nospeed" below comes out as 0.
    EXPECT_EQ(eth.speed, 1'000'000'000u);
    EXPECT_FALSE(eth.wireless);
    EXPECT_TRUE(cache.lookup(links[1]).wireless);
    EXPECT_EQ(cache.lookup(links[2]).description, "veth0 (veth)");
    EXPECT_EQ(cache.lookup(links[3]).speed, 0u);
}

// Whether hardware stands behind a link: sysfs's device link where sysfs shows the interface;
// where it does not (sysfs mounted for another namespace), a link of no kind that is not loopback.
// Probed once per link, as the rest of its details.
TEST(DetailCacheHardware, FromSysfsElseFromTheLinksKind)
{
    class DeviceProbe : public LinkProbe {
    public:
        // Per name, what sysfs tells: true or false, or nullopt where sysfs does not show the
        // interface.
        std::map<std::string, std::optional<bool>> device;
        std::map<std::string, int> probes;
        std::optional<std::uint64_t> speedMbps(const std::string&) override { return {}; }
        HardwareName hardware(std::uint32_t, const std::string& name) override
        {
            ++probes[name];
            HardwareName answer;
            answer.device = device[name];
            return answer;
        }
    };
    struct Case {
        const char* name;
        const char* kind;
        unsigned short type;
        std::optional<bool> device;
        bool hardware;
    };
    const Case cases[] = {
        {"enp3s0", "", ARPHRD_ETHER, true, true},
        {"wlan0", "", ARPHRD_ETHER, true, true},
        {"lo", "", ARPHRD_LOOPBACK, false, false},
        {"veth0", "veth", ARPHRD_ETHER, false, false},
        {"dummy0", "dummy", ARPHRD_ETHER, false, false},
        {"br0", "bridge", ARPHRD_ETHER, false, false},
        {"tun0", "tun", ARPHRD_NONE, false, false},
        // A kindless virtual device (ppp, a driver without link operations): sysfs knows.
        {"ppp0", "", ARPHRD_PPP, false, false},
        // A device of the hardware with a kind of its own: sysfs knows too.
        {"can0", "can", ARPHRD_CAN, true, true},
        // sysfs of another namespace: the kind decides.
        {"eth9", "", ARPHRD_ETHER, std::nullopt, true},
        {"lo9", "", ARPHRD_LOOPBACK, std::nullopt, false},
        {"veth9", "veth", ARPHRD_ETHER, std::nullopt, false},
    };
    auto probe = std::make_unique<DeviceProbe>();
    // The reference outlives the move, so the probe counts can be read after the cache owns the
    // probe.
    DeviceProbe& scripted = *probe;
    std::vector<LinkInfo> links;
    std::uint32_t index = 1;
    for (const Case& c : cases) {
        scripted.device[c.name] = c.device;
        LinkInfo link = linkNamed(index++, c.name, c.kind);
        link.type = c.type;
        links.push_back(link);
    }
    LinkDetailCache cache(std::move(probe));
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < links.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const LinkDetails& details = cache.lookup(links[i]);
            EXPECT_EQ(details.hardware, cases[i].hardware);
            MIB_IF_ROW2 row{};
            fillIfRow2(links[i], details, row);
            // fillIfRow2() carries the hardware flag into HardwareInterface.
            EXPECT_EQ(row.InterfaceAndOperStatusFlags.HardwareInterface != 0, cases[i].hardware);
        }
    // Three rounds of lookups, still one probe per link.
    for (const Case& c : cases)
        EXPECT_EQ(scripted.probes[c.name], 1) << c.name;
}

// Each change of state probes the speed again, 1000 then 2000 then 3000 Mbps; the same state again
// probes nothing, and hardware is probed only once.
TEST_F(DetailCacheTest, ReadsTheSpeedAgainWhenTheLinkStateChanges)
{
    LinkInfo link = linkNamed(1, "eth0");
    EXPECT_EQ(cache.lookup(link).speed, 1'000'000'000u);
    link.operState = IF_OPER_DOWN;
    link.flags = IFF_UP;
    EXPECT_EQ(cache.lookup(link).speed, 2'000'000'000u);
    link.operState = IF_OPER_UP;
    link.flags = IFF_UP | IFF_RUNNING;
    EXPECT_EQ(cache.lookup(link).speed, 3'000'000'000u);
    cache.lookup(link);
    EXPECT_EQ(counts.speed["eth0"], 3);
    EXPECT_EQ(counts.hardware["eth0"], 1);
}

TEST_F(DetailCacheTest, ARenamedOrReplacedInterfaceIsProbedAfresh)
{
    cache.lookup(linkNamed(1, "eth0"));
    // The same index under another name is probed afresh, not served from eth0's entry.
    EXPECT_EQ(cache.lookup(linkNamed(1, "veth0", "veth")).description, "veth0 (veth)");
    EXPECT_EQ(counts.hardware["veth0"], 1);

    // Another device with the same name and index: a tun replaced by a bridge, then by a device
    // of another link type.
    EXPECT_EQ(cache.lookup(linkNamed(1, "t0", "tun")).description, "t0 (tun)");
    EXPECT_EQ(cache.lookup(linkNamed(1, "t0", "bridge")).description, "t0 (bridge)");
    LinkInfo other = linkNamed(1, "t0", "bridge");
    other.type = ARPHRD_NONE;
    cache.lookup(other);
    // Same name and index, yet each change of kind or link type probed both details again: three
    // times.
    EXPECT_EQ(counts.hardware["t0"], 3);
    EXPECT_EQ(counts.speed["t0"], 3);

    const std::vector<LinkInfo> now = {linkNamed(2, "eth0")};
    cache.lookup(now[0]);
    // Pruning with only index 2 present drops index 1's entry, leaving one.
    cache.prune(now);
    EXPECT_EQ(cache.size(), 1u);
    cache.lookup(linkNamed(1, "veth0", "veth"));  // gone and back: its old details were dropped
    EXPECT_EQ(counts.hardware["veth0"], 2);
}

}  // namespace
}  // namespace brisvale::platform
