// GetIfTable and GetIpAddrTable on the real kernel, in network namespaces that each test makes
// and removes, compared with what iproute2 reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "IPHLPAPI.h"
#include "IPHelper.h"
#include "NetNamespace.h"
#include "Rtnetlink.h"
#include "TrafficUnit.h"
#include "UntouchedBuffer.h"

namespace brisvale::platform {
namespace {

using nlohmann::json;
using testing::isUntouched;
using testing::nameOf;
using testing::NetNamespace;
using testing::ThreadInNamespace;
using testing::untouchedBuffer;

std::string rawDescription(const MIB_IFROW& row)
{
    return row.dwDescrLen == 0
               ? std::string{}
               : std::string(reinterpret_cast<const char*>(row.bDescr), row.dwDescrLen - 1);
}

// "aa:0d:19:a4:55:06" as iproute2 prints it, in the row's text.
std::string macText(const std::string& colons)
{
    std::string text = colons;
    std::replace(text.begin(), text.end(), ':', '-');
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return std::toupper(c); });
    return text;
}

std::uint32_t ipv4(const std::string& text)
{
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    return address.s_addr;
}

const MIB_IFROW* rowNamed(const TMIBIfArray& rows, const std::string& name)
{
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const MIB_IFROW& r) { return nameOf(r) == name; });
    return found == rows.end() ? nullptr : &*found;
}

class KernelTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        ns = std::make_unique<NetNamespace>("a");
        ASSERT_TRUE(ns->created()) << "cannot create " << ns->name();
    }

    void TearDown() override
    {
        peer.reset();
        ns.reset();
    }

    // Runs the commands in order, stopping the test at the first that fails.
    void ipAll(const NetNamespace& where, std::initializer_list<std::string> commands)
    {
        for (const auto& command : commands)
            ASSERT_TRUE(where.ip(command)) << "ip -n " << where.name() << " " << command;
    }

    TMIBIfArray interfaces(const NetNamespace& where)
    {
        TMIBIfArray rows;
        bool taken = false;
        EXPECT_TRUE(where.inside([&] { taken = GetIfTableArray(rows); }));
        EXPECT_TRUE(taken) << "no snapshot";
        return rows;
    }

    TMibIPAddrArray addresses(const NetNamespace& where)
    {
        TMibIPAddrArray rows;
        EXPECT_TRUE(where.inside([&] { GetIPAddrTableArray(rows); }));
        return rows;
    }

    std::unique_ptr<NetNamespace> ns;
    std::unique_ptr<NetNamespace> peer;
};

TEST_F(KernelTables, EveryInterfaceIsThereAsIproute2ReportsIt)
{
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb",
                "link add wa type veth peer name wb", "link set va up", "link set vb up",
                "link set wa up", "addr add 10.77.0.1/24 dev va"});

    const TMIBIfArray rows = interfaces(*ns);
    const json links = json::parse(ns->ipJson("link show"));
    ASSERT_EQ(rows.size(), links.size());
    for (const json& link : links) {
        const std::string name = link.at("ifname");
        SCOPED_TRACE(name);
        const MIB_IFROW* row = rowNamed(rows, name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->dwIndex, link.at("ifindex").get<DWORD>());
        EXPECT_EQ(row->dwMtu, link.at("mtu").get<DWORD>());
        EXPECT_EQ(MacAddrToStr(row->bPhysAddr, row->dwPhysAddrLen), macText(link.at("address")));
        const auto flags = link.at("flags").get<std::vector<std::string>>();
        const bool up = std::find(flags.begin(), flags.end(), "UP") != flags.end();
        EXPECT_EQ(row->dwAdminStatus, up ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN);
    }

    struct Expected {
        const char* name;
        DWORD type;
        const char* description;
        DWORD speed;
    };
    const Expected expected[] = {
        {"lo", IF_TYPE_SOFTWARE_LOOPBACK, "lo (loopback)", 0},
        {"va", IF_TYPE_ETHERNET_CSMACD, "va (veth)", 4'294'967'295},  // veth says 10000 Mb/s
        {"vb", IF_TYPE_ETHERNET_CSMACD, "vb (veth)", 4'294'967'295},
    };
    for (const Expected& e : expected) {
        const MIB_IFROW* row = rowNamed(rows, e.name);
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(row->dwType, e.type) << e.name;
        EXPECT_EQ(rawDescription(*row), e.description);
        EXPECT_EQ(row->dwSpeed, e.speed) << e.name;
        EXPECT_EQ(row->dwOperStatus, IF_OPER_STATUS_OPERATIONAL) << e.name;
    }
}

TEST_F(KernelTables, AddressesComeSortedAndOnlyForInterfacesThatHaveOne)
{
    // Added out of order; as stored values 10.1.3.5 (0x0503010A) is below 10.1.2.200 (0xC802010A).
    ipAll(*ns,
          {"link set lo up", "link add va type veth peer name vb",
           "link add wa type veth peer name wb", "link add xa type veth peer name xb",
           "addr add 192.168.9.1/24 dev wa", "addr add 10.1.3.5/24 dev va",
           "addr add 10.1.2.200/23 dev va", "link set va up", "link set xa up", "link set xb up"});

    const TMibIPAddrArray rows = addresses(*ns);
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back(IPAddrToStr(row.dwAddr));
    EXPECT_EQ(texts, (std::vector<std::string>{" 10.  1.  2.200", " 10.  1.  3.  5",
                                               "127.  0.  0.  1", "192.168.  9.  1"}));

    // The same addresses as iproute2's, with their interface and mask.
    std::set<std::tuple<DWORD, DWORD, DWORD>> ours;
    for (const auto& row : rows)
        ours.emplace(row.dwIndex, row.dwAddr, row.dwMask);
    std::set<std::tuple<DWORD, DWORD, DWORD>> theirs;
    std::set<DWORD> withoutAddress;
    for (const json& link : json::parse(ns->ipJson("addr show"))) {
        if (link.at("ifname") == "xa" || link.at("ifname") == "xb")
            withoutAddress.insert(link.at("ifindex").get<DWORD>());
        for (const json& info : link.at("addr_info")) {
            if (info.at("family") != "inet")
                continue;
            const int prefix = info.at("prefixlen");
            const std::uint32_t mask = prefix == 0 ? 0 : htonl(~std::uint32_t{0} << (32 - prefix));
            theirs.emplace(link.at("ifindex").get<DWORD>(), ipv4(info.at("local")), mask);
        }
    }
    EXPECT_EQ(ours, theirs);
    ASSERT_EQ(withoutAddress.size(), 2u);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [&](const auto& row) {
        return withoutAddress.contains(row.dwIndex);
    }));
}

