// The 64-bit interface table on the real kernel, in a network namespace the test makes and
// removes: the same interfaces as the 32-bit table, whole speeds, and no reading of its own
// right after a snapshot.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "IPHLPAPI.h"
#include "IPHelper.h"
#include "IfTableCounters.h"
#include "NetNamespace.h"
#include "Rtnetlink.h"

namespace brisvale::platform {
namespace {

using nlohmann::json;
using testing::nameOf;
using testing::NetNamespace;

std::string aliasOf(const MIB_IF_ROW2& row)
{
    std::string name;
    for (const WCHAR c : row.Alias) {
        if (c == 0)
            break;
        name += static_cast<char>(c);
    }
    return name;
}

class KernelTable2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        ns = std::make_unique<NetNamespace>("w");
        ASSERT_TRUE(ns->created()) << "cannot create " << ns->name();
        for (const char* command : {"link set lo up", "link add va type veth peer name vb",
                                    "link set va up", "link set vb up"})
            ASSERT_TRUE(ns->ip(command)) << command;
    }
    void TearDown() override { ns.reset(); }

    std::unique_ptr<NetNamespace> ns;
};

TEST_F(KernelTable2, TheTableAndItsRowsAreTheSnapshotsInterfaces)
{
    TMIBIfArray rows;
    TMIBIf2Array wide;
    MIB_IF_ROW2 byIndex{};
    MIB_IF_ROW2 byLuid{};
    DWORD byIndexStatus = 0;
    DWORD byLuidStatus = 0;
    DumpCounts beforeSnapshot, afterSnapshot, afterWide;
    ASSERT_TRUE(ns->inside([&] {
        beforeSnapshot = dumpCounts();
        ASSERT_TRUE(GetIfTableArray(rows));
        afterSnapshot = dumpCounts();
        ASSERT_TRUE(GetIfTable2Array(wide));
        const auto va = std::find_if(wide.begin(), wide.end(),
                                     [](const MIB_IF_ROW2& r) { return aliasOf(r) == "va"; });
        ASSERT_NE(va, wide.end());
        byIndex.InterfaceIndex = va->InterfaceIndex;
        byIndexStatus = GetIfEntry2(&byIndex);
        byLuid.InterfaceLuid = va->InterfaceLuid;
        byLuid.InterfaceIndex = 0;
        byLuidStatus = GetIfEntry2(&byLuid);
        afterWide = dumpCounts();
    }));
    EXPECT_GT(afterSnapshot.attempts, beforeSnapshot.attempts);
    // No poll cycle takes the 64-bit table: it reads the kernel for itself, whenever it is asked.
    EXPECT_GT(afterWide.attempts, afterSnapshot.attempts) << "answered from an old reading";

    // The same interfaces in the same order.
    ASSERT_EQ(wide.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(nameOf(rows[i]));
        EXPECT_EQ(wide[i].InterfaceIndex, rows[i].dwIndex);
        EXPECT_EQ(aliasOf(wide[i]), nameOf(rows[i]));
        EXPECT_EQ(wide[i].Mtu, rows[i].dwMtu);
        EXPECT_EQ(wide[i].PhysicalAddressLength, rows[i].dwPhysAddrLen);
        EXPECT_EQ(wide[i].Type, rows[i].dwType);
    }
    EXPECT_EQ(byIndexStatus, NO_ERROR);
    EXPECT_EQ(byLuidStatus, NO_ERROR);
    EXPECT_EQ(aliasOf(byIndex), "va");
    EXPECT_EQ(aliasOf(byLuid), "va");
    // A veth says 10,000 Mb/s: whole here, where the 32-bit row stops at 2^32 - 1.
    EXPECT_EQ(byIndex.ReceiveLinkSpeed, 10'000'000'000u);
    EXPECT_EQ(byIndex.TransmitLinkSpeed, 10'000'000'000u);
    EXPECT_EQ(byIndex.OperStatus, IfOperStatusUp);
}

// The 64-bit counters of a snapshot's rows, asked for right after it, come from its reading: no
// dump of their own, the same interfaces as the 64-bit table (read after it, so its counters are
// at least these), whole speeds. Rows that are not the reading's in its order get no counters.
TEST_F(KernelTable2, ASnapshotsRowsGetTheirCountersFromItsReading)
{
    TMIBIfArray rows;
    TMIBIf2Array wide;
    std::vector<TIfCounters> counters;
    DWORD status = 0;
    DumpCounts afterSnapshot, afterCounters;
    std::vector<std::pair<const char*, DWORD>> others;
    ASSERT_TRUE(ns->inside([&] {
        testing::sendOverLoopback(10, 100);
        ASSERT_TRUE(GetIfTableArray(rows));
        afterSnapshot = dumpCounts();
        counters.resize(rows.size());
        status = GetIfTableCounters(rows.data(), static_cast<ULONG>(rows.size()), counters.data());
        afterCounters = dumpCounts();
        ASSERT_TRUE(GetIfTable2Array(wide));

        TMIBIfArray reversed(rows.rbegin(), rows.rend());
        TMIBIfArray fewer(rows.begin(), rows.end() - 1);
        TMIBIfArray renumbered = rows;
        renumbered.back().dwIndex = 999'999;
        std::vector<TIfCounters> scratch(rows.size());
        for (const auto& [what, other] :
             {std::pair{"reversed", &reversed}, {"fewer", &fewer}, {"renumbered", &renumbered}})
            others.emplace_back(what,
                                GetIfTableCounters(other->data(), static_cast<ULONG>(other->size()),
                                                   scratch.data()));
        others.emplace_back("no rows", GetIfTableCounters(nullptr, 1, scratch.data()));
    }));
    ASSERT_EQ(status, NO_ERROR);
    EXPECT_EQ(afterCounters.attempts, afterSnapshot.attempts) << "the kernel was read again";
    ASSERT_EQ(wide.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(nameOf(rows[i]));
        EXPECT_EQ(counters[i].InterfaceIndex, rows[i].dwIndex);
        EXPECT_LE(counters[i].InOctets, wide[i].InOctets);
        EXPECT_LE(counters[i].OutOctets, wide[i].OutOctets);
        EXPECT_EQ(counters[i].InOctets & 0xFFFFFFFFu, rows[i].dwInOctets);
        EXPECT_EQ(counters[i].ReceiveLinkSpeed, wide[i].ReceiveLinkSpeed);
        if (nameOf(rows[i]) == "lo") {
            EXPECT_GT(counters[i].InOctets, 0u);
        }
        if (nameOf(rows[i]) == "va") {
            EXPECT_EQ(counters[i].ReceiveLinkSpeed, 10'000'000'000u);
        }
    }
    for (const auto& [what, answer] : others)
        EXPECT_EQ(answer,
                  std::string(what) == "no rows" ? ERROR_INVALID_PARAMETER : ERROR_INVALID_DATA)
            << what;
}

// The table released last is made again from its links in place of a fresh block; what it holds
// then must be byte for byte what a fresh table holds (taken while the made one is still out, so
// that it cannot be the spare), after traffic and after a change of links. Each table is a
// reading of its own: a packet of the veths' own between the two is told apart by trying again.
TEST_F(KernelTable2, ATableMadeAgainHoldsWhatAFreshOneHolds)
{
    using Change = std::function<void()>;
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"traffic on lo", [] { testing::sendOverLoopback(10, 100); }},
        {"vb renamed",
         [&] {
             ASSERT_TRUE(ns->ip("link set vb down"));
             ASSERT_TRUE(ns->ip("link set vb name vc"));
         }},
        {"va down", [&] { ASSERT_TRUE(ns->ip("link set va down")); }},
        {"link added", [&] { ASSERT_TRUE(ns->ip("link add vd type veth peer name ve")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> again, fresh;
        const auto bytesOf = [](const MIB_IF_TABLE2* table) {
            const auto* begin = reinterpret_cast<const std::byte*>(table->Table);
            return std::vector<std::byte>(begin, begin + table->NumEntries * sizeof(MIB_IF_ROW2));
        };
        ASSERT_TRUE(ns->inside([&] {
            TMIBIfArray rows;
            ASSERT_TRUE(GetIfTableArray(rows));
            PMIB_IF_TABLE2 first = nullptr;
            ASSERT_EQ(GetIfTable2(&first), NO_ERROR);
            FreeMibTable(first);
            c.change();
            ASSERT_TRUE(GetIfTableArray(rows));
            for (int attempt = 0; attempt < 5 && (attempt == 0 || again != fresh); ++attempt) {
                PMIB_IF_TABLE2 made = nullptr;
                PMIB_IF_TABLE2 other = nullptr;
                ASSERT_EQ(GetIfTable2(&made), NO_ERROR);
                ASSERT_EQ(GetIfTable2(&other), NO_ERROR);
                again = bytesOf(made);
                fresh = bytesOf(other);
                FreeMibTable(other);
                FreeMibTable(made);
            }
        }));
        ASSERT_EQ(again.size(), fresh.size());
        EXPECT_TRUE(again == fresh) << "the table made again differs from a fresh one";
    }
}

TEST_F(KernelTable2, AloneTheTableReadsTheKernelAndAnswersUnknownRowsAsNotFound)
{
    TMIBIf2Array wide;
    bool read = false;
    DWORD unknown = 0;
    DWORD nothing = 0;
    DWORD noRow = 0;
    ASSERT_TRUE(ns->inside([&] {
        read = GetIfTable2Array(wide);
        MIB_IF_ROW2 row{};
        row.InterfaceIndex = 999'999;
        unknown = GetIfEntry2(&row);
        MIB_IF_ROW2 empty{};
        nothing = GetIfEntry2(&empty);
        noRow = GetIfEntry2(nullptr);
    }));
    ASSERT_TRUE(read);
    const json links = json::parse(ns->ipJson("link show"));
    ASSERT_EQ(wide.size(), links.size());
    for (const json& link : links) {
        const std::string name = link.at("ifname");
        const auto row = std::find_if(wide.begin(), wide.end(),
                                      [&](const MIB_IF_ROW2& r) { return aliasOf(r) == name; });
        ASSERT_NE(row, wide.end()) << name;
        EXPECT_EQ(row->InterfaceIndex, link.at("ifindex").get<NET_IFINDEX>()) << name;
    }
    EXPECT_EQ(unknown, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(nothing, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(noRow, ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace brisvale::platform
