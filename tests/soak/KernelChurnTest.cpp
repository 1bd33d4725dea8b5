// The window's poll cycle on the real kernel, inside a network namespace of its own, while
// interfaces are made and deleted between the cycles: vanished ones are marked disconnected, new
// ones are appended last, and a name that comes back is a new interface to the kernel (a new
// index), so a new record. And while links come and go during the cycles, fast enough that
// link dumps get interrupted: the interfaces that stay keep counting, exactly.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTest>

#include "IPHelper.h"
#include "MainFormUnit.h"
#include "NetNamespace.h"
#include "TabSet.h"
#include "TestSupport.h"
#include "Timer.h"
#include "TrafficUnit.h"

namespace {

using brisvale::testing::NetNamespace;
using brisvale::testing::ThreadInNamespace;

struct KernelLink {
    std::string name;
    std::string address;  // the IPv4 text a record shows, or empty
};

// Runs "ip -n <space> -batch -" on the commands, one a line; true when all of them succeeded.
bool runBatch(const std::string& space, const std::string& commands)
{
    FILE* pipe = popen(("ip -n " + space + " -batch -").c_str(), "w");
    if (pipe == nullptr)
        return false;
    const bool written = std::fputs(commands.c_str(), pipe) >= 0;
    const int status = pclose(pipe);
    return written && status == 0;
}

// Links made and deleted by a thread of their own, in generations, each by one "ip -batch"
// process: generation n makes its links and deletes those of generation n - 1. The batches run
// back to back until the churn is held; then, with no batch running, the kernel holds still and
// exactly the links of the last generation made exist.
class LinkChurn {
public:
    static constexpr int LinksPerGeneration = 6;

    explicit LinkChurn(std::string space) : space_(std::move(space)), thread_([this] { run(); }) {}
    ~LinkChurn() { stop(); }
    LinkChurn(const LinkChurn&) = delete;
    LinkChurn& operator=(const LinkChurn&) = delete;

    // Waits for the running batch to end and starts no other until resume().
    void hold()
    {
        std::unique_lock lock(mutex_);
        held_ = true;
        idle_.wait(lock, [this] { return !busy_; });
    }
    void resume()
    {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        woken_.notify_all();
    }

    // Ends the churn, the last generation deleted too.
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        woken_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // The newest generation whose links are all deleted; -1 before the first.
    int deletedThrough() const { return deletedThrough_.load(); }
    int generations() const { return generations_.load(); }
    bool failed() const { return failed_.load(); }

    static std::string linkName(int generation, int k)
    {
        return std::string("c")
            .append(std::to_string(generation))
            .append("_")
            .append(std::to_string(k));
    }
    // The generation of a link this churn made, from its name; nothing for any other link.
    static std::optional<int> generationOf(const std::string& name)
    {
        const std::size_t separator = name.find('_');
        if (name.size() < 4 || name.front() != 'c' || separator == std::string::npos)
            return std::nullopt;
        return std::stoi(name.substr(1, separator - 1));
    }

private:
    // One request a link: a deletion waits for the kernel's grace periods, which spreads the
    // changes over the whole batch rather than bunching them.
    static std::string commands(const char* verb, int generation, const char* tail)
    {
        std::string text;
        for (int k = 0; k < LinksPerGeneration; ++k)
            text.append("link ")
                .append(verb)
                .append(" ")
                .append(linkName(generation, k))
                .append(tail)
                .append("\n");
        return text;
    }

    void run()
    {
        int generation = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            woken_.wait(lock, [this] { return stopping_ || !held_; });
            if (stopping_)
                break;
            busy_ = true;
            lock.unlock();
            std::string batch = commands("add", generation, " type ifb");
            if (generation > 0)
                batch += commands("del", generation - 1, "");
            const bool done = runBatch(space_, batch);
            lock.lock();
            busy_ = false;
            idle_.notify_all();
            if (!done) {
                failed_ = true;
                return;
            }
            deletedThrough_ = generation - 1;
            generations_ = ++generation;
        }
        lock.unlock();
        if (generation > 0) {
            if (!runBatch(space_, commands("del", generation - 1, "")))
                failed_ = true;
            deletedThrough_ = generation - 1;
        }
    }