struct Counters {
    std::uint64_t rxBytes = 0;
    std::uint64_t txBytes = 0;
    std::uint64_t txPackets = 0;
};

Counters iproute2Counters(const NetNamespace& where, const std::string& name)
{
    const json links = json::parse(where.ipJson("-s link show " + name));
    const json& stats = links.at(0).at("stats64");
    return {stats.at("rx").at("bytes"), stats.at("tx").at("bytes"), stats.at("tx").at("packets")};
}

// A UDP socket made inside the namespace; it stays there whichever thread uses it later.
int udpSocketIn(const NetNamespace& where, const char* address, std::uint16_t port)
{
    int fd = -1;
    where.inside([&] {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = ipv4(address);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            fd = -1;
        }
    });
    return fd;
}

TEST_F(KernelTables, TrafficAcrossAVethPairShowsInBothEndsCounters)
{
    peer = std::make_unique<NetNamespace>("b");
    ASSERT_TRUE(peer->created());
    // No traffic but the test's: IPv6 off (no router or neighbour messages), fixed neighbours
    // (no ARP).
    for (const auto* where : {ns.get(), peer.get()})
        ASSERT_TRUE(where->exec(
            "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1"));
    ipAll(*ns, {"link add va address 02:00:00:00:00:0a type veth peer name vb address "
                "02:00:00:00:00:0b netns " +
                    peer->name(),
                "addr add 10.200.0.1/24 dev va", "link set va up",
                "neigh replace 10.200.0.2 lladdr 02:00:00:00:00:0b dev va nud permanent"});
    ipAll(*peer, {"addr add 10.200.0.2/24 dev vb", "link set vb up",
                  "neigh replace 10.200.0.1 lladdr 02:00:00:00:00:0a dev vb nud permanent"});

    const int receiver = udpSocketIn(*peer, "10.200.0.2", 40000);
    const int sender = udpSocketIn(*ns, "10.200.0.1", 40001);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    const timeval wait{5, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    const auto before = interfaces(*ns);
    const auto beforePeer = interfaces(*peer);
    const MIB_IFROW* va0 = rowNamed(before, "va");
    const MIB_IFROW* vb0 = rowNamed(beforePeer, "vb");
    ASSERT_NE(va0, nullptr);
    ASSERT_NE(vb0, nullptr);

    constexpr int Datagrams = 40;
    constexpr std::size_t Payload = 1000;
    constexpr std::size_t FrameBytes = Payload + 8 + 20 + 14;  // UDP, IPv4 and Ethernet headers
    const std::vector<char> data(Payload, 'x');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(40000);
    to.sin_addr.s_addr = ipv4("10.200.0.2");
    for (int i = 0; i < Datagrams; ++i)
        ASSERT_EQ(sendto(sender, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to),
                  static_cast<ssize_t>(Payload));
    std::vector<char> got(Payload * 2);
    for (int i = 0; i < Datagrams; ++i)
        ASSERT_EQ(recv(receiver, got.data(), got.size(), 0), static_cast<ssize_t>(Payload)) << i;
    close(sender);
    close(receiver);

    const auto after = interfaces(*ns);
    const Counters vaKernel = iproute2Counters(*ns, "va");
    const auto afterPeer = interfaces(*peer);
    const Counters vbKernel = iproute2Counters(*peer, "vb");
    const MIB_IFROW* va1 = rowNamed(after, "va");
    const MIB_IFROW* vb1 = rowNamed(afterPeer, "vb");
    ASSERT_NE(va1, nullptr);
    ASSERT_NE(vb1, nullptr);

    const DWORD sent = va1->dwOutOctets - va0->dwOutOctets;  // modulo 2^32, as the record counts
    const DWORD received = vb1->dwInOctets - vb0->dwInOctets;
    EXPECT_EQ(sent, Datagrams * FrameBytes);
    EXPECT_EQ(received, Datagrams * FrameBytes);
    EXPECT_EQ(va1->dwOutUcastPkts - va0->dwOutUcastPkts, DWORD{Datagrams});
    EXPECT_EQ(va1->dwOutOctets, static_cast<DWORD>(vaKernel.txBytes));
    EXPECT_EQ(va1->dwInOctets, static_cast<DWORD>(vaKernel.rxBytes));
    EXPECT_EQ(va1->dwOutUcastPkts, static_cast<DWORD>(vaKernel.txPackets));
    EXPECT_EQ(vb1->dwInOctets, static_cast<DWORD>(vbKernel.rxBytes));
    EXPECT_EQ(vb1->dwOutOctets, static_cast<DWORD>(vbKernel.txBytes));
}

// A fill call with the size a size call gave before the table grew: the new size, and not a byte
// of the buffer written; that size then gets the whole table.
TEST_F(KernelTables, AFillCallSizedBeforeTheTableGrewGetsTheNewSize)
{
    struct Case {
        const char* table;
        std::vector<std::string> before;  // commands before the size call
        std::vector<std::string> growth;  // commands between the size and the fill call
        DWORD (*call)(std::byte* buffer, ULONG* size);
        std::size_t rowSize;
        DWORD rowsBefore;
        DWORD rowsAfter;
    };
    const auto interfaceTable = [](std::byte* buffer, ULONG* size) {
        return GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer), size, BOOL_FALSE);
    };
    const auto addressTable = [](std::byte* buffer, ULONG* size) {
        return GetIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(buffer), size, BOOL_TRUE_ALL_BITS);
    };
    const Case cases[] = {
        // lo, e0, e0p; then e1, e1p, e2, e2p
        {"interfaces",
         {"link add e0 type veth peer name e0p"},
         {"link add e1 type veth peer name e1p", "link add e2 type veth peer name e2p"},
         interfaceTable,
         sizeof(MIB_IFROW),
         3,
         7},
        {"addresses",
         {"link add d0 type veth peer name d1", "addr add 10.5.0.1/24 dev d0"},
         {"addr add 10.5.0.2/24 dev d0"},
         addressTable,
         sizeof(MIB_IPADDRROW),
         1,
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.table);
        ns.reset();
        ns = std::make_unique<NetNamespace>("a");
        ASSERT_TRUE(ns->created());
        for (const std::string& command : test.before)
            ASSERT_TRUE(ns->ip(command)) << command;
        DWORD sizeStatus = 0;
        DWORD fillStatus = 0;
        DWORD refillStatus = 0;
        ULONG sizedBefore = 0;
        ULONG sizeAfter = 0;
        DWORD entries = 0;
        bool untouched = false;
        ASSERT_TRUE(ns->inside([&] {
            sizeStatus = test.call(nullptr, &sizedBefore);
            for (const std::string& command : test.growth)
                ns->ip(command);
            std::vector<std::byte> buffer = untouchedBuffer(sizedBefore);
            sizeAfter = sizedBefore;
            fillStatus = test.call(buffer.data(), &sizeAfter);
            untouched = isUntouched(buffer);

            std::vector<std::byte> larger(sizeAfter);
            ULONG size = sizeAfter;
            refillStatus = test.call(larger.data(), &size);
            std::memcpy(&entries, larger.data(), sizeof entries);
        }));
        EXPECT_EQ(sizeStatus, ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(sizedBefore, sizeof(DWORD) + test.rowsBefore * test.rowSize);
        EXPECT_EQ(fillStatus, ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(sizeAfter, sizedBefore + (test.rowsAfter - test.rowsBefore) * test.rowSize);
        EXPECT_TRUE(untouched);
        EXPECT_EQ(refillStatus, NO_ERROR);
        EXPECT_EQ(entries, test.rowsAfter);
    }
}

// One snapshot costs one dump: the fill call right after a size call answers from the size
// call's dump; any other call reads the kernel afresh. Traffic changes no table, so the kept
// dump still serves; its counters show which dump answered.
TEST_F(KernelTables, AFillCallAnswersFromItsSizeCallsDumpAndOnlyOnce)
{
    ipAll(*ns, {"link set lo up"});
    auto loopbackIn = [](const std::vector<std::byte>& table) {
        MIB_IFROW row;
        std::memcpy(&row, table.data() + sizeof(DWORD), sizeof row);  // lo is the only row
        return row.dwInOctets;
    };
    DWORD before = 0;
    DWORD reused = 0;
    DWORD fresh = 0;
    DWORD statuses[3] = {};
    ASSERT_TRUE(ns->inside([&] {
        ULONG size = 0;
        GetIfTable(nullptr, &size, BOOL_FALSE);
        std::vector<std::byte> table(size);
        ULONG given = size;
        statuses[0] = GetIfTable(reinterpret_cast<PMIB_IFTABLE>(table.data()), &given, BOOL_FALSE);
        before = loopbackIn(table);

        GetIfTable(nullptr, &size, BOOL_FALSE);
        testing::sendOverLoopback(10, 100);
        statuses[1] = GetIfTable(reinterpret_cast<PMIB_IFTABLE>(table.data()), &given, BOOL_FALSE);
        reused = loopbackIn(table);
        statuses[2] = GetIfTable(reinterpret_cast<PMIB_IFTABLE>(table.data()), &given, BOOL_FALSE);
        fresh = loopbackIn(table);
    }));
    for (DWORD status : statuses)
        EXPECT_EQ(status, NO_ERROR);
    EXPECT_EQ(reused, before);
    EXPECT_GE(fresh - before, 10u * (100 + 8 + 20 + 14));
}

TEST_F(KernelTables, TheCoreRoutinesShowTheNamespacesInterfaces)
{
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb",
                "addr add 10.1.3.5/24 dev va", "addr add 10.1.2.200/24 dev va", "link set va up"});
    const json links = json::parse(ns->ipJson("link show"));
    std::map<std::string, DWORD> indexOf;
    std::map<std::string, std::string> macOf;
    for (const json& link : links) {
        indexOf[link.at("ifname")] = link.at("ifindex");
        macOf[link.at("ifname")] = macText(link.at("address"));
    }

    TMIBIfArray rows;
    std::map<std::string, std::string> lookedUp;
    std::unique_ptr<TTraffic> record;
    bool taken = false;
    ASSERT_TRUE(ns->inside([&] {
        taken = GetIfTableArray(rows);
        for (const auto& [name, index] : indexOf)
            lookedUp[name] = TTraffic::LookupIPAddress(index);
        if (const MIB_IFROW* va = rowNamed(rows, "va"))
            record = std::make_unique<TTraffic>(*va, nullptr);
    }));

    EXPECT_TRUE(taken);
    std::map<std::string, DWORD> shown;
    for (const auto& row : rows)
        shown[nameOf(row)] = row.dwIndex;
    EXPECT_EQ(shown, indexOf);
    EXPECT_EQ(lookedUp["va"], " 10.  1.  2.200");  // the lowest of its two
    EXPECT_EQ(lookedUp["lo"], "127.  0.  0.  1");
    EXPECT_EQ(lookedUp["vb"], NotFoundAddress);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IPAddress, " 10.  1.  2.200");
    EXPECT_EQ(record->MACAddress, macOf["va"]);
    EXPECT_EQ(record->Description, "va (veth)");
    EXPECT_EQ(record->Speed, 4'294'967'295u);
}

