// The accounting's rules alone, without a file: what a counter passed between two readings
// (wraps against restarts), which adapter each difference goes to as interfaces change hands,
// restart and come back, and what it holds where interfaces come and go all day.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Accounting.h"

namespace brisvale::testing {
namespace {

using history::Accounting;
using history::CounterReading;
using history::InterfaceReading;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;

TEST(CounterRulesTest, ACounterThatGoesBackStartedAgainWhenTheLinkCouldHaveCarriedIt)
{
    struct Case {
        const char* name;
        std::uint64_t last;
        std::uint64_t now;
        bool wide;
        std::uint64_t speed;
        std::optional<milliseconds> elapsed;
        std::uint64_t counted;
    };
    constexpr std::uint64_t Gbit = 1'000'000'000;
    const Case cases[] = {
        {"64-bit, onwards", 5'000'000'000, 5'000'001'000, true, 0, seconds(1), 1000},
        {"64-bit, past 2^32", Wrap - 10, Wrap + 10, true, 0, seconds(1), 20},
        {"64-bit, back: started again", 5'000'000'000, 700, true, 0, seconds(1), 700},
        {"64-bit, back by one", 1001, 1000, true, 100 * Gbit, seconds(60), 1000},
        // Drivers that sum per-queue counters go back a little after a reconfiguration: 10 GB
        // then 9.99 GB is no restart that counted 9.99 GB in a second.
        {"64-bit, back a little: nothing passed", 10'000'000'000, 9'990'000'000, true, 0,
         seconds(1), 0},
        {"64-bit, back a little, time of the last reading unknown", 10'000'000'000, 9'990'000'000,
         true, 0, std::nullopt, 0},
        {"64-bit, started again within what 10 Gbit/s carry in a second", 10'000'000'000,
         2'500'000'000, true, 10 * Gbit, seconds(1), 2'500'000'000},
        {"64-bit, just above it: nothing passed", 10'000'000'000, 2'500'000'001, true, 10 * Gbit,
         seconds(1), 0},
        {"64-bit, back a little after an hour: a restart fits the link", 10'000'000'000,
         9'990'000'000, true, 0, seconds(3600), 9'990'000'000},
        {"32-bit, onwards", 1000, 5000, false, 0, seconds(1), 4000},
        {"32-bit, high bits of a reading ignored", Wrap + 1000, 2 * Wrap + 5000, false, 0,
         seconds(1), 4000},
        {"32-bit, wraps at 1 Gbit/s", Wrap - 100'000'000, 20'000'000, false, Gbit, seconds(1),
         120'000'000},
        {"32-bit, more than 1 Gbit/s carries in a second: started again", 10'000'000, 3000, false,
         Gbit, seconds(1), 3000},
        {"32-bit, the same after four minutes is a wrap", 10'000'000, 3000, false, Gbit,
         seconds(240), Wrap - 10'000'000 + 3000},
        {"32-bit, unknown speed, a wrap of up to 2 GiB a second", Wrap - 1'000'000'000, 5000, false,
         0, seconds(1), 1'000'005'000},
        {"32-bit, unknown speed, 4 GiB in a second: started again", 10'000'000, 3000, false, 0,
         seconds(1), 3000},
        {"32-bit, a cycle late by half a second allows half as much more", Wrap - 2'000'000'000,
         1'000'000'000, false, 0, milliseconds(1500), 3'000'000'000},
        {"32-bit, but not more", Wrap - 2'300'000'000, 1'000'000'000, false, 0, milliseconds(1500),
         1'000'000'000},
        {"32-bit, an index last read an hour ago: a wrap fits an unknown link", 10'000'000, 3000,
         false, 0, seconds(3600), Wrap - 10'000'000 + 3000},
        {"32-bit, an index last read an hour ago: more than 1 Mbit/s carry, started again",
         10'000'000, 3000, false, 1'000'000, seconds(3600), 3000},
        {"32-bit, time of the last reading unknown", 10'000'000, 3000, false, 0, std::nullopt,
         3000},
        {"32-bit, clock went back", Wrap - 1000, 1000, false, 0, milliseconds(-5000), 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history::counterDifference(c.last, c.now, c.wide, c.speed, c.elapsed), c.counted)
            << c.name;
}

// One cycle's interface as a test writes it.
struct Row {
    DWORD index;
    std::u16string name;
    UCHAR mac;  // the last byte of 02-00-00-00-00-xx
    std::uint64_t in;
};

// Runs the cycles (one second apart) through an accounting that restores `saved` first, and
// gives each adapter's received total by "name/xx" and the readings left to save.
struct Outcome {
    std::map<std::string, std::uint64_t> totals;
    std::vector<InterfaceReading> readings;
};

Outcome run(const std::vector<std::vector<Row>>& cycles,
            const std::vector<InterfaceReading>& saved = {}, std::int64_t startMs = 0)
{
    Accounting accounting;
    accounting.restore(saved);
    std::int64_t now = startMs;
    for (const auto& cycle : cycles) {
        std::vector<std::array<UCHAR, 6>> macs;
        macs.reserve(cycle.size());
        std::vector<CounterReading> readings;
        for (const Row& row : cycle) {
            macs.push_back({2, 0, 0, 0, 0, row.mac});
            readings.push_back({row.index, row.name, macs.back(), "", row.in, 0, true, 0});
        }
        accounting.count(readings, 1, now, true);
        now += 1000;
    }
    Outcome outcome;
    for (const auto& adapter : accounting.adapters()) {
        std::uint64_t total = 0;
        for (const auto& day : adapter->pending)
            total += day.bytes.rx;
        outcome.totals[adapter->key.name + "/" + adapter->key.mac.substr(15)] = total;
    }
    outcome.readings = accounting.readings();
    return outcome;
}

TEST(CounterRulesTest, EachDifferenceGoesToTheAdapterHoldingTheInterfaceNow)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Row>> cycles;
        std::map<std::string, std::uint64_t> totals;
    };
    const Case cases[] = {
        {"an address changes and changes back",
         {{{2, u"wlan0", 1, 0}},
          {{2, u"wlan0", 1, 100}},
          {{2, u"wlan0", 2, 300}},
          {{2, u"wlan0", 2, 600}},
          {{2, u"wlan0", 1, 1000}}},
         {{"wlan0/01", 100 + 400}, {"wlan0/02", 200 + 300}}},
        {"a rename",
         {{{2, u"eth0", 1, 0}}, {{2, u"wan0", 1, 50}}, {{2, u"wan0", 1, 70}}},
         {{"wan0/01", 70}}},
        {"an adapter made again under another index",
         {{{2, u"eth0", 1, 500}},
          {{2, u"eth0", 1, 600}},
          {{9, u"eth0", 1, 0}},
          {{9, u"eth0", 1, 40}}},
         {{"eth0/01", 140}}},
        {"an index that another adapter used in between",
         {{{2, u"a", 1, 1000}, {3, u"b", 2, 5000}},
          {{2, u"a", 1, 1100}, {3, u"b", 2, 5100}},
          {{2, u"b", 2, 1200}, {3, u"a", 1, 5200}},
          {{2, u"a", 1, 1300}, {3, u"b", 2, 5300}}},
         {{"a/01", 100 + 100 + 100}, {"b/02", 100 + 100 + 100}}},
        {"a device made again with the same name, address and index",
         {{{2, u"veth0", 1, 10'000'000}},
          {{2, u"veth0", 1, 10'004'000}},
          {{2, u"veth0", 1, 3000}},
          {{2, u"veth0", 1, 5000}}},
         {{"veth0/01", 4000 + 3000 + 2000}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.cycles).totals, c.totals) << c.name;
}

// A run that starts again within the boot carries on from the readings the last one left: the
// difference goes to whichever adapter holds the interface now, and readings of interfaces that
// its first snapshot does not see are dropped (those interfaces are gone).
TEST(CounterRulesTest, ARunStartedAgainCountsFromTheInterfacesReadings)
{
    const Outcome first = run({{{2, u"wlan0", 1, 0}, {3, u"eth1", 3, 70}},
                               {{2, u"wlan0", 1, 1000}, {3, u"eth1", 3, 80}},
                               {{2, u"wlan0", 2, 2000}, {3, u"eth1", 3, 90}}});
    EXPECT_EQ(first.totals, (std::map<std::string, std::uint64_t>{
                                {"wlan0/01", 1000}, {"wlan0/02", 1000}, {"eth1/03", 20}}));
    ASSERT_EQ(first.readings.size(), 2u);
    EXPECT_EQ(first.readings[0], (InterfaceReading{2, 2000, 0, true, 2000}));

    // The second run sees the address changed back, and eth1 not at all.
    const Outcome second =
        run({{{2, u"wlan0", 2, 2500}}, {{2, u"wlan0", 1, 3000}}}, first.readings, 60'000);
    EXPECT_EQ(second.totals,
              (std::map<std::string, std::uint64_t>{{"wlan0/02", 500}, {"wlan0/01", 500}}));
    EXPECT_EQ(second.readings, (std::vector{InterfaceReading{2, 3000, 0, true, 61'000}}));

    // Counters that started again since the last run (the device made anew): all they counted.
    const Outcome third = run({{{2, u"wlan0", 1, 800}}}, first.readings, 60'000);
    EXPECT_EQ(third.totals, (std::map<std::string, std::uint64_t>{{"wlan0/01", 800}}));
}

// Interfaces made and deleted all day (a container's veth ends, a VPN's tunnel): the readings,
// the adapters held and what a batch writes follow the interfaces there are, not those ever seen.
TEST(CounterRulesTest, WhatIsHeldStaysBoundedWhereInterfacesComeAndGo)
{
    constexpr int Rounds = 1000;
    constexpr int BatchEvery = 10;
    // Round r's snapshot; none for a cycle whose table could not be read.
    using Snapshot = std::function<std::optional<std::vector<Row>>(int r)>;
    const auto veth = [](int r) {
        return Row{DWORD(1000 + r), u"veth" + std::u16string(1, char16_t(u'a' + r % 26)), UCHAR(r),
                   std::uint64_t(r) * 10};
    };
    struct Case {
        const char* name;
        std::vector<InterfaceReading> restored;
        Snapshot snapshot;
        std::size_t readings;  // at the end
        std::size_t adapters;
    };
    std::vector<InterfaceReading> earlierRun;
    for (DWORD index = 5000; index < 5000 + Rounds; ++index)
        earlierRun.push_back({index, 100, 0, true, 0});
    const Case cases[] = {
        {"a new interface every cycle, the last one deleted",
         {},
         [&](int r) {
             return std::vector{Row{1, u"lo", 0, 0}, veth(r)};
         },
         2,
         2},
        {"readings of an earlier run whose interfaces are gone", earlierRun,
         [](int) {
             return std::vector{Row{1, u"lo", 0, 0}};
         },
         1, 1},
        {"interfaces gone while a table could not be read every other cycle", earlierRun,
         [&](int r) -> std::optional<std::vector<Row>> {
             if (r % 2 == 1)
                 return std::nullopt;
             return std::vector{Row{1, u"lo", 0, 0}, veth(r)};
         },
         2, 2},
        {"one adapter after another, each with traffic, then gone",
         {},
         [&](int r) {
             std::vector<Row> rows{Row{1, u"lo", 0, 0}};
             // Each lives six cycles, two at a time.
             for (int i = r / 3; i <= r / 3 + 1; ++i)
                 rows.push_back(Row{DWORD(1000 + i),
                                    u"tap" + std::u16string(1, char16_t(0x4E00 + i)), UCHAR(i),
                                    std::uint64_t(r - 3 * i + 3) * 100});
             return rows;
         },
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Accounting accounting;
        accounting.restore(c.restored);
        std::size_t most = 0;
        for (int r = 0; r < Rounds; ++r) {
            const std::optional<std::vector<Row>> rows = c.snapshot(r);
            // The readings' names are views into the rows, which live as long as they do.
            const std::vector<Row> held = rows.value_or(std::vector<Row>{});
            std::vector<std::array<UCHAR, 6>> macs;
            std::vector<CounterReading> readings;
            macs.reserve(held.size());
            for (const Row& row : held) {
                macs.push_back({2, 0, 0, 0, 0, row.mac});
                readings.push_back({row.index, row.name, macs.back(), "", row.in, 0, true, 0});
            }
            accounting.count(readings, 1, std::int64_t{r} * 1000, true, rows.has_value());
            accounting.takeNewAdapters();
            if (rows) {
                // The readings to write are those of the interfaces there are now.
                ASSERT_EQ(accounting.readings().size(), rows->size()) << "round " << r;
            }
            if (r % BatchEvery == BatchEvery - 1) {
                // A batch writes only the adapters that have something to write.
                most = std::max<std::size_t>(
                    most, std::count_if(accounting.adapters().begin(), accounting.adapters().end(),
                                        [](const auto& a) { return a->unsaved(); }));
                accounting.written();
            }
            // Held: the adapters of the interfaces there are, and those with amounts to write.
            ASSERT_LE(accounting.adapters().size(), std::size_t{3} * (BatchEvery + 2))
                << "round " << r;
        }
        accounting.written();
        EXPECT_EQ(accounting.readings().size(), c.readings);
        EXPECT_EQ(accounting.adapters().size(), c.adapters);
        EXPECT_LE(most, std::size_t{2} * BatchEvery);
    }
}

// An adapter forgotten once it held no interface and had nothing to write is a new one when it
// shows again: its row on file is looked up afresh, and it counts from its new first reading.
TEST(CounterRulesTest, AnAdapterThatComesBackIsLookedUpAgain)
{
    Accounting accounting;
    const std::array<UCHAR, 6> mac{2, 0, 0, 0, 0, 1};
    const auto cycle = [&](std::vector<CounterReading> readings, std::int64_t ms) {
        accounting.count(readings, 1, ms, true);
        return accounting.takeNewAdapters().size();
    };
    const CounterReading lo{1, u"lo", {}, "", 0, 0, true, 0};
    EXPECT_EQ(cycle({lo, {7, u"vpn0", mac, "", 100, 0, true, 0}}, 0), 2u);
    EXPECT_EQ(cycle({lo, {7, u"vpn0", mac, "", 300, 0, true, 0}}, 1000), 0u);
    EXPECT_EQ(cycle({lo}, 2000), 0u);
    // Gone, but with 200 bytes to write: held until the batch.
    ASSERT_NE(accounting.find({"vpn0", "02-00-00-00-00-01"}), nullptr);
    EXPECT_TRUE(accounting.unsaved());
    accounting.written();
    EXPECT_EQ(accounting.find({"vpn0", "02-00-00-00-00-01"}), nullptr);
    EXPECT_EQ(cycle({lo, {8, u"vpn0", mac, "", 50, 0, true, 0}}, 3000), 1u);
    EXPECT_EQ(cycle({lo, {8, u"vpn0", mac, "", 90, 0, true, 0}}, 4000), 0u);
    ASSERT_NE(accounting.find({"vpn0", "02-00-00-00-00-01"}), nullptr);
    EXPECT_EQ(accounting.find({"vpn0", "02-00-00-00-00-01"})->pending.front().bytes.rx, 40u);
}

}  // namespace
}  // namespace brisvale::testing