    const std::string space_;
    std::mutex mutex_;
    std::condition_variable woken_;
    std::condition_variable idle_;
    bool held_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<int> deletedThrough_{-1};
    std::atomic<int> generations_{0};
    std::atomic<bool> failed_{false};
    std::thread thread_;  // last: it starts once everything it uses is there
};

// A UDP socket bound to an address of the network namespace of the thread that makes it.
class UdpEndpoint {
public:
    static constexpr std::uint16_t Port = 4000;
    static constexpr std::size_t PayloadBytes = 100;
    // What one datagram counts on the wire: Ethernet, IPv4 and UDP headers and the payload.
    static constexpr std::uint64_t FrameBytes = 14 + 20 + 8 + PayloadBytes;

    explicit UdpEndpoint(const char* address)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in local = endpoint(address);
        bound_ =
            fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~UdpEndpoint()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    bool bound() const { return bound_; }

    // Sends count datagrams to the endpoint at the address; true when the kernel took them all.
    bool send(const char* address, int count) const
    {
        const sockaddr_in remote = endpoint(address);
        const std::string payload(PayloadBytes, 'b');
        for (int i = 0; i < count; ++i)
            if (sendto(fd_, payload.data(), payload.size(), 0,
                       reinterpret_cast<const sockaddr*>(&remote),
                       sizeof remote) != static_cast<ssize_t>(payload.size()))
                return false;
        return true;
    }

    // Reads what arrived, so that the receive queue never overflows.
    void drain() const
    {
        char buffer[2048];
        while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    static sockaddr_in endpoint(const char* address)
    {
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_port = htons(Port);
        inet_pton(AF_INET, address, &socketAddress.sin_addr);
        return socketAddress;
    }

    int fd_ = -1;
    bool bound_ = false;
};

// The failures the running test has recorded so far.
int failureCount()
{
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed())
            ++failures;
    return failures;
}

// The name a record's description starts with: virtual links have no hardware name before it.
std::string nameOf(const TTraffic& record)
{
    return record.Description.substr(0, record.Description.find(' '));
}

class KernelChurn : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = brisvale::testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        ns = std::make_unique<NetNamespace>("churn");
        ASSERT_TRUE(ns->created());
        ASSERT_TRUE(ns->ip("link set lo up"));
        inside = std::make_unique<ThreadInNamespace>(ns->name());
        ASSERT_TRUE(inside->entered());
        capture.emplace();
        form = std::make_unique<TMainForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override
    {
        form.reset();
        if (capture) {
            EXPECT_TRUE(capture->messages.isEmpty()) << capture->messages.join('\n').toStdString();
            capture.reset();
        }
        inside.reset();
        ns.reset();
    }

    // The kernel's interfaces in the namespace, by index.
    std::map<DWORD, KernelLink> kernelLinks() const
    {
        std::map<DWORD, KernelLink> links;
        for (const auto& link : nlohmann::json::parse(ns->ipJson("link show")))
            links[link.at("ifindex").get<DWORD>()].name = link.at("ifname").get<std::string>();
        for (const auto& entry : nlohmann::json::parse(ns->ipJson("-4 addr show"))) {
            const auto& addresses = entry.at("addr_info");
            if (addresses.empty())
                continue;
            in_addr_t address = 0;
            inet_pton(AF_INET, addresses.front().at("local").get<std::string>().c_str(), &address);
            links[entry.at("ifindex").get<DWORD>()].address = IPAddrToStr(address);
        }
        return links;
    }

    std::vector<TTraffic*> records() const
    {
        std::vector<TTraffic*> list;
        list.reserve(form->TrafficTabs->Count());
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            list.push_back(form->TrafficTabs->Object<TTraffic>(i));
        return list;
    }

    void cycle()
    {
        form->TimerTimer(form->Timer);
        form->Timer->SetEnabled(false);  // ticks come from the test alone
    }

    std::unique_ptr<NetNamespace> ns;
    std::unique_ptr<ThreadInNamespace> inside;
    std::optional<ReportCapture> capture;  // while the window lives in the namespace
    std::unique_ptr<TMainForm> form;
};