// A device deleted and another of a different kind made with its name and index, with no
// snapshot in between, is described and measured as the new device.
TEST_F(KernelTables, ANameAndIndexTakenOverByAnotherKindOfDeviceShowItsDetails)
{
    ipAll(*ns, {"tuntap add mode tun name t0", "link set t0 up"});
    TMIBIfArray before, after;
    bool replaced = false;
    std::string bridgeIndex;
    ASSERT_TRUE(ns->inside([&] {
        GetIfTableArray(before);
        const MIB_IFROW* tun = rowNamed(before, "t0");
        if (tun == nullptr)
            return;
        bridgeIndex = std::to_string(tun->dwIndex);
        replaced = ns->ip("link del t0") &&
                   ns->ip("link add name t0 index " + bridgeIndex + " type bridge");
        GetIfTableArray(after);
    }));
    ASSERT_TRUE(replaced);
    const MIB_IFROW* tun = rowNamed(before, "t0");
    const MIB_IFROW* bridge = rowNamed(after, "t0");
    ASSERT_NE(tun, nullptr);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->dwIndex, tun->dwIndex);
    EXPECT_EQ(rawDescription(*tun), "t0 (tun)");
    EXPECT_EQ(tun->dwSpeed, 4'294'967'295u);  // tun says 10000 Mb/s
    EXPECT_EQ(rawDescription(*bridge), "t0 (bridge)");
    EXPECT_EQ(bridge->dwSpeed, 0u);  // a bridge without ports knows no speed
    EXPECT_EQ(bridge->dwType, IF_TYPE_ETHERNET_CSMACD);
}

