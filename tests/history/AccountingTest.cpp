// What the history counts and on which day: totals per day and month, local midnight, daylight
// saving time, adapters that change, the carry-over within a boot, two instances, 64-bit sums.

#include <gtest/gtest.h>

#include <array>
#include <csignal>

#include <sqlite3.h>

#include "HistoryFixture.h"
#include "LocalDay.h"

namespace brisvale::testing {
namespace {

using history::AdapterTables;
using history::Amount;
using history::PeriodRow;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr DWORD Eth0 = 2;

TEST_F(HistoryTest, AddsCounterDifferencesPerDayAndMonth)
{
    auto history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    EXPECT_EQ(history->message(), "");

    // The first reading is where counting starts: nothing before it is counted.
    wall = utc(2026, 11, 30, 20);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5000, 7000)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5100, 7010)});
    wall = utc(2026, 12, 1, 9);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5300, 7040)});
    wall = utc(2026, 12, 12, 9);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 6300, 7140)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 6300, 7140)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 6400, 7150)});

    // Held in memory and shown before any batch.
    EXPECT_TRUE(readDays(file()).empty());
    const auto shown = history->tablesFor(Eth0);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->adapter, (history::AdapterKey{"eth0", "02-0A-BC-3D-EF-01"}));
    EXPECT_EQ(shown->month, "2026-12");
    EXPECT_EQ(shown->monthTotal, (Amount{1300, 140}));
    const std::vector<PeriodRow> days{
        {"2026-12-12", {1100, 110}}, {"2026-12-01", {200, 30}}, {"2026-11-30", {100, 10}}};
    EXPECT_EQ(shown->days, days);
    const std::vector<PeriodRow> months{{"2026-12", {1300, 140}}, {"2026-11", {100, 10}}};
    EXPECT_EQ(shown->months, months);

    ASSERT_TRUE(history->flush());
    const std::vector<DayRow> onFile{{"eth0", "02-0A-BC-3D-EF-01", "2026-11-30", 100, 10},
                                     {"eth0", "02-0A-BC-3D-EF-01", "2026-12-01", 200, 30},
                                     {"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 1100, 110}};
    EXPECT_EQ(readDays(file()), onFile);
    // The same tables from the file alone.
    EXPECT_EQ(history->tablesFor(Eth0)->days, days);
    history.reset();
    EXPECT_EQ(readDays(file()), onFile);
}

TEST_F(HistoryTest, FileIsInWalModeWithTheDocumentedTables)
{
    open()->flush();
    EXPECT_EQ(
        queryInt(file(), "SELECT count(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'"), 1);
    EXPECT_EQ(queryInt(file(), "SELECT version FROM schema_version"), 3);
    // sqlite_sequence is SQLite's own, for the adapters' AUTOINCREMENT.
    EXPECT_EQ(queryInt(file(),
                       "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                       "('adapters', 'days', 'interface_counters', 'schema_version', "
                       "'sqlite_sequence')"),
              5);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), 5);
}

TEST_F(HistoryTest, TablesShowTheLast31DaysAnd12MonthsNewestFirstWithTodayAlways)
{
    auto history = open();
    DWORD counter = 0;
    // A day of traffic every 10 days for 400 days, the last on 2026-12-03.
    wall = utc(2025, 10, 29);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, counter, 0)});
    for (int i = 0; i < 40; ++i) {
        wall += hours(24 * 10);
        counter += 1000;
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, counter, 0)});
    }
    history->flush();
    wall = utc(2026, 12, 12);
    const AdapterTables tables = *history->tablesFor(Eth0);
    ASSERT_FALSE(tables.days.empty());
    EXPECT_EQ(tables.days.front(), (PeriodRow{"2026-12-12", {}}));
    // 30 days back is the oldest day shown; the day with traffic before that, 2026-11-03, is not.
    EXPECT_EQ(tables.days.back().period, "2026-11-13");
    EXPECT_EQ(tables.days.size(), 4u);
    for (std::size_t i = 1; i < tables.days.size(); ++i)
        EXPECT_GT(tables.days[i - 1].period, tables.days[i].period);
    ASSERT_EQ(tables.months.size(), 12u);
    EXPECT_EQ(tables.months.front().period, "2026-12");
    EXPECT_EQ(tables.months.back().period, "2026-01");
    EXPECT_EQ(tables.monthTotal, (Amount{1000, 0}));
}

