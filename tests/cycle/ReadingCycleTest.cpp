// The cycle that the window and --serve share: each usable reading counted in the history and
// published on the board; vanished interfaces drop out of the next figures, a failed reading
// leaves the last ones, and the adapters' totals follow the history.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Figures.h"
#include "PlatformDouble.h"
#include "ReadingCycle.h"
#include "TrafficHistory.h"

namespace {

using brisvale::cycle::ReadingCycle;
using brisvale::metrics::Board;
using brisvale::testing::ifTable;
using brisvale::testing::ifTable2;
using brisvale::testing::makeIfRow;
using brisvale::testing::makeIfRow2;

struct Interface {
    DWORD index;
    const char* name;
    ULONG64 in;
    ULONG64 out;
    ULONG64 speed;  // bits per second
};

// The platform's tables as they stand: the rows and their 64-bit counters.
void tablesAre(const std::vector<Interface>& interfaces)
{
    brisvale::testing::resetPlatform();
    for (const Interface& i : interfaces) {
        MIB_IFROW row = makeIfRow(i.index, static_cast<DWORD>(i.in), static_cast<DWORD>(i.out));
        row.dwOperStatus = IF_OPER_STATUS_OPERATIONAL;
        row.dwPhysAddrLen = 6;
        row.bPhysAddr[5] = static_cast<BYTE>(i.index);
        for (std::size_t c = 0; i.name[c] != 0; ++c)
            row.wszName[c] = static_cast<unsigned char>(i.name[c]);
        ifTable().rows.push_back(row);
        ifTable2().rows.push_back(makeIfRow2(i.index, i.in, i.out, i.speed));
    }
}

std::vector<std::string> namesOn(const Board& board)
{
    std::vector<std::string> names;
    for (const auto& link : board.copy().interfaces)
        names.push_back(link.name);
    return names;
}

class ReadingCycleTest : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "brisvale-reading-cycle";
    void SetUp() override { std::filesystem::remove_all(folder); }
    void TearDown() override
    {
        brisvale::testing::resetPlatform();
        std::filesystem::remove_all(folder);
    }
    brisvale::history::HistoryOptions options()
    {
        brisvale::history::HistoryOptions o;
        o.file = folder / "history.sqlite3";
        o.bootId = [] { return std::string("boot"); };
        return o;
    }
};

TEST_F(ReadingCycleTest, PublishesEachUsableReadingAndKeepsTheLastOneOverAFailure)
{
    brisvale::history::TrafficHistory history(options());
    ASSERT_TRUE(history.writing()) << history.message();
    Board board;
    ReadingCycle cycle(&history);
    cycle.setBoard(&board);

    tablesAre({{2, "eth0", 1000, 100, 1'000'000'000}, {7, "veth7", 50, 60, 0}});
    ASSERT_TRUE(cycle.step());
    EXPECT_EQ(namesOn(board), (std::vector<std::string>{"eth0", "veth7"}));
    const auto first = board.copy();
    EXPECT_EQ(first.interfaces[0].received, 1000U);
    EXPECT_EQ(first.interfaces[0].speedBytes, 125'000'000U);
    EXPECT_EQ(first.interfaces[1].speedBytes, 0U) << "unknown";
    EXPECT_TRUE(first.historyWritable);

    // veth7 vanished: it drops out of the next figures; eth0's traffic reaches the adapter.
    tablesAre({{2, "eth0", 1500, 400, 1'000'000'000}});
    ASSERT_TRUE(cycle.step());
    EXPECT_EQ(namesOn(board), std::vector<std::string>{"eth0"});
    const auto second = board.copy();
    ASSERT_FALSE(second.adapters.empty());
    EXPECT_EQ(second.adapters[0].name, "eth0");
    EXPECT_EQ(second.adapters[0].mac, "00-00-00-00-00-02");
    EXPECT_EQ(second.adapters[0].allTime, (brisvale::history::Amount{500, 300}));

    // A table that cannot be read tells nothing: the last figures stay.
    ifTable().script.push_back({ERROR_GEN_FAILURE, {}, {}, {}});
    ifTable().script.push_back({ERROR_GEN_FAILURE, {}, {}, {}});
    EXPECT_FALSE(cycle.step());
    EXPECT_EQ(namesOn(board), std::vector<std::string>{"eth0"});
    EXPECT_EQ(board.copy().adapters[0].allTime, (brisvale::history::Amount{500, 300}));
}

TEST_F(ReadingCycleTest, ABoardSetLaterGetsTheLastReadingAtOnce)
{
    ReadingCycle cycle;
    Board board;
    tablesAre({{3, "wlan0", 5, 6, 0}});
    ASSERT_TRUE(cycle.step());
    cycle.setBoard(&board);
    EXPECT_EQ(namesOn(board), std::vector<std::string>{"wlan0"});
    EXPECT_FALSE(board.copy().historyWritable) << "no history";
    EXPECT_TRUE(board.copy().adapters.empty());
}

}  // namespace