// The operational status a row should carry for what iproute2 reports of a link.
DWORD operStatusOf(const json& link)
{
    const auto flags = link.at("flags").get<std::vector<std::string>>();
    const auto has = [&](const char* flag) {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    };
    const std::string state = link.at("operstate");
    if (state == "UP")
        return IF_OPER_STATUS_OPERATIONAL;
    if (state == "DORMANT")
        return IF_OPER_STATUS_CONNECTING;
    if (state == "LOWERLAYERDOWN" || state == "TESTING")
        return IF_OPER_STATUS_UNREACHABLE;
    if (state == "DOWN")
        return has("UP") ? IF_OPER_STATUS_DISCONNECTED : IF_OPER_STATUS_NON_OPERATIONAL;
    if (!has("UP"))
        return IF_OPER_STATUS_NON_OPERATIONAL;
    return has("LOWER_UP") ? IF_OPER_STATUS_OPERATIONAL : IF_OPER_STATUS_DISCONNECTED;
}

// Every row against "ip -j -s link show", field by field; the kernel's counters must stand
// still meanwhile (no traffic but the test's).
void expectRowsAsIproute2(const TMIBIfArray& rows, const NetNamespace& where)
{
    const json links = json::parse(where.ipJson("-s link show"));
    EXPECT_EQ(rows.size(), links.size());
    std::set<DWORD> indexes;
    for (const auto& row : rows)
        EXPECT_TRUE(indexes.insert(row.dwIndex).second) << "index " << row.dwIndex << " twice";
    for (const json& link : links) {
        const std::string name = link.at("ifname");
        SCOPED_TRACE(name);
        const MIB_IFROW* row = rowNamed(rows, name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->dwIndex, link.at("ifindex").get<DWORD>());
        EXPECT_EQ(row->dwMtu, link.at("mtu").get<DWORD>());
        EXPECT_EQ(MacAddrToStr(row->bPhysAddr, row->dwPhysAddrLen), macText(link.at("address")));
        const auto flags = link.at("flags").get<std::vector<std::string>>();
        const bool up = std::find(flags.begin(), flags.end(), "UP") != flags.end();
        EXPECT_EQ(row->dwAdminStatus, up ? MIB_IF_ADMIN_STATUS_UP : MIB_IF_ADMIN_STATUS_DOWN);
        EXPECT_EQ(row->dwOperStatus, operStatusOf(link));
        EXPECT_EQ(rawDescription(*row).rfind(name + " (", 0), 0u) << rawDescription(*row);
        const json& rx = link.at("stats64").at("rx");
        const json& tx = link.at("stats64").at("tx");
        const auto low = [](const json& value) {
            return static_cast<DWORD>(value.get<std::uint64_t>());
        };
        EXPECT_EQ(row->dwInOctets, low(rx.at("bytes")));
        EXPECT_EQ(row->dwInUcastPkts, low(rx.at("packets")) - low(rx.at("multicast")));
        EXPECT_EQ(row->dwInNUcastPkts, low(rx.at("multicast")));
        EXPECT_EQ(row->dwInDiscards, low(rx.at("dropped")));
        EXPECT_EQ(row->dwInErrors, low(rx.at("errors")));
        EXPECT_EQ(row->dwOutOctets, low(tx.at("bytes")));
        EXPECT_EQ(row->dwOutUcastPkts, low(tx.at("packets")));
        EXPECT_EQ(row->dwOutDiscards, low(tx.at("dropped")));
        EXPECT_EQ(row->dwOutErrors, low(tx.at("errors")));
    }
}