TEST_F(HistoryTest, BytesGoToTheLocalDayOfTheirCycleAcrossMidnightAndAClockSetBack)
{
    ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    auto history = open();
    // 23:59:59 local on 12 December is 22:59:59 UTC.
    wall = utc(2026, 12, 12, 22, 59, 58);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 100, 1)});  // 23:59:59
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 300, 3)});  // 00:00:00
    // The clock is set back by two minutes: its bytes belong to the day the clock shows.
    wall -= minutes(2);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 700, 7)});
    wall += minutes(5);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1500, 15)});
    history->flush();
    const std::vector<DayRow> expected{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 500, 5},
                                       {"eth0", "02-0A-BC-3D-EF-01", "2026-12-13", 1000, 10}};
    EXPECT_EQ(readDays(file()), expected);
}

TEST_F(HistoryTest, DaylightSavingTimeChangesKeepBytesOnTheirLocalDay)
{
    ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        std::chrono::system_clock::time_point time;
        const char* day;
    };
    // Local midnight is 23:00 UTC in winter and 22:00 UTC in summer; the day of the change has
    // 23 hours in spring and 25 in autumn.
    const Case cases[] = {
        {utc(2026, 3, 28, 22, 59), "2026-03-28"},  {utc(2026, 3, 28, 23, 1), "2026-03-29"},
        {utc(2026, 3, 29, 21, 59), "2026-03-29"},  {utc(2026, 3, 29, 22, 1), "2026-03-30"},
        {utc(2026, 10, 24, 21, 59), "2026-10-24"}, {utc(2026, 10, 24, 22, 1), "2026-10-25"},
        {utc(2026, 10, 25, 22, 59), "2026-10-25"}, {utc(2026, 10, 25, 23, 1), "2026-10-26"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(history::dayText(history::localDayNumber(c.time)), c.day) << c.day;

    // The same through the accounting: each cycle's bytes land on its local day.
    auto history = open();
    wall = utc(2026, 3, 28, 22, 0);
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    DWORD counter = 0;
    for (const Case& c : cases) {
        wall = c.time;
        counter += 10;
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, counter, 0)});
    }
    history->flush();
    std::vector<DayRow> expected;
    for (const char* day :
         {"2026-03-28", "2026-03-29", "2026-03-30", "2026-10-24", "2026-10-25", "2026-10-26"})
        expected.push_back({"eth0", "02-0A-BC-3D-EF-01", day, 0, 0});
    for (const Case& c : cases)
        for (DayRow& row : expected)
            if (row.day == c.day)
                row.rx += 10;
    EXPECT_EQ(readDays(file()), expected);
}

TEST_F(HistoryTest, AnAdapterIsItsNameAndHardwareAddress)
{
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1000, 100)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 2000, 200)});
    // Renamed at the same index: another adapter from here on; what passed since the last
    // reading goes to the adapter that holds the interface now.
    cycle(*history, {adapterRow(Eth0, u"wan0", MacA, 2500, 250)});
    cycle(*history, {adapterRow(Eth0, u"wan0", MacA, 3000, 300)});
    // A new address under the old name: another adapter again.
    cycle(*history, {adapterRow(Eth0, u"wan0", MacB, 3100, 310)});
    cycle(*history, {adapterRow(Eth0, u"wan0", MacB, 3300, 330)});
    // The first adapter made again under another index: its counters start from nothing, and
    // counting goes on in its own rows without a jump.
    cycle(*history,
          {adapterRow(9, u"eth0", MacA, 0, 0), adapterRow(Eth0, u"wan0", MacB, 3300, 330)});
    cycle(*history,
          {adapterRow(9, u"eth0", MacA, 40, 4), adapterRow(Eth0, u"wan0", MacB, 3300, 330)});
    EXPECT_EQ(history->tablesFor(9)->adapter.name, "eth0");
    EXPECT_EQ(history->tablesFor(Eth0)->adapter,
              (history::AdapterKey{"wan0", "02-0A-BC-3D-EF-02"}));
    EXPECT_FALSE(history->tablesFor(77).has_value());
    history->flush();
    const std::vector<DayRow> expected{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 1040, 104},
                                       {"wan0", "02-0A-BC-3D-EF-01", "2026-12-12", 1000, 100},
                                       {"wan0", "02-0A-BC-3D-EF-02", "2026-12-12", 300, 30}};
    EXPECT_EQ(readDays(file()), expected);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters"), 3);
}

