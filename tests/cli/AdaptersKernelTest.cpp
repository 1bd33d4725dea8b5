// `brisvale --adapters` on the real kernel, in a network namespace the test makes and removes:
// what it prints against iproute2's and ethtool's view of the same interfaces, and a counter past
// 4 GiB shown whole.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NetNamespace.h"
#include "TrafficUnit.h"

namespace {

using brisvale::testing::NetNamespace;
using brisvale::testing::shellOutput;
using nlohmann::json;

// "aa:0d:19:a4:55:06" as iproute2 prints it, in the program's text: "AA-0D-19-A4-55-06".
std::string macText(std::string colons)
{
    // Each colon becomes a dash and every other character is uppercased: "aa:0d" gives "AA-0D".
    // The cast to unsigned char keeps std::toupper away from negative values, which it cannot
    // take.
    for (char& c : colons)
        c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return colons;
}

// Each test gets its own fresh namespace, so interfaces and counters from one test never reach
// another.
class AdaptersKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When namespaceObstacle gives a reason, such as missing privileges, the test is skipped
        // with that reason rather than failed.
        if (const std::string obstacle = brisvale::testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        ns = std::make_unique<NetNamespace>("adapters");
        ASSERT_TRUE(ns->created()) << "cannot create " << ns->name();
    }
    // Resetting the pointer destroys the NetNamespace before the next test's SetUp makes a new
    // one.
    void TearDown() override { ns.reset(); }

    std::string program(const std::string& arguments) const
    {
        // BRISVALE_PROGRAM is spliced in by string-literal concatenation. The program runs inside
        // the namespace, so it sees the same interfaces as ns->ipJson.
        return shellOutput("ip netns exec " + ns->name() + " " BRISVALE_PROGRAM " " + arguments);
    }

    // The interfaces as iproute2 sees them, by name.
    json links() const
    {
        // The links are keyed by ifname, so each adapter the program prints is matched by name
        // whatever order either side lists them in.
        json byName = json::object();
        for (const json& link : json::parse(ns->ipJson("-s link show")))
            byName[link.at("ifname").get<std::string>()] = link;
        return byName;
    }

    std::unique_ptr<NetNamespace> ns;
};

// Counts read by iproute2 before and after the program's lie within them.
void expectBetween(const json& before, const json& printed, const json& after, const char* key,
                   const char* direction)
{
    // iproute2 is read just before and just after the program, and byte counters do not go down.
    // So the program's count must lie between the two: low <= shown <= high.
    const auto low = before.at("stats64").at(direction).at("bytes").get<std::uint64_t>();
    const auto high = after.at("stats64").at(direction).at("bytes").get<std::uint64_t>();
    const auto shown = printed.at(key).get<std::uint64_t>();
    EXPECT_LE(low, shown) << key;
    EXPECT_LE(shown, high) << key;
}