// Snapshot after snapshot on one thread, which keeps the rows between them, with the links
// changed in between: each snapshot is what iproute2 reports at that moment, both in a new array
// and in one array kept from snapshot to snapshot, as a poll cycle keeps it, whose rows its owner
// may also have moved or dropped in between.
TEST_F(KernelTables, RowsFollowEveryChangeOfTheLinksBetweenSnapshots)
{
    ASSERT_TRUE(ns->exec(
        "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1"));
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb",
                "link add wa type veth peer name wb", "link add xa type veth peer name xb",
                "link set va up", "link set vb up"});
    const auto loopbackTraffic = [] {
        testing::sendOverLoopback(7, 300);
        return true;
    };
    // The kernel takes a carrier change into the operational state in its own time, up to a
    // second later, and announces it then; a snapshot and iproute2 compare once every link's
    // state agrees with its carrier.
    const auto operStateSettled = [&] {
        const auto settled = [&] {
            for (const json& link : json::parse(ns->ipJson("link show"))) {
                const auto flags = link.at("flags").get<std::vector<std::string>>();
                const auto has = [&](const char* flag) {
                    return std::find(flags.begin(), flags.end(), flag) != flags.end();
                };
                const std::string state = link.at("operstate");
                const bool carried = state == "UP" || state == "UNKNOWN";
                if (has("UP") && has("LOWER_UP") != carried)
                    return false;
            }
            return true;
        };
        for (int tries = 0; tries < 50; ++tries) {
            if (settled())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    struct Step {
        const char* what;
        std::function<bool()> change;
    };
    TMIBIfArray kept;
    const Step steps[] = {
        {"first snapshot", operStateSettled},
        {"traffic only", loopbackTraffic},
        {"nothing at all", [] { return true; }},
        {"rows moved by their owner",
         [&] {
             std::reverse(kept.begin(), kept.end());
             return loopbackTraffic();
         }},
        {"rows dropped by their owner",
         [&] {
             kept.erase(kept.begin());
             kept.resize(kept.size() / 2);
             return loopbackTraffic();
         }},
        {"a rename", [&] { return ns->ip("link set wb name renamed"); }},
        {"up and down",
         [&] {
             return ns->ip("link set wa up") && ns->ip("link set va down") && operStateSettled();
         }},
        {"carrier back", [&] { return ns->ip("link set renamed up") && operStateSettled(); }},
        {"MTU", [&] { return ns->ip("link set wa mtu 1400") && ns->ip("link set lo mtu 9000"); }},
        {"hardware address", [&] { return ns->ip("link set xa address 02:00:00:00:12:34"); }},
        {"added",
         [&] { return ns->ip("link add ya type veth peer name yb") && loopbackTraffic(); }},
        {"deleted", [&] { return ns->ip("link del xa"); }},
        {"deleted and added",
         [&] {
             return ns->ip("link del ya") && ns->ip("link add za type veth peer name zb") &&
                    ns->ip("link set za up") && operStateSettled();
         }},
        {"traffic after it all", loopbackTraffic},
    };
    ASSERT_TRUE(ns->inside([&] {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_TRUE(step.change());
            // The new array on a thread of its own, which does not write into the kept one's
            // thread's state, and is in this thread's namespace.
            TMIBIfArray fresh;
            std::thread([&] { EXPECT_TRUE(GetIfTableArray(fresh)); }).join();
            expectRowsAsIproute2(fresh, *ns);
            ASSERT_TRUE(GetIfTableArray(kept));
            expectRowsAsIproute2(kept, *ns);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }));
    const TMIBIfArray last = interfaces(*ns);
    const MIB_IFROW* renamed = rowNamed(last, "renamed");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(rawDescription(*renamed), "renamed (veth)");
}

// A buffer freed and allocated again between two snapshots may come back with the allocator's
// bookkeeping or another owner's bytes in it, wherever they fell: GetIfTable writes every row
// whole again, whatever the buffer held and however often it was handed before.
TEST_F(KernelTables, ABufferHandedAgainGetsWholeRows)
{
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb"});
    ASSERT_TRUE(ns->inside([&] {
        ULONG size = 0;
        ASSERT_EQ(GetIfTable(nullptr, &size, BOOL_FALSE), ERROR_INSUFFICIENT_BUFFER);
        std::vector<std::byte> buffer(size);
        const auto table = reinterpret_cast<PMIB_IFTABLE>(buffer.data());
        ULONG given = size;
        ASSERT_EQ(GetIfTable(table, &given, BOOL_FALSE), NO_ERROR);
        const std::vector<std::byte> first = buffer;
        ASSERT_GE(table->dwNumEntries, 3u);
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            MIB_IFROW& row = table->table[i];
            std::memset(row.wszName, 0xAB, 24);
            std::memset(row.bDescr + 2, 0xAB, 16);
        }
        ASSERT_EQ(GetIfTable(table, &given, BOOL_FALSE), NO_ERROR);
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            MIB_IFROW row;
            std::memcpy(&row, first.data() + sizeof(DWORD) + i * sizeof row, sizeof row);
            SCOPED_TRACE(rawDescription(row));
            EXPECT_EQ(0, std::memcmp(table->table[i].wszName, row.wszName, sizeof row.wszName));
            EXPECT_EQ(rawDescription(table->table[i]), rawDescription(row));
        }
    }));
}