// The description on file is the one the adapter's row gave when the adapter was first seen in a
// run, without its surrounding blanks; a later run brings the file the row's new one.
TEST_F(HistoryTest, AnAdaptersDescriptionIsItsRowsAsARunFirstSeesIt)
{
    {
        auto history = open();
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1000, 100, "  Intel Ethernet ")});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 2000, 200, "Intel Ethernet I219")});
        EXPECT_EQ(history->tablesFor(Eth0)->description, "Intel Ethernet");
        history->flush();
    }
    const std::string descriptionIs = "SELECT count(*) FROM adapters WHERE description = ";
    EXPECT_EQ(queryInt(file(), descriptionIs + "'Intel Ethernet'"), 1);
    advance(std::chrono::hours(1));
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 3000, 300, "Intel Ethernet I219")});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 4000, 400, "Intel Ethernet I219")});
    history->flush();
    EXPECT_EQ(queryInt(file(), descriptionIs + "'Intel Ethernet I219'"), 1);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters"), 1);
}

TEST_F(HistoryTest, CountsEveryCycleWhateverTheRecordsDoAndNothingForAMissingSnapshot)
{
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0), adapterRow(3, u"eth1", MacB, 0, 0)});
    // A cycle without a snapshot feeds nothing; the next one carries everything since.
    cycle(*history, {});
    cycle(*history,
          {adapterRow(Eth0, u"eth0", MacA, 200, 20), adapterRow(3, u"eth1", MacB, 70, 7)});
    // A snapshot without eth0: it is gone, and an interface of its index that shows later is
    // counted from its first reading.
    cycle(*history, {adapterRow(3, u"eth1", MacB, 80, 8)});
    cycle(*history,
          {adapterRow(Eth0, u"eth0", MacA, 500, 50), adapterRow(3, u"eth1", MacB, 90, 9)});
    history->flush();
    const std::vector<DayRow> expected{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 200, 20},
                                       {"eth1", "02-0A-BC-3D-EF-02", "2026-12-12", 90, 9}};
    EXPECT_EQ(readDays(file()), expected);
}

// Users may query and tidy the file with sqlite3 while the program runs: rows they delete stay
// deleted, and a VACUUM that numbers the rows anew sends no bytes to another adapter's row.
TEST_F(HistoryTest, RowsChangedByAnotherProgramAreRespected)
{
    auto history = open();
    const auto rows = [](DWORD a, DWORD b) {
        return std::vector{adapterRow(Eth0, u"eth0", MacA, a, 0),
                           adapterRow(3, u"eth1", MacB, b, 0)};
    };
    cycle(*history, rows(0, 0));
    wall -= hours(24);
    cycle(*history, rows(10, 20));
    wall += hours(24);
    cycle(*history, rows(110, 220));
    ASSERT_TRUE(history->flush());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM days WHERE day = '2026-12-11'; VACUUM;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    cycle(*history, rows(111, 222));
    ASSERT_TRUE(history->flush());
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 101, 0},
                                   {"eth1", "02-0A-BC-3D-EF-02", "2026-12-12", 202, 0}}));
    sqlite3_open(file().c_str(), &other);
    sqlite3_exec(other, "DELETE FROM days", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    cycle(*history, rows(112, 224));
    ASSERT_TRUE(history->flush());
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 1, 0},
                                   {"eth1", "02-0A-BC-3D-EF-02", "2026-12-12", 2, 0}}));
}

TEST_F(HistoryTest, TotalsGoPast32Bits)
{
    auto history = open();
    DWORD counter = 0;
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, counter, counter)});
    // Each step is 1.75 GiB a second (a link of unknown speed may carry that): the 32-bit
    // counter wraps every two or three cycles.
    constexpr DWORD Step = 0x70000000;
    for (int i = 0; i < 10; ++i) {
        counter += Step;
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, counter, counter)});
        if (i == 4)
            history->flush();
    }
    history->flush();
    const std::uint64_t total = 10ull * Step;
    ASSERT_GT(total, 0xFFFFFFFFull);
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", total, total}}));
    EXPECT_EQ(history->tablesFor(Eth0)->monthTotal, (Amount{total, total}));
}

// A table with 64-bit counters (GetIfTable2's) needs no guess: any step forward is traffic, and
// a reading below the last one a counter that started again, within a run and across one.
TEST_F(HistoryTest, SixtyFourBitReadingsCountEveryStepAndRestartsFromTheirNewReading)
{
    const std::array<UCHAR, 6> mac{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
    const auto reading = [&mac](std::uint64_t in) {
        return std::vector{history::CounterReading{Eth0, u"eth0", mac, "", in, 2 * in, true, 0}};
    };
    constexpr std::uint64_t Step = 15ull << 30;  // 15 GiB a second
    {
        auto history = open();
        history->feedReadings(reading(0));
        for (std::uint64_t i = 1; i <= 4; ++i) {
            advance(seconds(1));
            history->feedReadings(reading(i * Step));
        }
        advance(seconds(1));
        history->feedReadings(reading(1000));  // started again
    }
    advance(seconds(5));
    auto history = open();
    history->feedReadings(reading(5000));
    history->flush();
    const std::uint64_t rx = 4 * Step + 1000 + 4000;
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", rx, 2 * rx}}));
    history.reset();
    history = open();
    history->feedReadings(reading(700));  // started again while no run counted
    history.reset();
    EXPECT_EQ(readDays(file()).front().rx, rx + 700);
}

TEST_F(HistoryTest, BatchesAtMostOnceABatchIntervalAndAtTheEnd)
{
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    for (int i = 1; i <= 59; ++i)
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, DWORD(i * 10), 0)});
    EXPECT_TRUE(readDays(file()).empty());
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 600, 0)});  // a minute after the start
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 600, 0}}));
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 610, 0)});
    EXPECT_EQ(readDays(file()).front().rx, 600u);
    // A normal end writes what is left.
    history.reset();
    EXPECT_EQ(readDays(file()).front().rx, 610u);
}