TEST_F(KernelChurn, VanishedInterfacesDisconnectAndNewOnesAppendLast)
{
    std::mt19937 rng(7);
    std::set<int> pairs;  // veth pairs "c<n>a"/"c<n>b" that exist now
    std::set<DWORD> everSeen;  // every index the kernel has shown
    int addressSerial = 0;
    cycle();

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Make or delete a few pairs; the names come back again and again.
        for (int change = static_cast<int>(rng() % 3); change >= 0; --change) {
            const int pair = static_cast<int>(rng() % 6);
            // Appended rather than "c" + ...: GCC 12 at -O3 warns falsely on the latter
            // (-Wrestrict).
            const std::string name = std::string("c").append(std::to_string(pair));
            if (pairs.count(pair) != 0) {
                ASSERT_TRUE(ns->ip("link del " + name + "a"));  // takes its peer along
                pairs.erase(pair);
            } else {
                std::string add = "link add " + name;
                add += "a type veth peer name ";
                add += name;
                add += "b";
                ASSERT_TRUE(ns->ip(add));
                ++addressSerial;
                ASSERT_TRUE(ns->ip("addr add 10.77." + std::to_string(addressSerial % 250) +
                                   ".1/24 dev " + name + "a"));
                ASSERT_TRUE(ns->ip("link set " + name + "a up"));
                pairs.insert(pair);
            }
        }
        const std::vector<TTraffic*> before = records();
        std::map<const TTraffic*, bool> wasConnected;
        for (const TTraffic* record : before)
            wasConnected[record] = record->Connected;

        const std::map<DWORD, KernelLink> kernel = kernelLinks();
        cycle();
        ASSERT_EQ(kernelLinks().size(), kernel.size())
            << "the kernel's table moved during the cycle";

        const std::vector<TTraffic*> after = records();
        ASSERT_GE(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(after[i], before[i]) << "an existing tab moved";

        // Old records: connected exactly while their index is in the kernel's table.
        for (const TTraffic* record : before) {
            const bool present = kernel.count(record->InterfaceIndex) != 0;
            EXPECT_EQ(record->Connected, present && wasConnected[record])
                << "index " << record->InterfaceIndex;
        }
        // New records: one for each index the list had no record of, appended after the old ones.
        std::set<DWORD> listed;
        for (const TTraffic* record : before)
            listed.insert(record->InterfaceIndex);
        std::set<DWORD> expectedNew;
        for (const auto& [index, link] : kernel)
            if (listed.count(index) == 0)
                expectedNew.insert(index);
        std::set<DWORD> madeNew;
        for (std::size_t i = before.size(); i < after.size(); ++i) {
            const TTraffic* record = after[i];
            madeNew.insert(record->InterfaceIndex);
            EXPECT_TRUE(record->Connected);
            const KernelLink& link = kernel.at(record->InterfaceIndex);
            // The row is the kernel's interface of that index: its name leads the description.
            EXPECT_EQ(record->Description.rfind(link.name, 0), 0u)
                << record->Description << " for " << link.name;
            EXPECT_EQ(form->TrafficTabs->Caption(static_cast<int>(i)).toStdString(),
                      link.address.empty() ? std::string(NotFoundAddress) : link.address);
            // A name that came back is a new interface to the kernel.
            EXPECT_TRUE(everSeen.insert(record->InterfaceIndex).second)
                << "index " << record->InterfaceIndex << " reused";
        }
        EXPECT_EQ(madeNew, expectedNew);

        // One record per index, and the selection on a record of the list.
        std::set<DWORD> indexes;
        for (const TTraffic* record : after) {
            EXPECT_TRUE(indexes.insert(record->InterfaceIndex).second);
            EXPECT_LE(record->InSamples, record->SecondsActive);
        }
        ASSERT_FALSE(after.empty());  // lo never goes
        EXPECT_EQ(form->CurrentTraffic,
                  after.at(static_cast<std::size_t>(form->TrafficTabs->TabIndex())));
        if (HasFailure())
            return;
    }
    // Names were made again and again; each time with a new index and so a new record.
    EXPECT_GT(everSeen.size(), 12u);
}