// One thread that moves from namespace to namespace and back gets each namespace's tables, never
// what it kept from another: A, then B, then A again after A changed while the thread was away.
TEST_F(KernelTables, AThreadThatMovesBetweenNamespacesReadsEachOnesTables)
{
    peer = std::make_unique<NetNamespace>("b");
    ASSERT_TRUE(peer->created());
    ipAll(*ns,
          {"link set lo up", "link add va type veth peer name vb", "addr add 10.8.0.1/24 dev va"});
    ipAll(*peer, {"link add xa type veth peer name xb", "link add ya type veth peer name yb",
                  "addr add 10.9.0.1/24 dev ya", "addr add 10.9.1.1/24 dev yb"});
    struct Reading {
        std::set<std::string> names;
        std::set<DWORD> addresses;
    };
    const auto read = [] {
        Reading r;
        TMIBIfArray rows;
        if (GetIfTableArray(rows))
            for (const MIB_IFROW& row : rows)
                r.names.insert(nameOf(row));
        TMibIPAddrArray addresses;
        GetIPAddrTableArray(addresses);
        for (const MIB_IPADDRROW& row : addresses)
            r.addresses.insert(row.dwAddr);
        return r;
    };
    const auto expected = [](const NetNamespace& where) {
        Reading r;
        for (const json& link : json::parse(where.ipJson("addr show"))) {
            r.names.insert(link.at("ifname").get<std::string>());
            for (const json& info : link.at("addr_info"))
                if (info.at("family") == "inet")
                    r.addresses.insert(ipv4(info.at("local")));
        }
        return r;
    };
    Reading inA, inB, backInA;
    bool moved = false;
    std::thread([&] {
        ThreadInNamespace a(ns->name());
        if (!a.entered())
            return;
        for (int i = 0; i < 2; ++i)  // the second reads the counters alone
            inA = read();
        {
            ThreadInNamespace b(peer->name());
            if (!b.entered())
                return;
            inB = read();
            // A changes while the thread is away: nothing of it is announced to the thread.
            if (!ns->ip("link add wa type veth peer name wb") ||
                !ns->ip("addr add 10.8.1.1/24 dev wa"))
                return;
        }
        backInA = read();
        moved = true;
    }).join();
    ASSERT_TRUE(moved);
    for (const auto& [what, got, where] :
         {std::tuple{"A", &inA, ns.get()}, std::tuple{"B", &inB, peer.get()},
          std::tuple{"A again", &backInA, ns.get()}}) {
        SCOPED_TRACE(what);
        if (got == &inA) {
            // Before A's change: all but wa, wb and wa's address.
            Reading before = expected(*where);
            before.names.erase("wa");
            before.names.erase("wb");
            before.addresses.erase(ipv4("10.8.1.1"));
            EXPECT_EQ(got->names, before.names);
            EXPECT_EQ(got->addresses, before.addresses);
            continue;
        }
        const Reading want = expected(*where);
        EXPECT_EQ(got->names, want.names);
        EXPECT_EQ(got->addresses, want.addresses);
    }
    EXPECT_TRUE(backInA.names.contains("wa"));
}

// Links asked for one by one, the way out when link changes come too fast for a whole dump,
// are the links a dump gives, less those deleted since the interfaces were listed.
TEST_F(KernelTables, LinksAskedOneByOneAreTheLinksADumpGives)
{
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb",
                "link add wa type veth peer name wb", "link set va up", "link set wa mtu 1400"});
    ASSERT_TRUE(ns->inside([&] {
        DumpChannel channel;
        DumpParser dumped = parserFor(DumpRequest::Links);
        DumpParser listed = parserFor(DumpRequest::LinkCounters);
        DumpParser asked = parserFor(DumpRequest::Links);
        ASSERT_TRUE(channel.dump(DumpRequest::Links, dumped));
        ASSERT_TRUE(channel.dump(DumpRequest::LinkCounters, listed));
        ASSERT_EQ(listed.stats.size(), dumped.links.size());
        ASSERT_TRUE(ns->ip("link del va"));  // vb goes with it
        ASSERT_TRUE(channel.linksOneByOne(listed.stats, asked));

        std::vector<const LinkInfo*> expected;
        for (const LinkInfo& link : dumped.links)
            if (link.name != "va" && link.name != "vb")
                expected.push_back(&link);
        ASSERT_EQ(asked.links.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const LinkInfo& a = asked.links[i];
            const LinkInfo& d = *expected[i];
            SCOPED_TRACE(d.name);
            EXPECT_EQ(a.index, d.index);
            EXPECT_EQ(a.name, d.name);
            EXPECT_EQ(a.kind, d.kind);
            EXPECT_EQ(a.type, d.type);
            EXPECT_EQ(a.flags, d.flags);
            EXPECT_EQ(a.mtu, d.mtu);
            EXPECT_EQ(a.operState, d.operState);
            EXPECT_EQ(a.addressLength, d.addressLength);
            EXPECT_EQ(a.address, d.address);
        }
    }));
}

// The contract of the two calls, on whatever namespace the test process runs in: needs no root.
TEST(PlatformCalls, AnswerWithThePlatformsStatusCodes)
{
    EXPECT_EQ(GetIfTable(nullptr, nullptr, BOOL_FALSE), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetIpAddrTable(nullptr, nullptr, BOOL_FALSE), ERROR_INVALID_PARAMETER);
    MIB_IFTABLE table{};
    EXPECT_EQ(GetIfTable(&table, nullptr, BOOL_FALSE), ERROR_INVALID_PARAMETER);

    // No buffer: the size needed, whatever size was passed.
    ULONG needed = 0xFFFF'FFFF;
    ASSERT_EQ(GetIfTable(nullptr, &needed, BOOL_FALSE), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(needed, sizeof(DWORD) + sizeof(MIB_IFROW));  // there is a loopback at least
    EXPECT_EQ((needed - sizeof(DWORD)) % sizeof(MIB_IFROW), 0u);

    // One byte short: the size again, and not a byte of the buffer written.
    std::vector<std::byte> small = untouchedBuffer(needed - 1);
    ULONG size = needed - 1;
    EXPECT_EQ(GetIfTable(reinterpret_cast<PMIB_IFTABLE>(small.data()), &size, BOOL_FALSE),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, needed);
    EXPECT_TRUE(isUntouched(small));

    // Enough: the table, sorted by index when asked, and nothing written past it. The buffer
    // starts at an odd address: rows are copied, not assigned.
    std::vector<std::byte> storage = untouchedBuffer(needed + 65);
    std::byte* buffer = storage.data() + 1;
    size = needed;
    ASSERT_EQ(GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer), &size, BOOL_TRUE_ALL_BITS),
              NO_ERROR);
    EXPECT_EQ(size, needed);
    DWORD entries = 0;
    std::memcpy(&entries, buffer, sizeof entries);
    EXPECT_EQ(sizeof(DWORD) + entries * sizeof(MIB_IFROW), needed);
    EXPECT_TRUE(isUntouched({buffer + needed, storage.data() + storage.size()}));
    std::vector<MIB_IFROW> rows(entries);
    std::memcpy(rows.data(), buffer + sizeof(DWORD), entries * sizeof(MIB_IFROW));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.dwIndex < b.dwIndex; }));

    ULONG addressSize = 0;
    ASSERT_EQ(GetIpAddrTable(nullptr, &addressSize, BOOL_TRUE_ALL_BITS), ERROR_INSUFFICIENT_BUFFER);
    std::vector<std::byte> addressBuffer(addressSize);
    ASSERT_EQ(GetIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(addressBuffer.data()), &addressSize,
                             BOOL_TRUE_ALL_BITS),
              NO_ERROR);
}

