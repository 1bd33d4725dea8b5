// The traffic history on the real kernel: known UDP traffic across a veth pair, counted by the
// window's poll cycle inside a network namespace, is in the adapter's row of the day once the
// window has closed normally, or once the program was asked to end from outside.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QProcess>

#include "MainFormUnit.h"
#include "NetNamespace.h"
#include "TrafficHistory.h"

namespace {

using brisvale::testing::NetNamespace;
using brisvale::testing::ThreadInNamespace;

constexpr const char* AppAddress = "198.51.100.1";
constexpr const char* PeerAddress = "198.51.100.2";
constexpr std::uint16_t Port = 5000;
// What the veth counts of a datagram beyond its payload: Ethernet, IPv4 and UDP headers.
constexpr std::uint64_t Headers = 14 + 20 + 8;
// Room for the neighbour discovery (ARP) that the first datagrams cause.
constexpr std::uint64_t Slack = 1024;

sockaddr_in endpoint(const char* address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port);
    inet_pton(AF_INET, address, &to.sin_addr);
    return to;
}

// A UDP socket of the calling thread's namespace bound to the address; -1 when it cannot be.
int boundSocket(const char* address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in at = endpoint(address);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends count datagrams of size bytes; the number sent.
int sendDatagrams(int fd, const char* to, int count, std::size_t size)
{
    const sockaddr_in target = endpoint(to);
    const std::string payload(size, 'h');
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        if (sendto(fd, payload.data(), payload.size(), 0,
                   reinterpret_cast<const sockaddr*>(&target),
                   sizeof target) == static_cast<ssize_t>(size))
            ++sent;
        // Room for the receiver, and for the first datagram's neighbour discovery.
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 200 : 1));
    }
    return sent;
}

struct Row {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

Row adapterTotal(const std::filesystem::path& file, const std::string& name)
{
    Row row;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(
            db,
            "SELECT sum(rx_bytes), sum(tx_bytes) FROM days JOIN adapters ON id = adapter_id "
            "WHERE name = ?1",
            -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW)
            row = {static_cast<std::uint64_t>(sqlite3_column_int64(s, 0)),
                   static_cast<std::uint64_t>(sqlite3_column_int64(s, 1))};
    }
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return row;
}

// Two namespaces joined by the veth pair vh-app / vh-peer, each end with its address, and a
// folder of the test's own for the history, removed however the test ends.
class VethPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = brisvale::testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        char made[] = "/tmp/brisvale-history-kernel-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        folder = made;
        file = folder / "history.sqlite3";
        ASSERT_TRUE(app.created() && peer.created());
        for (const NetNamespace* ns : {&app, &peer})
            ASSERT_TRUE(ns->exec("sysctl -qw net.ipv6.conf.all.disable_ipv6=1 "
                                 "net.ipv6.conf.default.disable_ipv6=1"));
        ASSERT_TRUE(app.ip("link add vh-app type veth peer name vh-peer netns " + peer.name()));
        ASSERT_TRUE(app.ip(std::string("addr add ") + AppAddress + "/24 dev vh-app"));
        ASSERT_TRUE(peer.ip(std::string("addr add ") + PeerAddress + "/24 dev vh-peer"));
        ASSERT_TRUE(app.ip("link set vh-app up") && peer.ip("link set vh-peer up"));
    }

    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // A window of the calling thread's namespace with its history in the test's file.
    std::unique_ptr<TMainForm> form() const
    {
        brisvale::history::HistoryOptions options;
        options.file = file;
        return std::make_unique<TMainForm>(
            nullptr, std::make_unique<brisvale::history::TrafficHistory>(options));
    }

    NetNamespace app{"history-app"};
    NetNamespace peer{"history-peer"};
    std::filesystem::path folder;
    std::filesystem::path file;
};

