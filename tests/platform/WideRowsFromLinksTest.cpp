// Rows of the 64-bit interface table made from link records.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <linux/if.h>
#include <linux/if_arp.h>

#include "LinkDetails.h"
#include "WideRowsFromLinks.h"

namespace brisvale::platform {
namespace {

// Reads the wide field up to its first zero unit, so each comparison below also shows that
// fillIfRow2 ended the string inside its array.
std::u16string text(const WCHAR* field)
{
    return std::u16string(field);
}

// Each counter gets its own value so that a field taken from the wrong counter shows; rxBytes lies
// past 2^32 and txBytes just under 2^64, so a cut to 32 bits would fail the checks.
LinkInfo ethernetLink()
{
    LinkInfo link;
    link.index = 7;
    link.type = ARPHRD_ETHER;
    link.flags = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;
    link.name = "veth-wide";
    link.kind = "veth";
    link.mtu = 9000;
    link.operState = IF_OPER_UP;
    link.addressLength = 6;
    // The array holds eight bytes while addressLength says six, so the row must take the length
    // and not the array's size.
    link.address = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01, 0, 0};
    link.counters.rxBytes = 6'000'000'123;  // past 2^32
    link.counters.txBytes = 0xFFFF'FFFF'FFFF'FFF0u;
    link.counters.rxPackets = 100;
    link.counters.multicast = 10;
    link.counters.txPackets = 200;
    link.counters.rxErrors = 1;
    link.counters.txErrors = 2;
    link.counters.rxDropped = 3;
    link.counters.txDropped = 4;
    link.counters.rxNoHandler = 5;
    return link;
}

TEST(WideRowsFromLinks, EveryFieldComesFromTheLinkWhole)
{
    const LinkInfo link = ethernetLink();
    LinkDetails details;
    // The 32-bit speed sits at its ceiling while bitsPerSecond holds 100 Gbit/s; both link speeds
    // in the row must come from the whole value.
    details.speed = 0xFFFFFFFF;
    details.bitsPerSecond = 100'000'000'000u;
    details.description = "veth-wide (veth) \xC3\xA9";  // UTF-8 é
    MIB_IF_ROW2 row;
    // Filling the row with 0xAB first makes any field fillIfRow2 leaves alone read as 0xABAB...,
    // which the last checks catch.
    std::memset(&row, 0xAB, sizeof row);
    fillIfRow2(link, details, row);

    EXPECT_EQ(row.InterfaceIndex, 7u);
    EXPECT_EQ(row.InterfaceLuid.Info.NetLuidIndex, 7u);
    EXPECT_EQ(row.InterfaceLuid.Info.IfType, IF_TYPE_ETHERNET_CSMACD);
    EXPECT_EQ(text(row.Alias), u"veth-wide");
    EXPECT_EQ(text(row.Description), u"veth-wide (veth) \u00E9");
    ASSERT_EQ(row.PhysicalAddressLength, 6u);
    EXPECT_EQ(std::memcmp(row.PhysicalAddress, link.address.data(), 6), 0);
    EXPECT_EQ(row.PhysicalAddress[6], 0);
    EXPECT_EQ(row.Mtu, 9000u);
    EXPECT_EQ(row.Type, IF_TYPE_ETHERNET_CSMACD);
    EXPECT_EQ(row.OperStatus, IfOperStatusUp);
    EXPECT_EQ(row.AdminStatus, NET_IF_ADMIN_STATUS_UP);
    EXPECT_EQ(row.MediaConnectState, MediaConnectStateConnected);
    EXPECT_EQ(row.AccessType, NET_IF_ACCESS_BROADCAST);
    EXPECT_EQ(row.InterfaceAndOperStatusFlags.HardwareInterface, 0);  // veth: virtual
    EXPECT_EQ(row.ReceiveLinkSpeed, 100'000'000'000u);
    EXPECT_EQ(row.TransmitLinkSpeed, 100'000'000'000u);
    EXPECT_EQ(row.InOctets, 6'000'000'123u);
    EXPECT_EQ(row.OutOctets, 0xFFFF'FFFF'FFFF'FFF0u);
    // Unicast packets are derived: rxPackets 100 minus multicast 10 gives 90.
    EXPECT_EQ(row.InUcastPkts, 90u);
    EXPECT_EQ(row.InNUcastPkts, 10u);
    EXPECT_EQ(row.OutUcastPkts, 200u);
    EXPECT_EQ(row.InErrors, 1u);
    EXPECT_EQ(row.OutErrors, 2u);
    EXPECT_EQ(row.InDiscards, 3u);
    EXPECT_EQ(row.OutDiscards, 4u);
    EXPECT_EQ(row.InUnknownProtos, 5u);
    // Nothing of the old contents is left in what is not set.
    EXPECT_EQ(row.OutQLen, 0u);
    EXPECT_EQ(row.InterfaceGuid.Data1, 0u);
}

TEST(WideRowsFromLinks, StatusFollowsTheOperationalStateOrTheFlags)
{
    // An empty operState stands for a link record without that attribute.
    struct Case {
        std::optional<std::uint8_t> operState;
        std::uint32_t flags;
        IF_OPER_STATUS status;
        NET_IF_ADMIN_STATUS admin;
    };
    // Admin status follows IFF_UP alone. Operational status follows the state where one is known;
    // with IF_OPER_UNKNOWN or none, IFF_UP with IFF_RUNNING gives Up and IFF_UP alone gives Down.
    const Case cases[] = {
        {IF_OPER_UP, IFF_UP | IFF_RUNNING, IfOperStatusUp, NET_IF_ADMIN_STATUS_UP},
        {IF_OPER_DOWN, IFF_UP, IfOperStatusDown, NET_IF_ADMIN_STATUS_UP},
        {IF_OPER_DOWN, 0, IfOperStatusDown, NET_IF_ADMIN_STATUS_DOWN},
        {IF_OPER_LOWERLAYERDOWN, IFF_UP, IfOperStatusLowerLayerDown, NET_IF_ADMIN_STATUS_UP},
        {IF_OPER_DORMANT, IFF_UP, IfOperStatusDormant, NET_IF_ADMIN_STATUS_UP},
        {IF_OPER_NOTPRESENT, 0, IfOperStatusNotPresent, NET_IF_ADMIN_STATUS_DOWN},
        {IF_OPER_TESTING, IFF_UP, IfOperStatusTesting, NET_IF_ADMIN_STATUS_UP},
        // Loopback and devices without carrier tracking: the flags tell.
        {IF_OPER_UNKNOWN, IFF_UP | IFF_RUNNING, IfOperStatusUp, NET_IF_ADMIN_STATUS_UP},
        {std::nullopt, IFF_UP, IfOperStatusDown, NET_IF_ADMIN_STATUS_UP},
    };
    for (const Case& c : cases) {
        // Each case starts from the same link, so only the state and the flags differ between
        // cases.
        LinkInfo link = ethernetLink();
        link.operState = c.operState;
        link.flags = c.flags;
        MIB_IF_ROW2 row;
        fillIfRow2(link, LinkDetails{}, row);
        // A missing state prints as 255, which no case uses as a real state.
        EXPECT_EQ(row.OperStatus, c.status) << int(c.operState.value_or(0xFF)) << " " << c.flags;
        EXPECT_EQ(row.AdminStatus, c.admin);
    }
}

// Twenty bytes is what addressLength claims for InfiniBand, but only eight are carried; the row
// takes those eight and leaves byte 8 zero.
TEST(WideRowsFromLinks, AddressLongerThanTheDumpCarriesIsCutToItsFirstBytes)
{
    LinkInfo link = ethernetLink();
    link.type = ARPHRD_INFINIBAND;
    link.addressLength = 20;
    link.address = {1, 2, 3, 4, 5, 6, 7, 8};
    MIB_IF_ROW2 row;
    fillIfRow2(link, LinkDetails{}, row);
    EXPECT_EQ(row.PhysicalAddressLength, 8u);
    EXPECT_EQ(row.PhysicalAddress[7], 8);
    EXPECT_EQ(row.PhysicalAddress[8], 0);
}

// A probe that answers the same speed in Mbps for any name and no hardware name, so the cache's
// conversion is tested on fixed numbers.
class FixedSpeed : public LinkProbe {
public:
    explicit FixedSpeed(std::uint64_t mbps) : mbps(mbps) {}
    std::optional<std::uint64_t> speedMbps(const std::string&) override { return mbps; }
    HardwareName hardware(std::uint32_t, const std::string&) override { return {}; }
    std::uint64_t mbps;
};

// Around the 32-bit edge and past it: the whole speed is never made from the cut one.
TEST(WideRowsFromLinks, DetailsKeepTheWholeSpeedBesideTheThirtyTwoBitOne)
{
    struct Case {
        std::uint64_t mbps;
        std::uint64_t bitsPerSecond;
        DWORD speed;
    };
    // 4294 Mbps is 4,294,000,000 bit/s and fits under 4,294,967,295; 4295 Mbps is 4,295,000,000
    // and does not, so the 32-bit speed stops at the ceiling. In the last case the product
    // overflows 64 bits, and bitsPerSecond stays at the maximum rather than wrapping.
    const Case cases[] = {
        {4294, 4'294'000'000, 4'294'000'000},
        {4295, 4'295'000'000, 4'294'967'295},
        {10'000, 10'000'000'000, 4'294'967'295},
        {400'000, 400'000'000'000, 4'294'967'295},
        {~std::uint64_t{0}, ~std::uint64_t{0}, 4'294'967'295},
    };
    for (const Case& c : cases) {
        // Each case builds its own cache, since the probe's speed is fixed when it is made.
        LinkDetailCache cache(std::make_unique<FixedSpeed>(c.mbps));
        const LinkDetails& details = cache.lookup(ethernetLink());
        EXPECT_EQ(details.bitsPerSecond, c.bitsPerSecond) << c.mbps;
        EXPECT_EQ(details.speed, c.speed) << c.mbps;
    }
}

}  // namespace
}  // namespace brisvale::platform