// Runs f in a child process; true when the child exits with 0.
template <typename F>
bool inChild(F f)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(f() ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#if defined(__x86_64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t NativeArch = 0;
#endif

// From here on, this process may open no netlink socket: socket(AF_NETLINK, ...) fails with
// EPERM, everything else goes on as before. Needs no privilege.
bool forbidNetlink()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NativeArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// From here on, the system call fails with EPERM in this process when each of the given
// arguments has the given value (its low 32 bits); everything else goes on as before.
bool forbidCall(long call, std::initializer_list<std::pair<int, std::uint32_t>> arguments)
{
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NativeArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each test that fails jumps to the last instruction, which allows the call.
    const auto remaining = [&] { return 2 * arguments.size() + 1 - (filter.size() - 4); };
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0,
                              static_cast<std::uint8_t>(remaining())));
    for (const auto& [index, value] : arguments) {
        // The low half of a 64-bit argument: this filter is for little-endian processors.
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                  static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                                             8 * static_cast<std::size_t>(index))));
        filter.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, static_cast<std::uint8_t>(remaining())));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Sends a few datagrams to the discard port over the loopback: 2,100 bytes of payload.
void loopbackTraffic()
{
    testing::sendOverLoopback(7, 300);
}

// A statistics dump that fails (here each one: its request cannot be sent) leaves the snapshot to
// the link dump, which carries the counters too: every snapshot is answered, its counters fresh.
TEST_F(KernelTables, AFailedStatisticsDumpFallsBackToTheLinkDump)
{
    if (NativeArch == 0)
        GTEST_SKIP() << "no system call filter for this processor";
    ipAll(*ns, {"link set lo up"});
    const bool answered = inChild([&] {
        const auto statsRequest = static_cast<std::uint32_t>(NLMSG_LENGTH(sizeof(if_stats_msg)));
        if (!forbidCall(SYS_sendto, {{2, statsRequest}}))
            return false;
        bool right = false;
        const bool entered = ns->inside([&] {
            right = true;
            DWORD lastIn = 0;
            for (int snapshot = 0; snapshot < 3; ++snapshot) {
                TMIBIfArray rows;
                const bool taken = GetIfTableArray(rows);  // the links first, the counters after
                right = right && taken && rows.size() == 1 &&
                        (snapshot == 0 || rows[0].dwInOctets - lastIn >= 2100);
                if (!rows.empty())
                    lastIn = rows[0].dwInOctets;
                loopbackTraffic();
            }
        });
        return entered && right;
    });
    EXPECT_TRUE(answered) << "a snapshot was not answered, or its counters were stale";
}

// Without a change watch (no descriptor was left when the thread first asked, or a sandbox
// refuses multicast groups) nothing is announced, which is not that everything changed: each
// snapshot reads the links once, and still sees every change.
TEST_F(KernelTables, WithoutAChangeWatchEachSnapshotReadsTheLinksOnce)
{
    if (NativeArch == 0)
        GTEST_SKIP() << "no system call filter for this processor";
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb"});
    struct Case {
        const char* what;
        bool noDescriptors;
    };
    const Case cases[] = {{"no descriptor left", true}, {"multicast groups refused", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr int Snapshots = 6;
        const bool oncePerSnapshot = inChild([&] {
            if (!c.noDescriptors &&
                !forbidCall(SYS_setsockopt, {{1, SOL_NETLINK}, {2, NETLINK_ADD_MEMBERSHIP}}))
                return false;
            // One snapshot in a thread of its own first: the sanitizers' check of a virtual
            // call looks at memory through a pipe the first time it meets a type, and with no
            // descriptor left that look fails as if the object were not there.
            ns->inside([] {
                TMIBIfArray rows;
                GetIfTableArray(rows);
            });
            bool right = false;
            const bool entered = ns->inside([&] {
                if (c.noDescriptors) {
                    // Every descriptor taken but one, which the thread's first call uses up
                    // before it opens the watch; that call fails.
                    const rlimit limit{128, 128};
                    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                        return;
                    std::vector<int> taken;
                    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                        taken.push_back(fd);
                    if (taken.empty())
                        return;
                    close(taken.back());
                    taken.pop_back();
                    ULONG size = 0;
                    const DWORD status = GetIpAddrTable(nullptr, &size, BOOL_FALSE);
                    for (const int fd : taken)
                        close(fd);
                    if (status != ERROR_GEN_FAILURE)
                        return;
                }
                right = true;
                const DumpCounts before = dumpCounts();
                for (int snapshot = 0; snapshot < Snapshots; ++snapshot) {
                    TMIBIfArray rows;
                    right = right && GetIfTableArray(rows);
                    // A link added between two snapshots is in the second.
                    const bool added = snapshot >= Snapshots / 2;
                    right = right && rows.size() == (added ? 5u : 3u);
                    if (snapshot + 1 == Snapshots / 2)
                        right = right && ns->ip("link add wa type veth peer name wb");
                }
                right = right && dumpCounts().attempts - before.attempts <= Snapshots;
            });
            return entered && right;
        });
        EXPECT_TRUE(oncePerSnapshot)
            << "a snapshot failed, missed a change, or dumped more than once";
        ns->ip("link del wa");
    }
}

// A kernel table that cannot be read is a general failure, with nothing written.
TEST(PlatformCalls, ATableThatCannotBeReadIsAFailureThatWritesNothing)
{
    if (NativeArch == 0)
        GTEST_SKIP() << "no system call filter for this processor";
    EXPECT_TRUE(inChild([] {
        if (!forbidNetlink())
            return false;
        ULONG ifSize = 12345;
        ULONG addrSize = 12345;
        const DWORD ifStatus = GetIfTable(nullptr, &ifSize, BOOL_FALSE);
        const DWORD addrStatus = GetIpAddrTable(nullptr, &addrSize, BOOL_TRUE_ALL_BITS);
        std::vector<std::byte> buffer = untouchedBuffer(1 << 16);
        ULONG bufferSize = static_cast<ULONG>(buffer.size());
        const DWORD fillStatus =
            GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &bufferSize, BOOL_FALSE);
        const bool untouched = isUntouched(buffer);
        return ifStatus == ERROR_GEN_FAILURE && addrStatus == ERROR_GEN_FAILURE &&
               fillStatus == ERROR_GEN_FAILURE && ifSize == 12345 && addrSize == 12345 &&
               bufferSize == buffer.size() && untouched;
    }));
}

