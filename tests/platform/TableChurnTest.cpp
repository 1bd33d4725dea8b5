// The interface table on the real kernel under link churn: about 2,000 interfaces in a network
// namespace, about 50 link additions and deletions a second from another process, and the table
// read over and over the way a snapshot reads it (a size call, then a fill call), until enough
// snapshots were taken during enough churn, however slow the build or busy the machine. Every table
// that is answered must be whole: each interface that exists throughout is in it, under its own
// name, once. Almost every snapshot must be answered: at most one in a hundred fails, and one
// more, so that a single unlucky call of a short run cannot tip it; a snapshot whose fill call
// came so long after its size call (the test preempted on a busy machine) that the size call's
// reading no longer answers it is not held against the layer. The share of snapshots answered
// and the share of dumps the kernel reported interrupted are printed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "IPHLPAPI.h"
#include "NetNamespace.h"
#include "Rtnetlink.h"

namespace brisvale::platform {
namespace {

using namespace std::chrono_literals;
using testing::nameOf;
using testing::NetNamespace;

constexpr int StablePairs = 1000;  // with the loopback, 2,001 interfaces
constexpr auto ChurnInterval = 20ms;  // 50 link changes a second
constexpr int ChurnLifetime = 10;  // a churned link is deleted ten changes after it was made
// The churn runs until at least this many snapshots were taken during at least this many link
// changes (six seconds of churn); a slow build or a busy machine takes longer, up to the cap.
constexpr int Snapshots = 60;
constexpr int MinChanges = 300;
constexpr auto Cap = 50s;
constexpr int MinSnapshots = 10;  // what a run that reached the cap must have taken at least
constexpr auto Pause = 5ms;  // between snapshots

// Adds and deletes bridges in the namespace at a steady pace, through one iproute2 process fed
// through a pipe, until it goes.
class Churner {
public:
    explicit Churner(const std::string& ns)
        : pipe_(popen(("ip -n " + ns + " -force -batch - >/dev/null 2>&1").c_str(), "w"), pclose)
    {
        if (pipe_)
            worker_ = std::thread([this] { run(); });
    }
    ~Churner()
    {
        stop_ = true;
        if (worker_.joinable())
            worker_.join();
    }
    Churner(const Churner&) = delete;
    Churner& operator=(const Churner&) = delete;

    bool running() const { return pipe_ != nullptr; }
    int changes() const { return changes_; }

private:
    void run()
    {
        auto next = std::chrono::steady_clock::now();
        for (int step = 0; !stop_; ++step) {
            // Even steps make link k<n>, odd steps delete one made ChurnLifetime steps before.
            const int made = step / 2;
            const std::string line =
                step % 2 == 0 ? "link add k" + std::to_string(made) + " type bridge\n"
                : made >= ChurnLifetime / 2
                    ? "link del k" + std::to_string(made - ChurnLifetime / 2) + "\n"
                    : std::string("link show dev lo\n");
            if (std::fputs(line.c_str(), pipe_.get()) < 0 || std::fflush(pipe_.get()) != 0)
                return;
            ++changes_;
            next += ChurnInterval;
            std::this_thread::sleep_until(next);
        }
    }