// A second run within the same boot adds what passed while no run was counting, when the
// reading on file was taken of the same interface.
TEST_F(HistoryTest, CarriesOverWithinOneBoot)
{
    struct Case {
        const char* name;
        std::string bootId;
        DWORD index;
        DWORD in;
        DWORD out;
        std::uint64_t rx;
        std::uint64_t tx;
    };
    const Case cases[] = {
        {"same boot", "boot-1", Eth0, 1500, 1300, 500 + 500, 300 + 300},
        {"another boot", "boot-2", Eth0, 1500, 1300, 500, 300},
        {"another interface index", "boot-1", 7, 1500, 1300, 500, 300},
        // More than 4 GiB a second is no wrap: the counter started again, and all it counted
        // since is new.
        {"counter started again", "boot-1", Eth0, 400, 1300, 500 + 400, 300 + 300},
        {"no boot id", "", Eth0, 1500, 1300, 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        const std::filesystem::path path = own.path() / "history.sqlite3";
        bootId = c.bootId.empty() ? "" : "boot-1";
        {
            auto o = options();
            o.file = path;
            history::TrafficHistory first(o);
            cycle(first, {adapterRow(Eth0, u"eth0", MacA, 500, 700)});
            cycle(first, {adapterRow(Eth0, u"eth0", MacA, 1000, 1000)});
        }
        bootId = c.bootId;
        auto o = options();
        o.file = path;
        history::TrafficHistory second(o);
        cycle(second, {adapterRow(c.index, u"eth0", MacA, c.in, c.out)});
        EXPECT_EQ(second.tablesFor(c.index)->days.front().bytes, (Amount{c.rx, c.tx}));
        second.flush();
        EXPECT_EQ(readDays(path).front(),
                  (DayRow{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", c.rx, c.tx}));
    }
}

// After a run that ended without its last batch, the next run counts exactly what the file
// lacks: the readings on file belong to the amounts on file.
TEST_F(HistoryTest, CarryOverAfterALostBatchCountsEveryByteOnce)
{
    const int status = inChild([this] {
        auto history = open();
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
        history->flush();
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 250, 25)});
        // Killed before its next batch: what it held in memory is lost.
        raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 100, 10}}));
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 400, 40)});
    history->flush();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 400, 40}}));
}

// A laptop with an address per network: the address changes and later changes back at the same
// interface, with the program started again in between. Every byte the counters passed is on
// file once, under the address it passed under.
TEST_F(HistoryTest, AnAddressChangedAndBackAcrossARestartIsCountedOnce)
{
    {
        auto history = open();
        cycle(*history, {adapterRow(Eth0, u"wlan0", MacA, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"wlan0", MacA, 1'000'000, 10)});
        cycle(*history, {adapterRow(Eth0, u"wlan0", MacB, 3'000'000, 30)});
    }
    advance(seconds(30));
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"wlan0", MacB, 5'500'000, 55)});
    cycle(*history, {adapterRow(Eth0, u"wlan0", MacA, 8'336'000, 83)});
    history.reset();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{
                  {"wlan0", "02-0A-BC-3D-EF-01", "2026-12-12", 1'000'000 + 2'836'000, 10 + 28},
                  {"wlan0", "02-0A-BC-3D-EF-02", "2026-12-12", 2'000'000 + 2'500'000, 20 + 25}}));
    EXPECT_EQ(queryInt(file(), "SELECT sum(rx_bytes) FROM days"), 8'336'000);
}

