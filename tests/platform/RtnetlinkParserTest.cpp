// The dump parser on messages built here: whole dumps in several datagrams, and every way a
// reply can be broken.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include "NetlinkBuilder.h"
#include "RowsFromLinks.h"
#include "Rtnetlink.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {
namespace {

using testing::NetlinkBuilder;

// Sequence number and port that every built message carries unless a test passes others; parsers
// from linkParser and statsParser accept only messages that match both.
constexpr std::uint32_t Seq = 4242;
constexpr std::uint32_t Port = 777;

// The values addLink writes into one RTM_NEWLINK message. The defaults describe an up Ethernet
// link whose byte counters exceed 32 bits, so a reading taken through 32-bit statistics would show
// up as a wrong count.
struct LinkFields {
    int index = 1;
    std::string name = "eth0";
    std::uint32_t mtu = 1500;
    std::uint8_t operState = IF_OPER_UP;
    std::vector<std::uint8_t> mac = {0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
    // Empty means addLink writes no IFLA_LINKINFO nest at all.
    std::string kind;
    std::uint64_t rxBytes = 0x1'2345'6789;
    std::uint64_t txBytes = 0x2'0000'0010;
};

// Only index, name and kind vary. Every other field keeps its LinkFields default, so a test that
// needs another MTU or other counters edits the returned copy.
LinkFields fields(int index, const std::string& name = "eth0", const std::string& kind = "")
{
    LinkFields s;
    s.index = index;
    s.name = name;
    s.kind = kind;
    return s;
}

// Only the byte counts come from the shape. The packet, multicast, rx_dropped and rx_nohandler
// values are fixed, and tests check them by number, e.g. multicast 7 and rxNoHandler 9.
rtnl_link_stats64 stats64For(const LinkFields& shape)
{
    rtnl_link_stats64 stats{};
    stats.rx_bytes = shape.rxBytes;
    stats.tx_bytes = shape.txBytes;
    stats.rx_packets = 100;
    stats.tx_packets = 50;
    stats.multicast = 7;
    stats.rx_dropped = 3;
    stats.rx_nohandler = 9;
    return stats;
}

// Appends one complete link message to b and returns b, so calls can nest as the ReplyEnd cases
// do. seq and port default to the ones the parsers expect.
NetlinkBuilder& addLink(NetlinkBuilder& b, const LinkFields& shape, std::uint32_t seq = Seq,
                        std::uint32_t port = Port)
{
    ifinfomsg ifi{};
    ifi.ifi_family = AF_UNSPEC;
    ifi.ifi_index = shape.index;
    ifi.ifi_type = ARPHRD_ETHER;
    ifi.ifi_flags = IFF_UP | IFF_RUNNING;
    b.message(RTM_NEWLINK, seq, port)
        .header(ifi)
        .text(IFLA_IFNAME, shape.name)
        .value(IFLA_MTU, shape.mtu);
    b.value(IFLA_OPERSTATE, shape.operState);
    b.attribute(IFLA_ADDRESS, shape.mac.data(), shape.mac.size());
    // The 64-bit statistics attribute is always written, so every link built here carries its own
    // counters.
    b.value(IFLA_STATS64, stats64For(shape));
    if (!shape.kind.empty())
        b.beginNest(IFLA_LINKINFO).text(IFLA_INFO_KIND, shape.kind).endNest();
    return b;
}

// Appends an NLMSG_DONE carrying a zero code, which a parser reads as a dump that ended without
// error.
NetlinkBuilder& addDone(NetlinkBuilder& b, std::uint32_t seq = Seq, std::uint32_t port = Port)
{
    b.message(NLMSG_DONE, seq, port);
    const int zero = 0;
    // The declared length is NLMSG_LENGTH(4): the 16 header bytes plus the 4-byte code, 20 in all,
    // so the message covers the code and nothing more.
    return b.raw(&zero, sizeof zero).declareMessageLength(NLMSG_LENGTH(sizeof zero));
}

// A link message whose attributes the test writes itself.
NetlinkBuilder bareLink(int index = 5)
{
    NetlinkBuilder b;
    ifinfomsg ifi{};
    ifi.ifi_index = index;
    ifi.ifi_type = ARPHRD_ETHER;
    // Family and flags stay zero, and no attribute follows until the test appends its own.
    b.message(RTM_NEWLINK, Seq, Port).header(ifi);
    return b;
}

// Reads a link dump of request Seq on Port; messages of other types, sequences or ports are passed
// over.
DumpParser linkParser()
{
    return DumpParser(RTM_NEWLINK, Seq, Port);
}

TEST(RtnetlinkParser, ReadsAMultiPartLinkDump)
{
    NetlinkBuilder first;
    LinkFields lo = fields(1, "lo");
    lo.mtu = 65536;
    lo.operState = IF_OPER_UNKNOWN;
    lo.mac = {0, 0, 0, 0, 0, 0};
    // lo and eth0 share the first datagram, veth0 comes alone in the second and the end in a
    // third, so every feed but the last must report More.
    addLink(first, lo);
    addLink(first, fields(2, "eth0"));
    NetlinkBuilder second;
    LinkFields jumbo = fields(7, "veth0", "veth");
    jumbo.mtu = 9000;
    jumbo.rxBytes = 42;
    jumbo.txBytes = 43;
    addLink(second, jumbo);
    NetlinkBuilder third;
    addDone(third);

    auto parser = linkParser();
    EXPECT_EQ(parser.feed(first.span()), DumpProgress::More);
    EXPECT_EQ(parser.feed(second.span()), DumpProgress::More);
    EXPECT_EQ(parser.feed(third.span()), DumpProgress::Done);

    // Rows keep the order in which their messages arrived, so the third row is veth0.
    ASSERT_EQ(parser.links.size(), 3u);
    const LinkInfo& veth = parser.links[2];
    EXPECT_EQ(veth.index, 7u);
    EXPECT_EQ(veth.name, "veth0");
    EXPECT_EQ(veth.kind, "veth");
    EXPECT_EQ(veth.mtu, 9000u);
    // The type is taken from the ifinfomsg header, where addLink puts ARPHRD_ETHER, not from an
    // attribute.
    EXPECT_EQ(veth.type, ARPHRD_ETHER);
    EXPECT_EQ(veth.operState, IF_OPER_UP);
    EXPECT_EQ(veth.addressLength, 6u);
    EXPECT_EQ(veth.address[0], 0x02);
    EXPECT_EQ(veth.address[5], 0x01);
    // The byte counts 42 and 43 belong to veth0 alone, which shows they were not carried over from
    // eth0. Multicast and rxNoHandler come from the fixed values of stats64For.
    EXPECT_EQ(veth.counters.rxBytes, 42u);
    EXPECT_EQ(veth.counters.txBytes, 43u);
    EXPECT_EQ(veth.counters.multicast, 7u);
    EXPECT_EQ(veth.counters.rxNoHandler, 9u);
    EXPECT_EQ(parser.links[0].name, "lo");
    // eth0 keeps the default 0x1'2345'6789, which is above 2^32, so it must come through the
    // 64-bit counters whole.
    EXPECT_EQ(parser.links[1].counters.rxBytes, 0x1'2345'6789u);
}

TEST(RtnetlinkParser, DoneMayShareADatagramAndNothingMayFollowIt)
{
    NetlinkBuilder b;
    addLink(b, fields(1));
    addDone(b);
    auto parser = linkParser();
    // With the link and the end in one datagram, the whole dump completes in a single feed.
    EXPECT_EQ(parser.feed(b.span()), DumpProgress::Done);
    EXPECT_EQ(parser.links.size(), 1u);
    // Any feed after the end is Malformed and adds no row, even though the same bytes were well
    // formed the first time.
    EXPECT_EQ(parser.feed(b.span()), DumpProgress::Malformed);
    EXPECT_EQ(parser.links.size(), 1u);
}

// Each message is a row of its own: what one message lacks is not taken from the one before it.
TEST(RtnetlinkParser, AMessageWithOnlyItsHeaderTakesNothingFromTheMessageBeforeIt)
{
    LinkFields full = fields(4, "veth0", "veth");
    full.mtu = 9000;
    NetlinkBuilder b;
    addLink(b, full);
    // A second link with its header only: no name, MTU, state, address or counters follow.
    ifinfomsg ifi{};
    ifi.ifi_index = 9;
    ifi.ifi_type = ARPHRD_ETHER;
    b.message(RTM_NEWLINK, Seq, Port).header(ifi);

    auto parser = linkParser();
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
    ASSERT_EQ(parser.links.size(), 2u);
    EXPECT_EQ(parser.links[0].name, "veth0");
    EXPECT_EQ(parser.links[0].mtu, 9000u);
    const LinkInfo& bare = parser.links[1];
    EXPECT_EQ(bare.index, 9u);
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.kind, "");
    // Each missing attribute leaves its field at zero. The operational state stays empty rather
    // than zero, because IF_OPER_UNKNOWN is itself 0.
    EXPECT_EQ(bare.mtu, 0u);
    EXPECT_FALSE(bare.operState.has_value());
    EXPECT_EQ(bare.addressLength, 0u);
    EXPECT_EQ(bare.counters.rxBytes, 0u);
    EXPECT_EQ(bare.counters.txPackets, 0u);
}

// The 64-bit counters are preferred; the 32-bit ones stand in when those are absent or short.
TEST(RtnetlinkParser, CountersComeFromStats64ElseStats)
{
    rtnl_link_stats64 wide{};
    wide.rx_bytes = 0xAB'0000'0001;
    wide.tx_bytes = 5;
    rtnl_link_stats narrow{};
    narrow.rx_bytes = 77;
    narrow.tx_bytes = 88;

    // withWide and withNarrow choose which statistics attributes are written; rx is the rxBytes
    // the parser must report.
    struct Case {
        const char* name;
        bool withWide;
        std::size_t wideBytes;  // payload given for IFLA_STATS64
        bool withNarrow;
        std::uint64_t rx;
    };
    // The 40-byte stats64 holds only the first five 64-bit counters, which end with rx_errors, so
    // the parser falls back to the 32-bit rx_bytes of 77. A stats64 that stops just before
    // rx_nohandler is still read as 64-bit.
    const Case cases[] = {
        {"both", true, sizeof wide, true, 0xAB'0000'0001},
        {"stats64 only", true, sizeof wide, false, 0xAB'0000'0001},
        {"stats only", false, 0, true, 77},
        {"stats64 too short for its counters", true, 40, true, 77},
        {"older kernel's shorter stats64", true, offsetof(rtnl_link_stats64, rx_nohandler), true,
         0xAB'0000'0001},
        {"neither", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetlinkBuilder b = bareLink();
        if (c.withNarrow)
            b.value(IFLA_STATS, narrow);
        if (c.withWide)
            b.attribute(IFLA_STATS64, &wide, c.wideBytes);
        auto parser = linkParser();
        ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
        ASSERT_EQ(parser.links.size(), 1u);
        EXPECT_EQ(parser.links[0].counters.rxBytes, c.rx);
    }
}

TEST(RtnetlinkParser, StatsLongerThanKnownAreReadUpToWhatIsKnown)
{
    // Adds 64 bytes of 0xFF past the known structure. Had any of them been read as a counter, it
    // would show all ones.
    std::vector<std::byte> payload(sizeof(rtnl_link_stats64) + 64, std::byte{0xFF});
    rtnl_link_stats64 wide{};
    wide.tx_bytes = 1234;
    std::memcpy(payload.data(), &wide, sizeof wide);
    NetlinkBuilder b = bareLink();
    b.attribute(IFLA_STATS64, payload.data(), payload.size());
    auto parser = linkParser();
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
    EXPECT_EQ(parser.links.at(0).counters.txBytes, 1234u);
}

TEST(RtnetlinkParser, HardwareAddressesLongerThanEightBytesAreCut)
{
    // Twenty bytes numbered 1 to 20, the length of an InfiniBand hardware address.
    std::vector<std::uint8_t> infiniband(20);
    for (std::size_t i = 0; i < infiniband.size(); ++i)
        infiniband[i] = static_cast<std::uint8_t>(i + 1);
    NetlinkBuilder b = bareLink();
    b.attribute(IFLA_ADDRESS, infiniband.data(), infiniband.size());
    auto parser = linkParser();
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
    const LinkInfo& link = parser.links.at(0);
    // The reported length stays the attribute's 20, while the stored bytes run at least through
    // index 7, which holds 8.
    EXPECT_EQ(link.addressLength, 20u);
    EXPECT_EQ(link.address[7], 8);
}

// The address the hardware was made with, where the driver gives one, beside the one it has now.
TEST(RtnetlinkParser, ThePermanentAddressStandsBesideTheCurrentOne)
{
    const std::array<std::uint8_t, 6> current{0x02, 0x55, 0x66, 0x77, 0x88, 0x99};
    const std::array<std::uint8_t, 6> permanent{0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
    NetlinkBuilder b = bareLink();
    b.attribute(IFLA_ADDRESS, current.data(), current.size());
    b.attribute(IFLA_PERM_ADDRESS, permanent.data(), permanent.size());
    auto parser = linkParser();
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
    const LinkInfo& link = parser.links.at(0);
    EXPECT_EQ(link.address[0], 0x02);
    // IFLA_PERM_ADDRESS fills its own field, and address keeps the current one, as the 0x02 above
    // shows.
    ASSERT_EQ(link.permanentAddressLength, 6u);
    EXPECT_TRUE(std::equal(permanent.begin(), permanent.end(), link.permanentAddress.begin()));

    NetlinkBuilder without = bareLink();
    without.attribute(IFLA_ADDRESS, current.data(), current.size());
    auto other = linkParser();
    ASSERT_EQ(other.feed(without.span()), DumpProgress::More);
    // Without the attribute the permanent length is 0, so a reader can tell that none was given.
    EXPECT_EQ(other.links.at(0).permanentAddressLength, 0u);
}

// Attributes of a known type with a payload that does not fit the type are taken as absent.
TEST(RtnetlinkParser, AttributesThatDoNotFitTheirTypeAreIgnored)
{
    // A 2-byte value where IFLA_MTU takes 4.
    const std::uint16_t shortMtu = 1500;
    // Three bytes with no terminating NUL, so neither the name nor the kind can be taken from
    // them.
    const char unterminated[] = {'e', 't', 'h'};
    NetlinkBuilder b = bareLink();
    b.value(IFLA_MTU, shortMtu);
    b.attribute(IFLA_IFNAME, unterminated, sizeof unterminated);
    // An operational state with no payload byte at all.
    b.attribute(IFLA_OPERSTATE, nullptr, 0);
    b.beginNest(IFLA_LINKINFO)
        .attribute(IFLA_INFO_KIND, unterminated, sizeof unterminated)
        .endNest();
    auto parser = linkParser();
    // Feed still reports More: a payload that does not fit its type is not a structural error, and
    // the row is kept with those fields left as though absent.
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::More);
    const LinkInfo& link = parser.links.at(0);
    EXPECT_EQ(link.mtu, 0u);
    EXPECT_EQ(link.name, "");
    EXPECT_EQ(link.kind, "");
    EXPECT_FALSE(link.operState.has_value());
}

// Lengths that break the structure make the reply unreadable: nothing past them is trusted.
TEST(RtnetlinkParser, BrokenLengthsMakeTheDumpMalformed)
{
    const std::uint32_t mtu = 1500;
    struct Case {
        const char* name;
        NetlinkBuilder datagram;
    };
    // Each case is one datagram that must be Malformed and yield no row.
    std::vector<Case> cases;
    {
        NetlinkBuilder b = bareLink();
        // The attribute declares 200 bytes and so runs past the end of its message.
        b.attribute(IFLA_MTU, &mtu, sizeof mtu, 200);  // runs past the message
        cases.push_back({"attribute longer than its message", b});
    }
    {
        NetlinkBuilder b = bareLink();
        // A declared length of 2, less than the 4-byte rtattr header.
        b.attribute(IFLA_MTU, &mtu, sizeof mtu, 2);  // shorter than an attribute header
        cases.push_back({"attribute shorter than its header", b});
    }
    {
        NetlinkBuilder b = bareLink();
        b.text(IFLA_IFNAME, "eth0");
        const std::uint16_t stray = 0xFFFF;
        // Two stray bytes inside the declared message length are too few for another attribute
        // header, so the walk cannot end exactly at the message's end.
        b.raw(&stray, sizeof stray)
            .declareMessageLength(static_cast<std::uint32_t>(b.bytes().size()));
        cases.push_back({"bytes after the last attribute", b});
    }
    {
        NetlinkBuilder b = bareLink();
        // The kind declares 64 bytes, more than the nest that holds it.
        b.beginNest(IFLA_LINKINFO).attribute(IFLA_INFO_KIND, "veth", 5, 64).endNest();
        cases.push_back({"nested attribute longer than its nest", b});
    }
    {
        NetlinkBuilder b;
        b.message(RTM_NEWLINK, Seq, Port);
        const std::uint32_t half = 0;
        // Only 4 payload bytes follow the header, where ifinfomsg needs 16.
        b.raw(&half, sizeof half).declareMessageLength(NLMSG_HDRLEN + sizeof half);
        cases.push_back({"message shorter than its family header", b});
    }
    {
        NetlinkBuilder b;
        addLink(b, fields(1));
        // The message claims 64 more bytes than the datagram holds.
        b.declareMessageLength(static_cast<std::uint32_t>(b.bytes().size() + 64));
        cases.push_back({"message longer than the datagram", b});
    }
    {
        NetlinkBuilder b;
        addLink(b, fields(1));
        // A length of 8, half of the 16-byte nlmsghdr.
        b.declareMessageLength(8);
        cases.push_back({"message shorter than its own header", b});
    }
    // Lengths of 2 GiB and more, which a signed comparison would take for negative.
    for (const std::uint32_t length : {0x80000000u, 0xFFFFFFF0u}) {
        NetlinkBuilder own;
        addLink(own, fields(1));
        own.declareMessageLength(length);
        cases.push_back({"message of 2 GiB or more", own});
        NetlinkBuilder other;
        // A message of request Seq+1 with the huge length comes before a link of ours. Its
        // sequence would have it passed over, but its length still breaks the walk, so our link is
        // never reached.
        addLink(other, fields(1), Seq + 1);
        other.declareMessageLength(length);
        addLink(other, fields(2));
        cases.push_back({"message of another request of 2 GiB or more", other});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parser = linkParser();
        EXPECT_EQ(parser.feed(c.datagram.span()), DumpProgress::Malformed);
        // No row survives, neither from the broken message itself nor from any message after it.
        EXPECT_TRUE(parser.links.empty());
    }
}

TEST(RtnetlinkParser, ADatagramCutAnywhereIsMalformed)
{
    NetlinkBuilder b;
    addLink(b, fields(1, "a"));
    // firstMessage is the offset where the second message begins, the one cut that splits no
    // message.
    const std::size_t firstMessage = b.bytes().size();
    addLink(b, fields(2, "b", "veth"));
    const std::size_t whole = b.bytes().size();
    // Tries every length from 1 byte up to one byte short of both messages.
    for (std::size_t cut = 1; cut < whole; ++cut) {
        auto parser = linkParser();
        const auto progress = parser.feed(b.first(cut));
        // Only the cut between the two messages leaves whole messages behind.
        if (cut == firstMessage) {
            EXPECT_EQ(progress, DumpProgress::More);
            EXPECT_EQ(parser.links.size(), 1u);
        } else {
            EXPECT_EQ(progress, DumpProgress::Malformed) << "cut at " << cut;
        }
    }
}

TEST(RtnetlinkParser, ErrorRepliesEndTheDumpWithTheirCode)
{
    struct Case {
        const char* name;
        int code;
        DumpProgress progress;
        int error;
    };
    // The code may come negative, as the kernel sends it, or positive. Either way error() reports
    // it as a positive errno, and 0 is an acknowledgement that ends the dump as Done.
    const Case cases[] = {
        {"negative errno", -EPERM, DumpProgress::KernelError, EPERM},
        {"positive errno", EBUSY, DumpProgress::KernelError, EBUSY},
        {"acknowledgement", 0, DumpProgress::Done, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetlinkBuilder b;
        addLink(b, fields(1));
        nlmsgerr err{};
        err.error = c.code;
        // The fourth argument clears the message flags; the nlmsgerr header carries the case's
        // code.
        b.message(NLMSG_ERROR, Seq, Port, 0).header(err);
        auto parser = linkParser();
        EXPECT_EQ(parser.feed(b.span()), c.progress);
        EXPECT_EQ(parser.error(), c.error);
    }

    NetlinkBuilder cut;
    // An NLMSG_ERROR with no nlmsgerr after its header has no code to give, so the reply is
    // Malformed.
    cut.message(NLMSG_ERROR, Seq, Port, 0);
    auto parser = linkParser();
    EXPECT_EQ(parser.feed(cut.span()), DumpProgress::Malformed);
}

// A dump the kernel could not finish (a link message larger than any datagram) ends with
// NLMSG_DONE carrying a negative errno: the links before it are not the table.
TEST(RtnetlinkParser, ADumpEndedWithAnErrorCodeIsAKernelError)
{
    struct Case {
        const char* name;
        std::optional<int> code;  // none: a NLMSG_DONE without one
        bool interrupted;
        DumpProgress progress;
        int error;
    };
    // A nonzero code wins over the interrupt flag, as the ENOBUFS row shows. Interrupted comes
    // only with a zero code and NLM_F_DUMP_INTR, and an end with no code at all is Done.
    const Case cases[] = {
        {"message too large", -EMSGSIZE, false, DumpProgress::KernelError, EMSGSIZE},
        {"no memory, interrupted as well", -ENOBUFS, true, DumpProgress::KernelError, ENOBUFS},
        {"positive errno", EINVAL, false, DumpProgress::KernelError, EINVAL},
        {"zero", 0, false, DumpProgress::Done, 0},
        {"zero, interrupted", 0, true, DumpProgress::Interrupted, 0},
        {"no code at all", std::nullopt, false, DumpProgress::Done, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetlinkBuilder first;
        addLink(first, fields(1, "lo"));
        NetlinkBuilder end;
        // The interrupt flag is set on the end message itself.
        const std::uint16_t flags = NLM_F_MULTI | (c.interrupted ? NLM_F_DUMP_INTR : 0);
        end.message(NLMSG_DONE, Seq, Port, flags);
        if (c.code)
            end.raw(&*c.code, sizeof *c.code).declareMessageLength(NLMSG_LENGTH(sizeof(int)));
        auto parser = linkParser();
        ASSERT_EQ(parser.feed(first.span()), DumpProgress::More);
        EXPECT_EQ(parser.feed(end.span()), c.progress);
        EXPECT_EQ(parser.error(), c.error);
        // Nothing may follow the end, whatever it said.
        EXPECT_EQ(parser.feed(first.span()), DumpProgress::Malformed);
    }
}

TEST(RtnetlinkParser, AnInterruptedDumpIsReportedAtItsEnd)
{
    NetlinkBuilder first;
    addLink(first, fields(1));
    NetlinkBuilder second;
    addLink(second, fields(2))
        .declareMessageLength(static_cast<std::uint32_t>(second.bytes().size()));
    // The kernel marks the messages built after the table changed.
    auto flagged = second.bytes();
    // The flags are patched into a copy at nlmsg_flags' offset, so only the second link carries
    // the mark and the builder's own bytes stay as they were.
    const std::uint16_t flags = NLM_F_MULTI | NLM_F_DUMP_INTR;
    std::memcpy(flagged.data() + offsetof(nlmsghdr, nlmsg_flags), &flags, sizeof flags);
    NetlinkBuilder done;
    addDone(done);

    auto parser = linkParser();
    EXPECT_EQ(parser.feed(first.span()), DumpProgress::More);
    // The mark does not change progress while the dump runs.
    EXPECT_EQ(parser.feed(flagged), DumpProgress::More);
    // It is reported only at the end, though the end message itself carries no mark.
    EXPECT_EQ(parser.feed(done.span()), DumpProgress::Interrupted);
}

TEST(RtnetlinkParser, MessagesOfOtherRequestsArePassedOver)
{
    NetlinkBuilder b;
    // The first link has an older sequence and the second another port; neither becomes a row.
    addLink(b, fields(1, "stale"), Seq - 1, Port);
    addLink(b, fields(2, "foreign"), Seq, Port + 1);
    addLink(b, fields(3, "ours"));
    addDone(b, Seq + 1, Port);  // the end of another request does not end this one
    auto parser = linkParser();
    // Still More, because the only end seen so far belongs to request Seq+1.
    EXPECT_EQ(parser.feed(b.span()), DumpProgress::More);
    ASSERT_EQ(parser.links.size(), 1u);
    EXPECT_EQ(parser.links[0].name, "ours");

    NetlinkBuilder end;
    addDone(end);
    EXPECT_EQ(parser.feed(end.span()), DumpProgress::Done);
}

TEST(RtnetlinkParser, ReadsADatagramThatIsNotAligned)
{
    NetlinkBuilder b;
    addLink(b, fields(4, "odd"));
    // One spare byte in front. Vector storage comes from the allocator aligned for any fundamental
    // type, so a view starting one byte in is misaligned for nlmsghdr and the parser must read
    // without relying on alignment.
    std::vector<std::byte> shifted(b.bytes().size() + 1);
    std::memcpy(shifted.data() + 1, b.bytes().data(), b.bytes().size());
    auto parser = linkParser();
    EXPECT_EQ(parser.feed(std::span<const std::byte>(shifted).subspan(1)), DumpProgress::More);
    ASSERT_EQ(parser.links.size(), 1u);
    EXPECT_EQ(parser.links[0].name, "odd");
    // An empty datagram, at an odd address as well, holds nothing and ends nothing.
    EXPECT_EQ(parser.feed(std::span<const std::byte>(shifted).subspan(1, 0)), DumpProgress::More);
    EXPECT_EQ(parser.links.size(), 1u);
}

// Turns dotted text into the 32-bit value in network byte order, as s_addr stores it; the tests
// compare rows against this value directly.
std::uint32_t ipv4(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Appends the header of one address message. The IFA_F_PERMANENT set in the header's 8-bit flags
// is the value a row takes when no IFA_FLAGS attribute follows.
NetlinkBuilder& addAddress(NetlinkBuilder& b, std::uint8_t family, int index, std::uint8_t prefix)
{
    ifaddrmsg ifa{};
    ifa.ifa_family = family;
    ifa.ifa_index = static_cast<std::uint32_t>(index);
    ifa.ifa_prefixlen = prefix;
    ifa.ifa_flags = IFA_F_PERMANENT;
    return b.message(RTM_NEWADDR, Seq, Port).header(ifa);
}

TEST(RtnetlinkParser, ReadsIPv4AddressesOnly)
{
    NetlinkBuilder b;
    // When both IFA_ADDRESS and IFA_LOCAL are present, the row takes IFA_LOCAL, 10.0.0.5.
    addAddress(b, AF_INET, 2, 24)
        .value(IFA_ADDRESS, ipv4("10.0.0.9"))
        .value(IFA_LOCAL, ipv4("10.0.0.5"))
        .value(IFA_BROADCAST, ipv4("10.0.0.255"))
        .value(IFA_FLAGS, std::uint32_t{IFA_F_SECONDARY});
    // Without IFA_LOCAL the row takes IFA_ADDRESS.
    addAddress(b, AF_INET, 3, 16).value(IFA_ADDRESS, ipv4("192.168.1.20"));  // no IFA_LOCAL
    const std::uint8_t v6[16] = {0xfe, 0x80};
    // The next three messages yield no row: an IPv6 family, an AF_INET message whose address is 16
    // bytes, and one with no address.
    addAddress(b, AF_INET6, 2, 64).attribute(IFA_ADDRESS, v6, sizeof v6);
    addAddress(b, AF_INET, 4, 8).attribute(IFA_LOCAL, v6, sizeof v6);  // not an IPv4 address
    addAddress(b, AF_INET, 5, 8);  // no address at all
    addDone(b);

    DumpParser parser(RTM_NEWADDR, Seq, Port);
    ASSERT_EQ(parser.feed(b.span()), DumpProgress::Done);
    ASSERT_EQ(parser.addresses.size(), 2u);
    const AddrInfo& local = parser.addresses[0];
    EXPECT_EQ(local.index, 2u);
    EXPECT_EQ(local.address, ipv4("10.0.0.5"));
    EXPECT_EQ(local.prefixLength, 24);
    EXPECT_EQ(local.broadcast, ipv4("10.0.0.255"));
    // The IFA_FLAGS attribute replaces the flags from the header.
    EXPECT_EQ(local.flags, std::uint32_t{IFA_F_SECONDARY});
    const AddrInfo& fallback = parser.addresses[1];
    EXPECT_EQ(fallback.index, 3u);
    EXPECT_EQ(fallback.address, ipv4("192.168.1.20"));
    EXPECT_FALSE(fallback.broadcast.has_value());
    EXPECT_EQ(fallback.flags, std::uint32_t{IFA_F_PERMANENT});
}

// A statistics reply as the kernel sends it: the header, a padding attribute that aligns the
// counters to eight bytes, then the 64-bit link counters.
NetlinkBuilder& addStats(NetlinkBuilder& b, std::uint32_t index, const rtnl_link_stats64& stats,
                         std::uint32_t seq = Seq)
{
    if_stats_msg header{};
    header.ifindex = index;
    // The filter mask asks for the 64-bit link counters alone.
    header.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    // The padding attribute has an empty payload and a type the parser must pass over like any
    // other attribute it does not read.
    b.message(RTM_NEWSTATS, seq, Port).header(header).attribute(IFLA_STATS_UNSPEC, nullptr, 0);
    return b.value(IFLA_STATS_LINK_64, stats);
}

DumpParser statsParser()
{
    return DumpParser(RTM_NEWSTATS, Seq, Port);
}

TEST(RtnetlinkParser, ReadsAMultiPartStatisticsDump)
{
    NetlinkBuilder first;
    addStats(first, 1, stats64For(fields(1)));
    // A link message inside a statistics dump is passed over, so the dump yields three statistics
    // rows and no link.
    addLink(first, fields(2));  // not a statistics message: passed over
    LinkFields big = fields(7);
    big.rxBytes = 0xAB'0000'0001;
    big.txBytes = 5;
    rtnl_link_stats64 all = stats64For(big);
    all.rx_errors = 11;
    all.tx_errors = 12;
    all.tx_dropped = 13;
    addStats(first, 7, all);
    NetlinkBuilder second;
    addStats(second, 9, stats64For(fields(9)));
    addDone(second);

    auto parser = statsParser();
    EXPECT_EQ(parser.feed(first.span()), DumpProgress::More);
    EXPECT_EQ(parser.feed(second.span()), DumpProgress::Done);
    ASSERT_EQ(parser.stats.size(), 3u);
    EXPECT_TRUE(parser.links.empty());
    EXPECT_EQ(parser.stats[0].index, 1u);
    // counters is optional: it holds a value only when the message held readable counters, which
    // is the case for all three here.
    ASSERT_TRUE(parser.stats[0].counters && parser.stats[1].counters && parser.stats[2].counters);
    EXPECT_EQ(parser.stats[0].counters->rxBytes, 0x1'2345'6789u);
    EXPECT_EQ(parser.stats[2].index, 9u);
    const LinkCounters& c = *parser.stats[1].counters;
    EXPECT_EQ(parser.stats[1].index, 7u);
    EXPECT_EQ(c.rxBytes, 0xAB'0000'0001u);
    EXPECT_EQ(c.txBytes, 5u);
    EXPECT_EQ(c.rxPackets, 100u);
    EXPECT_EQ(c.txPackets, 50u);
    EXPECT_EQ(c.rxErrors, 11u);
    EXPECT_EQ(c.txErrors, 12u);
    EXPECT_EQ(c.rxDropped, 3u);
    EXPECT_EQ(c.txDropped, 13u);
    EXPECT_EQ(c.multicast, 7u);
    EXPECT_EQ(c.rxNoHandler, 9u);
}

TEST(RtnetlinkParser, StatisticsMessagesThatDoNotHoldTheirCounters)
{
    const rtnl_link_stats64 stats = stats64For(fields(3));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&stats);
    // multicast is the ninth 64-bit counter, at offset 64, so ThroughMulticast is 72 bytes.
    constexpr std::size_t ThroughMulticast =
        offsetof(rtnl_link_stats64, multicast) + sizeof stats.multicast;
    struct Case {
        const char* what;
        std::function<void(NetlinkBuilder&)> body;  // after the header
        DumpProgress progress;
        // Of the one entry, when there is one; none when it holds no reading of its counters.
        std::optional<std::uint64_t> rxBytes;
        std::uint64_t rxNoHandler;
    };
    // 64 bytes, which stop short of multicast, give no counters, while 72 bytes do; rx_nohandler
    // then reads 0 because it lies past the payload.
    const Case cases[] = {
        {"no counters", [](NetlinkBuilder&) {}, DumpProgress::More, std::nullopt, 0},
        {"counters cut before multicast",
         [&](NetlinkBuilder& b) { b.attribute(IFLA_STATS_LINK_64, bytes, ThroughMulticast - 8); },
         DumpProgress::More, std::nullopt, 0},
        {"an empty counters attribute",
         [&](NetlinkBuilder& b) { b.attribute(IFLA_STATS_LINK_64, bytes, 0); }, DumpProgress::More,
         std::nullopt, 0},
        {"counters up to multicast",
         [&](NetlinkBuilder& b) { b.attribute(IFLA_STATS_LINK_64, bytes, ThroughMulticast); },
         DumpProgress::More, stats.rx_bytes, 0},
        {"other statistics beside them",
         [&](NetlinkBuilder& b) {
             // An extended-statistics nest with an inner attribute of type 1 sits before the
             // counters and must not hide them.
             b.beginNest(IFLA_STATS_LINK_XSTATS).value(1, std::uint32_t{5}).endNest();
             b.value(IFLA_STATS_LINK_64, stats);
         },
         DumpProgress::More, stats.rx_bytes, stats.rx_nohandler},
        {"an attribute that runs past the message",
         [&](NetlinkBuilder& b) { b.attribute(IFLA_STATS_LINK_64, bytes, 16, 400); },
         DumpProgress::Malformed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetlinkBuilder b;
        if_stats_msg header{};
        header.ifindex = 3;
        b.message(RTM_NEWSTATS, Seq, Port).header(header);
        c.body(b);
        auto parser = statsParser();
        ASSERT_EQ(parser.feed(b.span()), c.progress);
        // A Malformed dump has no row to check.
        if (c.progress != DumpProgress::More)
            continue;
        ASSERT_EQ(parser.stats.size(), 1u);
        EXPECT_EQ(parser.stats[0].index, 3u);
        const auto& counters = parser.stats[0].counters;
        // The case's rxBytes decides whether the row must hold counters at all.
        ASSERT_EQ(counters.has_value(), c.rxBytes.has_value());
        if (!counters)
            continue;
        EXPECT_EQ(counters->rxBytes, *c.rxBytes);
        EXPECT_EQ(counters->rxNoHandler, c.rxNoHandler);
    }

    // A message too short for its header makes the dump unreadable.
    NetlinkBuilder shortHeader;
    // Only 4 bytes follow the header, where if_stats_msg needs 12.
    const std::uint32_t half = 3;
    shortHeader.message(RTM_NEWSTATS, Seq, Port).raw(&half, sizeof half);
    auto parser = statsParser();
    EXPECT_EQ(parser.feed(shortHeader.span()), DumpProgress::Malformed);
}

// One parser reads dump after dump: each restart forgets the records and the state of the last
// dump, and takes only the new request's messages.
TEST(RtnetlinkParser, ARestartedParserReadsTheNextDumpAlone)
{
    auto parser = statsParser();
    NetlinkBuilder interrupted;
    addStats(interrupted, 1, stats64For(fields(1)));
    // An end with a zero code and the interrupt flag, which makes the first dump Interrupted.
    interrupted.message(NLMSG_DONE, Seq, Port, NLM_F_MULTI | NLM_F_DUMP_INTR);
    const int zero = 0;
    interrupted.raw(&zero, sizeof zero).declareMessageLength(NLMSG_LENGTH(sizeof zero));
    ASSERT_EQ(parser.feed(interrupted.span()), DumpProgress::Interrupted);

    // The restart takes a new sequence and drops the rows and end state of the dump before it.
    parser.restart(Seq + 1, Port);
    NetlinkBuilder next;
    // Seq is now another request's number, so this row is passed over.
    addStats(next, 4, stats64For(fields(4)), Seq);  // a straggler of the last request
    addStats(next, 5, stats64For(fields(5)), Seq + 1);
    addDone(next, Seq + 1);
    ASSERT_EQ(parser.feed(next.span()), DumpProgress::Done);
    ASSERT_EQ(parser.stats.size(), 1u);
    EXPECT_EQ(parser.stats[0].index, 5u);

    parser.restart(Seq + 2, Port);
    NetlinkBuilder refused;
    refused.message(NLMSG_ERROR, Seq + 2, Port, 0);
    // A negative code, followed by a zeroed copy of the request header.
    const nlmsgerr error{-EOPNOTSUPP, {}};
    refused.raw(&error, sizeof error).declareMessageLength(NLMSG_LENGTH(sizeof error));
    EXPECT_EQ(parser.feed(refused.span()), DumpProgress::KernelError);
    EXPECT_EQ(parser.error(), EOPNOTSUPP);
    // The row from request Seq+1 is gone after the second restart.
    EXPECT_TRUE(parser.stats.empty());
}

// The reader receives datagram after datagram until one ends the reply, and only then parses.
TEST(ReplyEnd, TheEndOfTheRequestsReplyOrABrokenMessageEndsIt)
{
    // Builds an error reply of code -EPERM for the given sequence and port.
    const auto error = [](NetlinkBuilder& b, std::uint32_t seq, std::uint32_t port) {
        const nlmsgerr err{-EPERM, {}};
        b.message(NLMSG_ERROR, seq, port, 0).header(err);
    };
    struct Case {
        const char* what;
        std::function<void(NetlinkBuilder&)> build;
        bool ends;
    };
    // A reply ends at this request's end, error or overrun, or at any message whose length cannot
    // be walked. The end or error of another request does not end it, while messages of another
    // request before our end do not stop it.
    const Case cases[] = {
        {"links alone", [](NetlinkBuilder& b) { addLink(addLink(b, fields(1)), fields(2)); },
         false},
        {"links, then the end", [](NetlinkBuilder& b) { addDone(addLink(b, fields(1))); }, true},
        {"the end alone", [](NetlinkBuilder& b) { addDone(b); }, true},
        {"an error reply", [&](NetlinkBuilder& b) { error(b, Seq, Port); }, true},
        {"an overrun", [](NetlinkBuilder& b) { b.message(NLMSG_OVERRUN, Seq, Port); }, true},
        {"the end of another request", [](NetlinkBuilder& b) { addDone(b, Seq + 1); }, false},
        {"the end for another port", [](NetlinkBuilder& b) { addDone(b, Seq, Port + 1); }, false},
        {"another request's error", [&](NetlinkBuilder& b) { error(b, Seq - 1, Port); }, false},
        {"a message longer than the datagram",
         [](NetlinkBuilder& b) { addLink(b, fields(1)).declareMessageLength(4000); }, true},
        {"a message shorter than its header",
         [](NetlinkBuilder& b) { addLink(b, fields(1)).declareMessageLength(8); }, true},
        {"bytes left that hold no header",
         [](NetlinkBuilder& b) {
             const std::uint32_t tail[2] = {};
             addLink(b, fields(1)).raw(tail, sizeof tail);
         },
         true},
        {"the end after a message of another request",
         [](NetlinkBuilder& b) { addDone(addLink(b, fields(1), Seq + 7)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetlinkBuilder b;
        c.build(b);
        // endsReply looks at one whole datagram for request Seq on Port.
        EXPECT_EQ(endsReply(b.span(), Seq, Port), c.ends);
    }
}

// An announcement is read as its header and size alone.
TEST(Announcements, ASingleAddressMessageChangesTheAddressesAloneAnythingElseBoth)
{
    // An address message built with sequence and port 0, as an announcement would carry.
    const auto address = [](NetlinkBuilder& b, std::uint16_t type) {
        ifaddrmsg ifa{};
        ifa.ifa_family = AF_INET;
        const std::uint32_t local = 0x0100007F;
        b.message(type, 0, 0, 0).header(ifa).value(IFA_LOCAL, local);
    };
    const auto link = [](NetlinkBuilder& b, std::uint16_t type) {
        ifinfomsg ifi{};
        b.message(type, 0, 0, 0).header(ifi).text(IFLA_IFNAME, "va");
    };
    struct Case {
        const char* what;
        std::function<void(NetlinkBuilder&)> build;
        std::size_t headBytes;  // of the datagram, at most a header's: 0 for all
        bool links;
    };
    // Addresses are always reported as changed. Links are left out only when one whole address
    // message, added or deleted, makes up the datagram; two messages, a cut or a length that does
    // not match all report both.
    const Case cases[] = {
        {"an address added", [&](NetlinkBuilder& b) { address(b, RTM_NEWADDR); }, 0, false},
        {"an address deleted", [&](NetlinkBuilder& b) { address(b, RTM_DELADDR); }, 0, false},
        {"a link added", [&](NetlinkBuilder& b) { link(b, RTM_NEWLINK); }, 0, true},
        {"a link deleted", [&](NetlinkBuilder& b) { link(b, RTM_DELLINK); }, 0, true},
        {"two addresses in one datagram",
         [&](NetlinkBuilder& b) {
             address(b, RTM_NEWADDR);
             address(b, RTM_NEWADDR);
         },
         0, true},
        {"an address, then a link",
         [&](NetlinkBuilder& b) {
             address(b, RTM_NEWADDR);
             link(b, RTM_NEWLINK);
         },
         0, true},
        {"an address cut inside its header", [&](NetlinkBuilder& b) { address(b, RTM_NEWADDR); },
         10, true},
        {"an address claiming more than the datagram",
         [&](NetlinkBuilder& b) {
             address(b, RTM_NEWADDR);
             b.declareMessageLength(400);
         },
         0, true},
        {"an address claiming less than a header",
         [&](NetlinkBuilder& b) {
             address(b, RTM_NEWADDR);
             b.declareMessageLength(4);
         },
         0, true},
        {"an empty datagram", [](NetlinkBuilder&) {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetlinkBuilder b;
        c.build(b);
        const std::size_t size = b.bytes().size();
        // At most a header's 16 bytes are passed. E.g. the cut case has headBytes 10, so head is
        // 10 and the size given is 10 too; otherwise head is min(size, 16) and the size is that of
        // the whole datagram.
        const std::size_t head = std::min(c.headBytes ? c.headBytes : size, sizeof(nlmsghdr));
        const TableChanges changes = announcedChanges(b.first(head), c.headBytes ? head : size);
        EXPECT_EQ(changes.links, c.links);
        // No case may report the addresses as unchanged.
        EXPECT_TRUE(changes.addresses);
    }
}

}  // namespace
}  // namespace brisvale::platform
