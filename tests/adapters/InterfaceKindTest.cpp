// What a row of the 64-bit table stands for: an adapter or a filter layer stacked on one, with
// hardware behind it or not, told from the row alone whatever its type and tunnel.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "InterfaceKind.h"
#include "PlatformDouble.h"

namespace {

using brisvale::adapters::ifCountersOf;
using brisvale::adapters::InterfaceKind;
using brisvale::adapters::interfaceKindOf;
using brisvale::testing::makeIfRow2;
using brisvale::testing::setKind;

// Every case starts from the same counters and changes only the filter flag, the hardware flag,
// the type and the tunnel. Both classifiers are checked: interfaceKindOf directly, and
// ifCountersOf through the flags it puts into the counters. In each filter case both expected
// fields are false, so a filter layer over a card is reported as neither adapter nor hardware,
// even with its hardware flag set.
TEST(InterfaceKind, FilterLayersAreNoAdaptersWhateverTheirTypeAndTunnel)
{
    // filter and hardware are the flags setKind stamps onto the row. type and tunnel vary across
    // the cases to show that they do not change the expected kind.
    struct Case {
        const char* what;
        bool filter;
        bool hardware;
        IFTYPE type;
        TUNNEL_TYPE tunnel;
        InterfaceKind kind;
    };
    const Case cases[] = {
        {"Ethernet card", false, true, IF_TYPE_ETHERNET_CSMACD, TUNNEL_TYPE_NONE, {true, true}},
        {"its packet filter layer",
         true,
         true,
         IF_TYPE_ETHERNET_CSMACD,
         TUNNEL_TYPE_NONE,
         {false, false}},
        {"Wi-Fi card", false, true, IF_TYPE_IEEE80211, TUNNEL_TYPE_NONE, {true, true}},
        {"its native Wi-Fi filter",
         true,
         true,
         IF_TYPE_IEEE80211,
         TUNNEL_TYPE_NONE,
         {false, false}},
        {"a filter over a virtual adapter",
         true,
         false,
         IF_TYPE_ETHERNET_CSMACD,
         TUNNEL_TYPE_NONE,
         {false, false}},
        {"virtual switch adapter",
         false,
         false,
         IF_TYPE_ETHERNET_CSMACD,
         TUNNEL_TYPE_NONE,
         {true, false}},
        {"loopback", false, false, IF_TYPE_SOFTWARE_LOOPBACK, TUNNEL_TYPE_NONE, {true, false}},
        {"Teredo tunnel", false, false, IF_TYPE_TUNNEL, TUNNEL_TYPE_OTHER, {true, false}},
        {"a tunnel marked hardware", false, true, IF_TYPE_TUNNEL, TUNNEL_TYPE_OTHER, {true, true}},
        {"a filter over a tunnel", true, false, IF_TYPE_TUNNEL, TUNNEL_TYPE_OTHER, {false, false}},
        {"WAN miniport", false, false, IF_TYPE_OTHER, TUNNEL_TYPE_NONE, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MIB_IF_ROW2 row = makeIfRow2(4, 10, 20, 1000);
        row.Type = c.type;
        row.TunnelType = c.tunnel;
        setKind(row, c.hardware, c.filter);
        EXPECT_EQ(interfaceKindOf(row), c.kind);
        const TIfCounters counters = ifCountersOf(row);
        // FilterInterface is expected to be exactly the negation of adapter, so every row that is
        // not an adapter counts as a filter row.
        EXPECT_EQ(counters.FilterInterface, !c.kind.adapter);
        EXPECT_EQ(counters.HardwareInterface, c.kind.hardware);
        EXPECT_EQ(counters.InterfaceIndex, 4u);
        EXPECT_EQ(counters.InOctets, 10u);
        EXPECT_EQ(counters.OutOctets, 20u);
        EXPECT_EQ(counters.ReceiveLinkSpeed, 1000u);
    }
}

// The permanent address goes with the counters where the row has one; an address of zeros is
// none.
TEST(InterfaceKind, CountersCarryThePermanentAddressWhereThereIsOne)
{
    // length goes into PhysicalAddressLength and permanent into PermanentPhysicalAddress. expected
    // is the bytes the counters must carry; it is empty where they carry none.
    struct Case {
        const char* what;
        ULONG length;
        UCHAR permanent[6];
        std::vector<UCHAR> expected;
    };
    // The "no address" case keeps real permanent bytes, so only the zero length can make the
    // result empty.
    const Case cases[] = {
        {"card", 6, {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}, {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}},
        {"zeros", 6, {0, 0, 0, 0, 0, 0}, {}},
        {"no address", 0, {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MIB_IF_ROW2 row = makeIfRow2(2);
        row.PhysicalAddressLength = c.length;
        // The current address differs from every permanent one, so the check shows that the
        // counters take PermanentPhysicalAddress, not PhysicalAddress.
        const UCHAR current[6] = {0x02, 0x55, 0x66, 0x77, 0x88, 0x99};
        std::copy(std::begin(current), std::end(current), row.PhysicalAddress);
        std::copy(std::begin(c.permanent), std::end(c.permanent), row.PermanentPhysicalAddress);
        const TIfCounters counters = ifCountersOf(row);
        // Only the first PermanentAddressLength bytes are compared, so an empty expectation
        // demands a length of 0.
        EXPECT_EQ(std::vector<UCHAR>(counters.PermanentAddress,
                                     counters.PermanentAddress + counters.PermanentAddressLength),
                  c.expected);
    }
}

}  // namespace