TEST_F(VethPair, UdpAcrossAVethPairIsInTheDaysRowAfterANormalExit)
{
    int peerSocket = -1;
    ASSERT_TRUE(peer.inside([&] { peerSocket = boundSocket(PeerAddress); }));
    ASSERT_GE(peerSocket, 0);

    constexpr int Sent = 100;
    constexpr std::size_t SentSize = 1000;
    constexpr int Received = 60;
    constexpr std::size_t ReceivedSize = 500;
    {
        ThreadInNamespace inside(app.name());
        ASSERT_TRUE(inside.entered());
        const int appSocket = boundSocket(AppAddress);
        ASSERT_GE(appSocket, 0);
        auto window = form();
        window->PollAdapters();  // counting starts from the counters read here
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Sent, SentSize), Sent);
        EXPECT_EQ(sendDatagrams(peerSocket, AppAddress, Received, ReceivedSize), Received);
        window->PollAdapters();
        // Nothing on file before the minute's batch; the normal end writes it.
        EXPECT_EQ(adapterTotal(file, "vh-app").tx, 0u);
        window.reset();
        close(appSocket);
    }
    close(peerSocket);

    const Row row = adapterTotal(file, "vh-app");
    EXPECT_GE(row.tx, Sent * (SentSize + Headers));
    EXPECT_LE(row.tx, Sent * (SentSize + Headers) + Slack);
    EXPECT_GE(row.rx, Received * (ReceivedSize + Headers));
    EXPECT_LE(row.rx, Received * (ReceivedSize + Headers) + Slack);
}

// The interface index of the link in the namespace, 0 when it cannot be read.
DWORD linkIndex(const NetNamespace& ns, const std::string& link)
{
    const std::string json = ns.ipJson("link show " + link);
    const std::size_t at = json.find("\"ifindex\":");
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(json.substr(at + 10)));
}

// A laptop with an address per network: vh-app's address changes and changes back at the same
// interface, with the program started again in between. Each byte sent is on file once.
TEST_F(VethPair, AnAddressChangedAndBackAcrossARestartIsCountedOnce)
{
    int peerSocket = -1;
    ASSERT_TRUE(peer.inside([&] { peerSocket = boundSocket(PeerAddress); }));
    ASSERT_GE(peerSocket, 0);
    // Four parts of different sizes: a part counted twice shows in the total.
    constexpr int Parts[] = {10, 40, 25, 15};
    constexpr std::size_t Size = 1000;
    {
        ThreadInNamespace inside(app.name());
        ASSERT_TRUE(inside.entered());
        const int appSocket = boundSocket(AppAddress);
        ASSERT_GE(appSocket, 0);
        const auto address = [&](const char* mac) {
            return app.ip(std::string("link set vh-app address ") + mac);
        };
        auto window = form();
        window->PollAdapters();
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Parts[0], Size), Parts[0]);
        window->PollAdapters();
        ASSERT_TRUE(address("02:00:00:00:0b:02"));
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Parts[1], Size), Parts[1]);
        window->PollAdapters();
        window.reset();  // the program ends, and starts again in the same boot

        window = form();
        window->PollAdapters();
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Parts[2], Size), Parts[2]);
        window->PollAdapters();
        ASSERT_TRUE(address("02:00:00:00:0b:01"));
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Parts[3], Size), Parts[3]);
        window->PollAdapters();
        window.reset();
        close(appSocket);
    }
    close(peerSocket);

    const std::uint64_t sent = (Parts[0] + Parts[1] + Parts[2] + Parts[3]) * (Size + Headers);
    const Row row = adapterTotal(file, "vh-app");
    EXPECT_GE(row.tx, sent);
    EXPECT_LE(row.tx, sent + 2 * Slack);
}