// A container or VPN restarting makes its device anew with the same name, address and index:
// its counters start again from nothing, which is no wrap of 4 GiB.
TEST_F(HistoryTest, ADeviceMadeAgainWhileRunningCountsFromItsNewCounters)
{
    for (const DWORD speed : {DWORD{0}, DWORD{1'000'000'000}, DWORD{0xFFFFFFFF}}) {
        SCOPED_TRACE(speed);
        std::filesystem::remove_all(file().parent_path());
        auto history = open();
        const auto row = [speed](DWORD in, DWORD out) {
            MIB_IFROW r = adapterRow(Eth0, u"vpn0", MacA, in, out);
            r.dwSpeed = speed;
            return std::vector{r};
        };
        cycle(*history, row(10'000'000, 8'000'000));
        cycle(*history, row(10'004'000, 8'002'000));
        cycle(*history, row(3000, 1000));  // made again
        cycle(*history, row(5000, 1500));
        history->flush();
        EXPECT_EQ(readDays(file()),
                  (std::vector<DayRow>{{"vpn0", "02-0A-BC-3D-EF-01", "2026-12-12", 9000, 3500}}));
    }
}

// A file of the first layout kept one reading per adapter. It opens, its days stay, and a reading
// goes over to its interface where it is the only one of that interface index; where two adapters
// left readings at one index (an address that changed) neither is taken, so nothing is counted
// twice.
TEST_F(HistoryTest, AFileOfTheFirstLayoutIsBroughtToThisOne)
{
    std::filesystem::create_directories(file().parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    const char* firstLayout = R"sql(
        CREATE TABLE schema_version (version INTEGER NOT NULL);
        CREATE TABLE adapters (id INTEGER PRIMARY KEY, name TEXT NOT NULL, mac TEXT NOT NULL,
                               description TEXT NOT NULL, UNIQUE (name, mac));
        CREATE TABLE days (adapter_id INTEGER NOT NULL REFERENCES adapters(id), day TEXT NOT NULL,
                           rx_bytes INTEGER NOT NULL, tx_bytes INTEGER NOT NULL,
                           PRIMARY KEY (adapter_id, day));
        CREATE TABLE last_counters (boot_id TEXT NOT NULL, readings BLOB NOT NULL);
        INSERT INTO schema_version VALUES (1);
        INSERT INTO adapters VALUES (1, 'eth0', '02-0A-BC-3D-EF-01', ''),
                                    (2, 'wlan0', '02-0A-BC-3D-EF-01', ''),
                                    (3, 'wlan0', '02-0A-BC-3D-EF-02', '');
        INSERT INTO days VALUES (1, '2026-12-11', 77, 7);
        -- adapter id (64 bits), interface index, in, out (32 bits each), little-endian
        INSERT INTO last_counters VALUES ('boot-1',
            X'0100000000000000' || X'02000000' || X'E8030000' || X'64000000' ||
            X'0200000000000000' || X'05000000' || X'10270000' || X'00000000' ||
            X'0300000000000000' || X'05000000' || X'20270000' || X'00000000');
    )sql";
    ASSERT_EQ(sqlite3_exec(db, firstLayout, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    EXPECT_EQ(queryInt(file(), "SELECT version FROM schema_version"), 3);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM sqlite_schema WHERE name = 'last_counters'"),
              0);
    cycle(*history,
          {adapterRow(Eth0, u"eth0", MacA, 1500, 150), adapterRow(5, u"wlan0", MacA, 10'500, 0)});
    history->flush();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-11", 77, 7},
                                   {"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 500, 50}}));
}

TEST_F(HistoryTest, ASecondInstanceReadsAndTakesOverWhenTheFirstEnds)
{
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first->writing());
    EXPECT_FALSE(second->writing());
    EXPECT_TRUE(second->readable());
    EXPECT_EQ(second->message(), "Another Brisvale keeps the history; this one only shows it");

    const auto both = [&](const std::vector<MIB_IFROW>& rows) {
        if (first)
            first->feed(rows);
        second->feed(rows);
        advance(seconds(1));
    };
    both({adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    both({adapterRow(Eth0, u"eth0", MacA, 100, 10)});
    first->flush();
    // The reader shows what the writer has written.
    EXPECT_EQ(second->tablesFor(Eth0)->monthTotal, (Amount{100, 10}));
    both({adapterRow(Eth0, u"eth0", MacA, 300, 30)});
    first.reset();
    both({adapterRow(Eth0, u"eth0", MacA, 600, 60)});
    EXPECT_FALSE(second->writing());
    advance(seconds(60));
    both({adapterRow(Eth0, u"eth0", MacA, 1000, 100)});
    EXPECT_TRUE(second->writing());
    EXPECT_EQ(second->message(), "");
    both({adapterRow(Eth0, u"eth0", MacA, 1100, 110)});
    second->flush();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 1100, 110}}));
}

}  // namespace
}  // namespace brisvale::testing