// Links are made and deleted all the time, fast enough that some link dumps are interrupted
// again and again and a poll cycle gets no table at all. Such a cycle must leave every record as
// it was; a cycle that read a table retires the interfaces deleted before it and no other. The
// interfaces that exist throughout stay connected and running, and the veth end that carries
// known traffic counts exactly the bytes sent, sample by sample.
TEST_F(KernelChurn, LinksThatStayKeepCountingWhileOthersComeAndGo)
{
    constexpr int StayingLinks =
        2000;  // a long table: its dump takes many reads, each open to a change
    // The churn runs until at least this many poll cycles were done during at least this many
    // generations (a few seconds of churn); a slow build or a busy machine takes longer, up to the
    // cap. A fast one stops at MaxCycles.
    constexpr int Cycles = 40;
    constexpr int MinGenerations = 30;
    constexpr auto Cap = std::chrono::seconds(50);
    constexpr int MaxCycles = 2000;
    constexpr int HeldEvery = 4;
    constexpr const char* NearAddress = "10.99.0.1";
    constexpr const char* FarAddress = "10.99.0.2";

    std::string stayingBatch;
    for (int k = 0; k < StayingLinks; ++k)
        stayingBatch.append("link add p").append(std::to_string(k)).append(" type ifb\n");
    ASSERT_TRUE(runBatch(ns->name(), stayingBatch));

    // "keep" carries the traffic to its peer in a second namespace. No IPv6 address and fixed
    // neighbours on both ends: the datagrams sent are its only traffic.
    NetNamespace far("churn-peer");
    ASSERT_TRUE(far.created());
    const std::string nearMac = "02:00:00:00:99:01";
    const std::string farMac = "02:00:00:00:99:02";
    ASSERT_TRUE(ns->ip("link add keep address " + nearMac +
                       " type veth peer name keeppeer address " + farMac + " netns " + far.name()));
    ASSERT_TRUE(ns->ip("link set keep addrgenmode none"));
    ASSERT_TRUE(far.ip("link set keeppeer addrgenmode none"));
    ASSERT_TRUE(ns->ip(std::string("addr add ") + NearAddress + "/24 dev keep"));
    ASSERT_TRUE(far.ip(std::string("addr add ") + FarAddress + "/24 dev keeppeer"));
    ASSERT_TRUE(ns->ip(std::string("neigh add ") + FarAddress + " lladdr " + farMac +
                       " dev keep nud permanent"));
    ASSERT_TRUE(far.ip(std::string("neigh add ") + NearAddress + " lladdr " + nearMac +
                       " dev keeppeer nud permanent"));
    ASSERT_TRUE(ns->ip("link set keep up"));
    ASSERT_TRUE(far.ip("link set keeppeer up"));
    const UdpEndpoint near(NearAddress);
    ASSERT_TRUE(near.bound());
    std::unique_ptr<UdpEndpoint> farEnd;
    ASSERT_TRUE(far.inside([&] { farEnd = std::make_unique<UdpEndpoint>(FarAddress); }));
    ASSERT_TRUE(farEnd && farEnd->bound());

    cycle();
    const TTraffic* loopback = nullptr;
    const TTraffic* keep = nullptr;
    for (const TTraffic* record : records()) {
        if (nameOf(*record) == "lo")
            loopback = record;
        if (nameOf(*record) == "keep")
            keep = record;
    }
    ASSERT_NE(loopback, nullptr);
    ASSERT_NE(keep, nullptr);
    ASSERT_EQ(records().size(), StayingLinks + 2u);
    in_addr_t nearAddress = 0;
    inet_pton(AF_INET, NearAddress, &nearAddress);
    EXPECT_EQ(keep->IPAddress, IPAddrToStr(nearAddress));

    std::uint64_t sentOut = 0;
    std::uint64_t sentIn = 0;
    std::uint64_t sentOutAtSnapshot = 0;
    std::uint64_t sentInAtSnapshot = 0;
    int cycles = 0;
    int withoutSnapshot = 0;
    int longestRunWithout = 0;
    int runWithout = 0;
    int retiredWrongly = 0;

    // One cycle with the checks that hold for every cycle; false when one of them failed. Around
    // the cycle, every generation up to deletedBefore was gone before it began and up to
    // deletedAfter() by its end. When no batch runs during the cycle, living is the generation
    // whose links exist then (-1 when none do).
    const auto checkedCycle = [&](int deletedBefore, const std::function<int()>& deletedAfter,
                                  std::optional<int> living) {
        const int failuresBefore = failureCount();
        const int outDatagrams = 1 + cycles % 3;
        const int inDatagrams = 1 + cycles % 2;
        if (!near.send(FarAddress, outDatagrams) || !farEnd->send(NearAddress, inDatagrams)) {
            ADD_FAILURE() << "the datagrams were not sent";
            return false;
        }
        sentOut += outDatagrams * UdpEndpoint::FrameBytes;
        sentIn += inDatagrams * UdpEndpoint::FrameBytes;

        const DWORD samplesBefore = loopback->SecondsActive;
        cycle();
        ++cycles;
        const int deletedThrough = deletedAfter();
        // A cycle that read a table samples every record it found, lo among them.
        const bool snapshot = loopback->SecondsActive != samplesBefore;
        runWithout = snapshot ? 0 : runWithout + 1;
        if (!snapshot)
            ++withoutSnapshot;
        longestRunWithout = std::max(longestRunWithout, runWithout);
        near.drain();
        farEnd->drain();
        if (living) {
            EXPECT_TRUE(snapshot) << "a cycle read no table while the kernel held still";
        }

        // The sample of a cycle that read a table carries the traffic since the last one read.
        if (snapshot) {
            EXPECT_EQ(keep->OutPerSec, sentOut - sentOutAtSnapshot);
            EXPECT_EQ(keep->InPerSec, sentIn - sentInAtSnapshot);
            sentOutAtSnapshot = sentOut;
            sentInAtSnapshot = sentIn;
        }
        EXPECT_EQ(keep->TotalOut, sentOutAtSnapshot);
        EXPECT_EQ(keep->TotalIn, sentInAtSnapshot);
        EXPECT_EQ(keep->SecondsActive, loopback->SecondsActive);

        std::vector<std::string> stayingRetired;  // exist throughout, yet marked disconnected
        std::vector<std::string>
            deletedConnected;  // deleted before a table was read, yet connected
        std::vector<std::string> retiredEarly;  // marked disconnected while they still existed
        int livingRecords = 0;
        std::set<DWORD> indexes;
        for (const TTraffic* record : records()) {
            const std::string name = nameOf(*record);
            if (!indexes.insert(record->InterfaceIndex).second)
                ADD_FAILURE() << "two records of index " << record->InterfaceIndex;
            const auto generation = LinkChurn::generationOf(name);
            if (!generation) {
                if (!record->Connected || !record->Running)
                    stayingRetired.push_back(name);
                continue;
            }
            if (snapshot && record->Connected && *generation <= deletedBefore)
                deletedConnected.push_back(name);
            // The batch still running at the cycle's end may have deleted its predecessor.
            if (!record->Connected && (*generation > deletedThrough + 1 || generation == living))
                retiredEarly.push_back(name);
            if (generation == living)
                ++livingRecords;
        }
        if (!stayingRetired.empty())
            ++retiredWrongly;
        const auto firstOf = [](const std::vector<std::string>& names) {
            return names.empty() ? std::string() : names.front() + ", ...";
        };
        EXPECT_TRUE(stayingRetired.empty())
            << stayingRetired.size()
            << " interfaces that exist throughout were retired: " << firstOf(stayingRetired)
            << (snapshot ? "" : " (the cycle read no table)");
        EXPECT_TRUE(deletedConnected.empty())
            << deletedConnected.size()
            << " deleted interfaces still connected: " << firstOf(deletedConnected);
        EXPECT_TRUE(retiredEarly.empty())
            << retiredEarly.size()
            << " interfaces retired while they existed: " << firstOf(retiredEarly);
        if (living && *living >= 0) {
            EXPECT_EQ(livingRecords, LinkChurn::LinksPerGeneration)
                << "the records of generation " << *living;
        }
        return failureCount() == failuresBefore;
    };

    // Every few cycles the churn is held for one, so that cycles that read a table come at any
    // speed of machine, and for that cycle the test knows exactly which links exist.
    LinkChurn churn(ns->name());
    int heldCycles = 0;
    // The generations a held cycle saw alive: each left a record of each of its links.
    std::set<int> heldGenerations;
    const auto end = std::chrono::steady_clock::now() + Cap;
    while ((cycles < Cycles || churn.generations() < MinGenerations) && cycles < MaxCycles &&
           std::chrono::steady_clock::now() < end) {
        SCOPED_TRACE("cycle " + std::to_string(cycles));
        bool passed = false;
        if (cycles % HeldEvery == HeldEvery - 1) {
            churn.hold();
            const int made = churn.generations() - 1;
            heldGenerations.insert(made);
            passed = checkedCycle(
                made - 1, [made] { return made - 1; }, made);
            churn.resume();
            ++heldCycles;
        } else {
            passed = checkedCycle(
                churn.deletedThrough(), [&] { return churn.deletedThrough(); }, std::nullopt);
        }
        if (!passed)
            break;
    }
    churn.stop();
    std::printf("[ churn    ] %d generations of %d links made and deleted; %d poll cycles during "
                "the churn, %d "
                "without a table (at most %d in a row), %d with interfaces that exist throughout "
                "retired; %d "
                "more cycles with the churn held\n",
                churn.generations(), LinkChurn::LinksPerGeneration, cycles - heldCycles,
                withoutSnapshot, longestRunWithout, retiredWrongly, heldCycles);
    ASSERT_FALSE(churn.failed()) << "an ip batch failed";
    if (HasFailure())
        return;
    ASSERT_GE(heldCycles, 3);

    // The churn is over and its last generation deleted: the next cycle reads a table without any
    // of the churned links, and so retires every one of them.
    SCOPED_TRACE("after the churn");
    const int deletedAll = churn.generations() - 1;
    ASSERT_TRUE(checkedCycle(
        deletedAll, [&] { return deletedAll; }, -1));
    int churnedRecords = 0;
    int staying = 0;
    for (const TTraffic* record : records()) {
        if (LinkChurn::generationOf(nameOf(*record))) {
            ++churnedRecords;
            EXPECT_FALSE(record->Connected);
        } else {
            ++staying;
        }
    }
    EXPECT_EQ(staying, StayingLinks + 2);
    EXPECT_GE(churnedRecords,
              static_cast<int>(heldGenerations.size()) * LinkChurn::LinksPerGeneration);
    EXPECT_EQ(keep->TotalOut, sentOut);
    EXPECT_EQ(keep->TotalIn, sentIn);
}

}  // namespace