    std::unique_ptr<FILE, int (*)(FILE*)> pipe_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<int> changes_{0};
};

struct Tally {
    int snapshots = 0;
    int answered = 0;
    std::map<DWORD, int> failures;  // by status of the call that failed
    int inconsistent = 0;  // answered, but with a row twice or more rows than there was room for
    int missing = 0;  // answered, but without an interface that exists throughout
};

// One snapshot as GetIfTableArray takes it, checked against the interfaces that stay.
void snapshot(const std::map<DWORD, std::string>& stable, std::vector<std::byte>& buffer,
              Tally& tally)
{
    ++tally.snapshots;
    ULONG size = 0;
    const DWORD sized = GetIfTable(nullptr, &size, BOOL_FALSE);
    if (sized != ERROR_INSUFFICIENT_BUFFER) {
        ++tally.failures[sized];
        return;
    }
    buffer.assign(size, std::byte{0});
    ULONG given = size;
    const DWORD filled =
        GetIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &given, BOOL_FALSE);
    if (filled != NO_ERROR) {
        ++tally.failures[filled];
        return;
    }
    ++tally.answered;
    DWORD entries = 0;
    std::memcpy(&entries, buffer.data(), sizeof entries);
    // A table that shrank between the calls may leave room unused, as on the platform itself.
    if (sizeof(DWORD) + std::size_t{entries} * sizeof(MIB_IFROW) > size) {
        ++tally.inconsistent;
        return;
    }
    std::set<DWORD> seen;
    std::size_t stableSeen = 0;
    MIB_IFROW row;
    for (DWORD i = 0; i < entries; ++i) {
        std::memcpy(&row, buffer.data() + sizeof(DWORD) + i * sizeof(MIB_IFROW), sizeof row);
        if (!seen.insert(row.dwIndex).second) {
            ++tally.inconsistent;
            return;
        }
        const auto found = stable.find(row.dwIndex);
        if (found != stable.end() && found->second == nameOf(row))
            ++stableSeen;
    }
    if (stableSeen != stable.size())
        ++tally.missing;
}

TEST(TableChurn, EveryAnsweredTableHoldsTheInterfacesThatStayAndAlmostEveryCallIsAnswered)
{
    if (const std::string obstacle = testing::namespaceObstacle(); !obstacle.empty())
        GTEST_SKIP() << obstacle;
    NetNamespace ns("churn");
    ASSERT_TRUE(ns.created());
    const std::string batch = ::testing::TempDir() + "brisvale-churn-" + ns.name();
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(batch.c_str(), "w"), std::fclose);
        ASSERT_TRUE(file);
        std::fputs("link set lo up\n", file.get());
        for (int i = 0; i < StablePairs; ++i)
            std::fprintf(file.get(), "link add s%da type veth peer name s%db\n", i, i);
    }
    const bool made = ns.ip("-batch " + batch);
    std::remove(batch.c_str());
    ASSERT_TRUE(made);

    std::map<DWORD, std::string> stable;
    for (const auto& link : nlohmann::json::parse(ns.ipJson("link show")))
        stable[link.at("ifindex").get<DWORD>()] = link.at("ifname").get<std::string>();
    ASSERT_EQ(stable.size(), std::size_t{2 * StablePairs + 1});

    Tally tally;
    DumpCounts before;
    DumpCounts after;
    int changes = 0;
    ASSERT_TRUE(ns.inside([&] {
        std::vector<std::byte> buffer;
        snapshot(stable, buffer, tally);  // the first reads every interface's details
        tally = {};
        Churner churner(ns.name());
        if (!churner.running())
            return;
        std::this_thread::sleep_for(10 * ChurnInterval);
        before = dumpCounts();
        const auto end = std::chrono::steady_clock::now() + Cap;
        while ((tally.snapshots < Snapshots || churner.changes() < MinChanges) &&
               std::chrono::steady_clock::now() < end) {
            snapshot(stable, buffer, tally);
            std::this_thread::sleep_for(Pause);
        }
        after = dumpCounts();
        changes = churner.changes();
    }));

    const auto attempts = after.attempts - before.attempts;
    const auto interrupted = after.interrupted - before.interrupted;
    const double answeredShare = tally.snapshots ? 100.0 * tally.answered / tally.snapshots : 0;
    const double interruptedShare =
        attempts ? 100.0 * static_cast<double>(interrupted) / static_cast<double>(attempts) : 0;
    std::printf("churn: %d link changes; %d snapshots, %d answered NO_ERROR (%.2f %%); "
                "%llu dumps, %llu interrupted (%.2f %%)\n",
                changes, tally.snapshots, tally.answered, answeredShare,
                static_cast<unsigned long long>(attempts),
                static_cast<unsigned long long>(interrupted), interruptedShare);
    for (const auto& [status, count] : tally.failures)
        std::printf("churn: status %lu %d times\n", static_cast<unsigned long>(status), count);
    ::testing::Test::RecordProperty("answered_percent", std::to_string(answeredShare));
    ::testing::Test::RecordProperty("interrupted_dump_percent", std::to_string(interruptedShare));

    ASSERT_GT(changes, 100) << "the churn did not run";
    ASSERT_GE(tally.snapshots, MinSnapshots);
    EXPECT_EQ(tally.inconsistent, 0);
    EXPECT_EQ(tally.missing, 0);
    // Enough tables answered that the checks above looked at some.
    ASSERT_GE(tally.answered, MinSnapshots / 2);
    const int failed = tally.snapshots - tally.answered;
    EXPECT_LE(failed, 1 + tally.snapshots / 100) << "answered " << answeredShare << " %";
}

}  // namespace
}  // namespace brisvale::platform