// A container or VPN restarting makes its device anew with the same name, address and index
// while the program runs: its counters start again from nothing, which is no 4 GiB wrap.
TEST_F(VethPair, ADeviceMadeAgainWithTheSameNameAddressAndIndexCountsOnFromNothing)
{
    const DWORD index = linkIndex(app, "vh-app");
    ASSERT_NE(index, 0u);
    ASSERT_TRUE(app.ip("link set vh-app address 02:00:00:00:0c:01"));
    constexpr int Before = 30;
    constexpr int After = 20;
    constexpr std::size_t Size = 1000;
    {
        ThreadInNamespace inside(app.name());
        ASSERT_TRUE(inside.entered());
        auto window = form();
        window->PollAdapters();
        const int appSocket = boundSocket(AppAddress);
        ASSERT_GE(appSocket, 0);
        int peerSocket = -1;
        ASSERT_TRUE(peer.inside([&] { peerSocket = boundSocket(PeerAddress); }));
        EXPECT_EQ(sendDatagrams(appSocket, PeerAddress, Before, Size), Before);
        close(appSocket);
        close(peerSocket);
        window->PollAdapters();
        // Made again at once: the readings on either side of it are a moment apart.
        ASSERT_TRUE(app.ip("link del vh-app"));
        ASSERT_TRUE(app.ip("link add vh-app index " + std::to_string(index) +
                           " address 02:00:00:00:0c:01 type veth peer name vh-peer netns " +
                           peer.name()));
        window->PollAdapters();
        ASSERT_TRUE(app.ip(std::string("addr add ") + AppAddress + "/24 dev vh-app"));
        ASSERT_TRUE(peer.ip(std::string("addr add ") + PeerAddress + "/24 dev vh-peer"));
        ASSERT_TRUE(app.ip("link set vh-app up") && peer.ip("link set vh-peer up"));
        ASSERT_EQ(linkIndex(app, "vh-app"), index);
        const int again = boundSocket(AppAddress);
        ASSERT_GE(again, 0);
        ASSERT_TRUE(peer.inside([&] { peerSocket = boundSocket(PeerAddress); }));
        EXPECT_EQ(sendDatagrams(again, PeerAddress, After, Size), After);
        window->PollAdapters();
        window.reset();
        close(again);
        close(peerSocket);
    }

    const std::uint64_t sent = (Before + After) * (Size + Headers);
    const Row row = adapterTotal(file, "vh-app");
    EXPECT_GE(row.tx, sent);
    EXPECT_LE(row.tx, sent + 2 * Slack);
    EXPECT_LE(row.rx, 2 * Slack);
}

#ifdef BRISVALE_PROGRAM
// A session that logs out, or a service manager, ends the program with SIGTERM well before the
// minute's batch: what was counted until then is written as on a normal exit.
TEST_F(VethPair, TheProgramEndedFromOutsideWritesWhatItCounted)
{
    // The program's own place for the file under XDG_DATA_HOME.
    const std::filesystem::path programFile = folder / "brisvale/history.sqlite3";
    int peerSocket = -1;
    ASSERT_TRUE(peer.inside([&] { peerSocket = boundSocket(PeerAddress); }));
    ASSERT_GE(peerSocket, 0);

    QProcess program;
    // `ip netns exec` and `env` replace themselves: the process is the program's own.
    program.start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"),
                   QString::fromStdString(app.name()), QStringLiteral("env"),
                   QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                   QStringLiteral("XDG_DATA_HOME=") + QString::fromStdString(folder.string()),
                   QStringLiteral(BRISVALE_PROGRAM)});
    ASSERT_TRUE(program.waitForStarted(10000));
    for (int i = 0; i < 100 && !std::filesystem::exists(programFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(programFile));
    // Datagrams over four seconds: most of them reach the counters after the program's first
    // reading, from which it counts.
    for (int burst = 0; burst < 8; ++burst) {
        EXPECT_EQ(sendDatagrams(peerSocket, AppAddress, 5, 1000), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(adapterTotal(programFile, "vh-app").rx, 0u) << "nothing on file before the batch";

    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_GT(adapterTotal(programFile, "vh-app").rx, 0u);
    close(peerSocket);
}
#endif

}  // namespace