TEST_F(AdaptersKernel, JsonShowsTheInterfacesAsIproute2AndEthtoolSeeThem)
{
    // Brings up loopback and a veth pair va/vb with addresses in one /24, so that ping from va can
    // reach vb.
    for (const char* command :
         {"link set lo up", "link add va type veth peer name vb", "link set va up",
          "link set vb up", "addr add 10.91.0.1/24 dev va", "addr add 10.91.0.2/24 dev vb"})
        ASSERT_TRUE(ns->ip(command)) << command;
    // Some traffic, if ping is at hand; the comparison holds without it.
    ns->exec("ping -c 2 -i 0.2 -W 1 -I va 10.91.0.2 >/dev/null 2>&1");

    const json before = links();
    const std::string output = program("--adapters --json");
    const json after = links();
    const json printed = json::parse(output);
    const json& adapters = printed.at("adapters");
    // The program must list as many interfaces as iproute2 saw before it ran; nothing is added in
    // between.
    ASSERT_EQ(adapters.size(), before.size()) << output;
    for (const json& adapter : adapters) {
        const std::string name = adapter.at("name");
        SCOPED_TRACE(name);
        ASSERT_TRUE(before.contains(name));
        const json& link = before.at(name);
        EXPECT_EQ(adapter.at("index").get<int>(), link.at("ifindex").get<int>());
        EXPECT_EQ(adapter.at("mac").get<std::string>(), macText(link.at("address")));
        expectBetween(link, adapter, after.at(name), "rx_bytes", "rx");
        expectBetween(link, adapter, after.at(name), "tx_bytes", "tx");
        // Every speed must be a non-negative integer here; in particular none may be null.
        EXPECT_TRUE(adapter.at("speed_bps").is_number_unsigned());
    }

    // ethtool's speed of the veth, in Mb/s, whole: 10,000,000,000 bit/s.
    const std::string ethtool = shellOutput("ip netns exec " + ns->name() + " ethtool va");
    std::smatch speed;
    ASSERT_TRUE(std::regex_search(ethtool, speed, std::regex("Speed: ([0-9]+)Mb/s"))) << ethtool;
    // ethtool prints Mb/s, so the figure is multiplied by 1,000,000. For a veth it prints 10000,
    // giving 10,000,000,000 bit/s.
    const std::uint64_t bits = std::stoull(speed[1]) * 1'000'000;
    EXPECT_EQ(bits, 10'000'000'000u);
    for (const json& adapter : adapters) {
        if (adapter.at("name") == "va") {
            EXPECT_EQ(adapter.at("speed_bps").get<std::uint64_t>(), bits);
        }
    }

    const std::string text = program("--adapters");
    std::istringstream lines(text);
    bool seen = false;
    for (std::string line; std::getline(lines, line);) {
        // The spaces around "va" keep the match off names that merely contain those letters.
        if (line.find(" va ") != std::string::npos) {
            seen = true;
            // FormatBitRate is the program's own formatter, so the test only checks that va's row
            // carries the same figure as the JSON speed.
            EXPECT_NE(line.find(FormatBitRate(bits)), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(seen) << text;
}

// Sends `total` bytes over a TCP connection on the namespace's loopback, in large writes.
bool sendOverLoopback(const NetNamespace& where, std::uint64_t total)
{
    int listener = -1;
    int client = -1;
    where.inside([&] {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        // The port is left 0, so bind picks a free one; getsockname writes it back into at for the
        // connect.
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            return;
        client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            close(client);
            client = -1;
        }
    });
    // accept is only tried once a connect has succeeded; otherwise server stays -1 and the
    // function returns false.
    const int server = client >= 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    if (listener >= 0)
        close(listener);
    if (server < 0) {
        if (client >= 0)
            close(client);
        return false;
    }
    std::uint64_t received = 0;
    // The reader runs alongside the writes. Without it, the writes would block for good once the
    // socket buffers filled.
    std::thread reader([&] {
        std::vector<char> buffer(1 << 20);
        for (ssize_t n; (n = read(server, buffer.data(), buffer.size())) > 0;)
            received += static_cast<std::uint64_t>(n);
    });
    const std::vector<char> block(1 << 20, 'x');
    std::uint64_t sent = 0;
    while (sent < total) {
        const ssize_t n =
            write(client, block.data(), std::min<std::uint64_t>(block.size(), total - sent));
        if (n <= 0)
            break;
        sent += static_cast<std::uint64_t>(n);
    }
    // Shutting down the write side gives the reader end-of-file, so its read returns 0 and join
    // can return.
    shutdown(client, SHUT_WR);
    reader.join();
    close(client);
    close(server);
    // Success means every byte arrived, not just that every write returned.
    return received == total;
}

TEST_F(AdaptersKernel, ACounterPastFourGiBIsShownWhole)
{
    ASSERT_TRUE(ns->ip("link set lo up"));
    // 6,000,000,000 is above 2^32 = 4,294,967,296. A 32-bit counter would wrap to 1,705,032,704
    // and fail the checks below.
    constexpr std::uint64_t Total = 6'000'000'000;
    ASSERT_TRUE(sendOverLoopback(*ns, Total));

    const json before = links();
    const json printed = json::parse(program("--adapters --json"));
    const json after = links();
    // Loopback is expected as the first adapter; the name check confirms it.
    const json& lo = printed.at("adapters").at(0);
    ASSERT_EQ(lo.at("name"), "lo");
    // On loopback each byte is counted both as sent and as received, so both counts reach Total.
    EXPECT_GE(lo.at("rx_bytes").get<std::uint64_t>(), Total);
    EXPECT_GE(lo.at("tx_bytes").get<std::uint64_t>(), Total);
    expectBetween(before.at("lo"), lo, after.at("lo"), "rx_bytes", "rx");
    expectBetween(before.at("lo"), lo, after.at("lo"), "tx_bytes", "tx");

    // Nothing else runs in the namespace: the text shows the same count as the window writes it.
    const auto bytes = after.at("lo").at("stats64").at("rx").at("bytes").get<std::uint64_t>();
    const std::string text = program("--adapters");
    // The received and sent columns are separated by two spaces. On loopback the two counts are
    // equal, so the same formatted figure appears twice side by side.
    EXPECT_NE(text.find(FormatBytes(bytes) + "  " + FormatBytes(bytes)), std::string::npos) << text;
}

}  // namespace