// No privilege is needed to read either table.
TEST(PlatformCalls, AnOrdinaryUserReadsBothTables)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "already an ordinary user: the other tests show it";
    EXPECT_TRUE(inChild([] {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || geteuid() == 0)
            return false;
        TMIBIfArray interfaces;
        const bool taken = GetIfTableArray(interfaces);
        TMibIPAddrArray addresses;
        GetIPAddrTableArray(addresses);
        return taken && !addresses.empty();
    }));
}

// The address table's dump answers the calls that follow it for a short while, since every
// change of it is announced; so a change shows in the very next snapshot, however soon.
TEST_F(KernelTables, AnAddressChangeShowsInTheNextSnapshotHoweverSoon)
{
    ipAll(*ns, {"link add d0 type veth peer name d1", "addr add 10.6.0.1/24 dev d0"});
    auto has = [](const TMibIPAddrArray& rows, const char* address) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const MIB_IPADDRROW& row) { return row.dwAddr == ipv4(address); });
    };
    TMibIPAddrArray first, added, removed, linkGone;
    bool changed = false;
    ASSERT_TRUE(ns->inside([&] {
        GetIPAddrTableArray(first);
        changed = ns->ip("addr add 10.6.1.2/24 dev d0");
        GetIPAddrTableArray(added);
        changed = changed && ns->ip("addr del 10.6.0.1/24 dev d0");
        GetIPAddrTableArray(removed);
        changed = changed && ns->ip("link del d0");
        GetIPAddrTableArray(linkGone);
    }));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(has(first, "10.6.0.1") && !has(first, "10.6.1.2"));
    EXPECT_TRUE(has(added, "10.6.0.1") && has(added, "10.6.1.2"));
    EXPECT_TRUE(!has(removed, "10.6.0.1") && has(removed, "10.6.1.2"));
    EXPECT_FALSE(has(linkGone, "10.6.1.2"));
}

// Both tables' calls take in the watch's announcements; one that a call for the addresses took
// in still reaches the interface table.
TEST_F(KernelTables, ALinkChangeHeardByAnAddressCallShowsInTheNextInterfaceSnapshot)
{
    ipAll(*ns, {"link set lo up", "link add va type veth peer name vb"});
    TMIBIfArray before, after;
    bool renamed = false;
    ASSERT_TRUE(ns->inside([&] {
        GetIfTableArray(before);
        GetIfTableArray(before);  // the links are kept: this one reads the counters alone
        renamed = ns->ip("link set vb name renamed");
        TMibIPAddrArray addresses;
        GetIPAddrTableArray(addresses);
        GetIfTableArray(after);
    }));
    ASSERT_TRUE(renamed);
    EXPECT_NE(rowNamed(before, "vb"), nullptr);
    EXPECT_EQ(rowNamed(after, "vb"), nullptr);
    EXPECT_NE(rowNamed(after, "renamed"), nullptr);
}

// A burst of address snapshots, one per interface a poll cycle finds new, costs one dump: the
// next ones answer from it, the same rows, while every interface snapshot, whose counters must be
// fresh, reads the kernel.
TEST_F(KernelTables, AddressSnapshotsRightAfterOneAnswerFromItsDump)
{
    ipAll(*ns,
          {"link set lo up", "link add d0 type veth peer name d1", "addr add 10.7.0.1/24 dev d0"});
    TMibIPAddrArray first;
    bool same = true;
    DumpCounts afterFirst, afterBurst, afterInterfaces;
    ASSERT_TRUE(ns->inside([&] {
        GetIPAddrTableArray(first);
        afterFirst = dumpCounts();
        for (int i = 0; i < 100; ++i) {
            TMibIPAddrArray again;
            GetIPAddrTableArray(again);
            same =
                same && again.size() == first.size() &&
                std::memcmp(again.data(), first.data(), first.size() * sizeof(MIB_IPADDRROW)) == 0;
        }
        afterBurst = dumpCounts();
        for (int i = 0; i < 3; ++i) {
            TMIBIfArray interfaces;
            EXPECT_TRUE(GetIfTableArray(interfaces));
        }
        afterInterfaces = dumpCounts();
    }));
    EXPECT_EQ(first.size(), 2u);
    EXPECT_TRUE(same);
    EXPECT_EQ(afterBurst.attempts, afterFirst.attempts);
    EXPECT_GE(afterInterfaces.attempts, afterBurst.attempts + 3);
}

}  // namespace
}  // namespace brisvale::platform
