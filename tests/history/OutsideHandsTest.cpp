// The history file and its lock under other programs' hands while the program runs: rows deleted
// with sqlite3 (whose foreign keys are off), the file or its lock deleted or replaced, a second
// start that finds the file half made, and a file of the second layout.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "HistoryFixture.h"
#include "InstanceLock.h"

namespace brisvale::testing {
namespace {

using history::Amount;
using std::chrono::seconds;

constexpr DWORD Eth0 = 2;
constexpr DWORD Veth = 40;
const Mac MacC{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x03};

// Runs SQL on the file as the sqlite3 shell does (foreign keys off); SQLite's result code.
int execOn(const std::filesystem::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open(file.c_str(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

std::filesystem::path withSuffix(std::filesystem::path path, const char* suffix)
{
    path += suffix;
    return path;
}

// A new adapter never takes an id that a row has used: days that a deleted adapter left behind
// never add into a new adapter's, within a run and in the next.
TEST_F(HistoryTest, LeftoverDaysOfADeletedAdapterNeverJoinANewOne)
{
    struct Case {
        const char* name;
        const char* sql;
        bool restart;  // the program started again before the new adapter shows
    };
    const Case cases[] = {
        {"the newest adapter deleted", "DELETE FROM adapters WHERE name LIKE 'veth%'", false},
        {"every adapter deleted", "DELETE FROM adapters", false},
        {"the newest adapter deleted, then a restart",
         "DELETE FROM adapters WHERE name LIKE 'veth%'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        auto history = open();
        cycle(*history,
              {adapterRow(Eth0, u"eth0", MacA, 0, 0), adapterRow(Veth, u"veth0", MacB, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1000, 0),
                         adapterRow(Veth, u"veth0", MacB, 5'210'000, 0)});
        ASSERT_TRUE(history->flush());
        ASSERT_EQ(execOn(file(), c.sql), SQLITE_OK);
        if (c.restart) {
            history.reset();
            history = open();
        }
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1000, 0),
                         adapterRow(Veth + 1, u"veth1", MacC, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 1000, 0),
                         adapterRow(Veth + 1, u"veth1", MacC, 208'400, 0)});
        ASSERT_TRUE(history->flush());
        EXPECT_EQ(history->tablesFor(Veth + 1)->monthTotal, (Amount{208'400, 0}));
        EXPECT_EQ(queryInt(file(), "SELECT sum(rx_bytes) FROM days JOIN adapters ON id = "
                                   "adapter_id WHERE name = 'veth1'"),
                  208'400);
        EXPECT_EQ(queryInt(file(), "SELECT id > (SELECT max(adapter_id) FROM days WHERE "
                                   "adapter_id <> adapters.id) FROM adapters WHERE name = 'veth1'"),
                  1);
    }
}

// After another program deleted an adapter's rows, a batch writes back only adapters with
// amounts: the deleted one comes back (under a new id) only when traffic comes for it.
TEST_F(HistoryTest, ADeletedAdapterStaysDeletedUntilItsTrafficComes)
{
    auto history = open();
    const auto rows = [](DWORD a, DWORD b) {
        return std::vector{adapterRow(Eth0, u"eth0", MacA, a, 0),
                           adapterRow(3, u"eth1", MacB, b, 0)};
    };
    cycle(*history, rows(0, 0));
    cycle(*history, rows(100, 200));
    ASSERT_TRUE(history->flush());
    const std::int64_t oldId = queryInt(file(), "SELECT id FROM adapters WHERE name = 'eth1'");
    ASSERT_EQ(execOn(file(), "DELETE FROM days WHERE adapter_id IN (SELECT id FROM adapters "
                             "WHERE name = 'eth1'); DELETE FROM adapters WHERE name = 'eth1'"),
              SQLITE_OK);

    cycle(*history, rows(150, 200));
    ASSERT_TRUE(history->flush());
    cycle(*history, rows(170, 200));
    ASSERT_TRUE(history->flush());
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'eth1'"), 0);
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 170, 0}}));

    cycle(*history, rows(170, 250));
    history.reset();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 170, 0},
                                   {"eth1", "02-0A-BC-3D-EF-02", "2026-12-12", 50, 0}}));
    EXPECT_GT(queryInt(file(), "SELECT id FROM adapters WHERE name = 'eth1'"), oldId);
}

// The file deleted (to start afresh) or moved away while the program runs: the next batch goes
// to a file at the path, with everything counted since the last batch, and the next ones too;
// a second instance that only reads goes over to that file.
TEST_F(HistoryTest, AFileDeletedOrMovedAwayWhileRunningLosesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> act;
        std::uint64_t leftBehind;  // what the file moved away holds
    };
    const Case cases[] = {
        {"deleted with its journal, shared memory and lock",
         [](const std::filesystem::path& f) {
             for (const char* suffix : {"", "-wal", "-shm", ".lock"})
                 std::filesystem::remove(withSuffix(f, suffix));
         },
         0},
        {"moved away alone",
         [](const std::filesystem::path& f) { std::filesystem::rename(f, withSuffix(f, ".old")); },
         100},
        {"replaced by another program's new file",
         [](const std::filesystem::path& f) {
             std::filesystem::rename(f, withSuffix(f, ".old"));
             execOn(f, "CREATE TABLE notes (text TEXT)");
         },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        auto history = open();
        auto reader = open();
        ASSERT_TRUE(reader->readable());
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
        ASSERT_TRUE(history->flush());
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 300, 30)});
        c.act(file());
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 600, 60)});
        EXPECT_TRUE(history->flush());
        EXPECT_EQ(history->message(), "");
        EXPECT_TRUE(history->writing());
        EXPECT_EQ(readDays(file()),
                  (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 500, 50}}));
        advance(seconds(60));
        cycle(*reader, {adapterRow(Eth0, u"eth0", MacA, 600, 60)});
        ASSERT_TRUE(reader->readable()) << reader->message();
        EXPECT_FALSE(reader->writing());
        EXPECT_EQ(reader->tablesFor(Eth0)->monthTotal, (Amount{500, 50}));
        reader.reset();
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 700, 70)});
        history.reset();
        EXPECT_EQ(readDays(file()),
                  (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 600, 60}}));
        if (c.leftBehind != 0) {
            EXPECT_EQ(readDays(withSuffix(file(), ".old")).front().rx, c.leftBehind);
        }
    }
}

// The lock file deleted (it looks stale to someone who sees a second window only show the
// history): a second instance takes a new lock, and the first gives the writing up at its next
// batch, dropping what it holds: the second counts from the readings on file, so every byte is
// on file once.
TEST_F(HistoryTest, ALockFileDeletedNeverMakesTwoWriters)
{
    const std::filesystem::path lock = withSuffix(file(), ".lock");
    auto first = open();
    cycle(*first, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    cycle(*first, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
    ASSERT_TRUE(first->flush());
    ASSERT_TRUE(std::filesystem::remove(lock));

    auto second = open();
    ASSERT_TRUE(second->writing()) << second->message();
    const auto both = [&](const std::vector<MIB_IFROW>& rows) {
        first->feed(rows);
        second->feed(rows);
        advance(seconds(1));
    };
    both({adapterRow(Eth0, u"eth0", MacA, 300, 30)});
    EXPECT_TRUE(first->flush());
    EXPECT_FALSE(first->writing());
    EXPECT_TRUE(first->readable());
    EXPECT_EQ(first->message(), "Another Brisvale keeps the history; this one only shows it");
    both({adapterRow(Eth0, u"eth0", MacA, 600, 60)});
    first.reset();
    second.reset();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 600, 60}}));

    // Deleted with no second instance about: the writer locks the file at the path again, and
    // an instance started afterwards only reads.
    first = open();
    ASSERT_TRUE(first->writing());
    ASSERT_TRUE(std::filesystem::remove(lock));
    cycle(*first, {adapterRow(Eth0, u"eth0", MacA, 700, 70)});
    EXPECT_TRUE(first->flush());
    EXPECT_TRUE(first->writing());
    EXPECT_TRUE(std::filesystem::exists(lock));
    second = open();
    EXPECT_FALSE(second->writing());
}

// Two starts on a fresh install: the second finds the lock held and a file that the first has
// not made its tables in yet. It cannot show anything, but goes on trying the lock as a reader
// does, and writes once the first has gone.
TEST_F(HistoryTest, ASecondStartThatCannotReadTheFileYetTakesOverLater)
{
    std::filesystem::create_directories(file().parent_path());
    history::InstanceLock held;
    ASSERT_EQ(held.acquire(withSuffix(file(), ".lock")), history::InstanceLock::Outcome::Acquired);
    ASSERT_EQ(execOn(file(), "PRAGMA user_version"), SQLITE_OK);  // made, still empty

    auto second = open();
    EXPECT_FALSE(second->readable());
    EXPECT_NE(second->message().find("no such table: adapters"), std::string::npos)
        << second->message();
    advance(seconds(60));
    cycle(*second, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    EXPECT_FALSE(second->writing());

    held.release();
    advance(seconds(60));
    cycle(*second, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
    EXPECT_TRUE(second->writing()) << second->message();
    cycle(*second, {adapterRow(Eth0, u"eth0", MacA, 300, 30)});
    second.reset();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 200, 20}}));
}

// A file of the second layout: adapters made again with AUTOINCREMENT and the permanent address
// column, the same ids, the days and the readings kept; the next id goes above every id that
// days refer to, a deleted adapter's included.
TEST_F(HistoryTest, AFileOfTheSecondLayoutIsBroughtToTheThird)
{
    std::filesystem::create_directories(file().parent_path());
    const char* secondLayout = R"sql(
        CREATE TABLE schema_version (version INTEGER NOT NULL);
        CREATE TABLE adapters (id INTEGER PRIMARY KEY, name TEXT NOT NULL, mac TEXT NOT NULL,
                               description TEXT NOT NULL, UNIQUE (name, mac));
        CREATE TABLE days (adapter_id INTEGER NOT NULL REFERENCES adapters(id), day TEXT NOT NULL,
                           rx_bytes INTEGER NOT NULL, tx_bytes INTEGER NOT NULL,
                           PRIMARY KEY (adapter_id, day));
        CREATE TABLE interface_counters (boot_id TEXT NOT NULL, readings BLOB NOT NULL);
        INSERT INTO schema_version VALUES (2);
        INSERT INTO adapters VALUES (1, 'eth0', '02-0A-BC-3D-EF-01', 'Ethernet'),
                                    (2, 'wlan0', '02-0A-BC-3D-EF-02', '');
        INSERT INTO days VALUES (1, '2026-12-11', 77, 7), (2, '2026-12-11', 5, 5),
                                (9, '2026-12-11', 5210000, 0);
        -- index, flags (wide), in, out, time: eth0 read at 1000 in, 100 out
        INSERT INTO interface_counters VALUES ('boot-1',
            X'02000000' || X'00' || X'E803000000000000' || X'6400000000000000' ||
            X'0000000000000000');
    )sql";
    ASSERT_EQ(execOn(file(), secondLayout), SQLITE_OK);

    // A change that fails at its last step (here a trigger someone added) leaves the file as it
    // was: the change is one transaction.
    ASSERT_EQ(execOn(file(), "CREATE TRIGGER keep AFTER UPDATE ON schema_version "
                             "BEGIN SELECT RAISE(ABORT, 'kept at 2'); END"),
              SQLITE_OK);
    auto history = open();
    EXPECT_FALSE(history->readable());
    EXPECT_NE(history->message().find("kept at 2"), std::string::npos) << history->message();
    history.reset();
    EXPECT_EQ(queryInt(file(), "SELECT version FROM schema_version"), 2);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM sqlite_schema WHERE sql LIKE "
                               "'%AUTOINCREMENT%' OR name = 'adapters_3'"),
              0);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters"), 2);
    ASSERT_EQ(execOn(file(), "DROP TRIGGER keep"), SQLITE_OK);

    history = open();
    ASSERT_TRUE(history->writing()) << history->message();
    EXPECT_EQ(queryInt(file(), "SELECT version FROM schema_version"), 3);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM sqlite_schema WHERE sql LIKE "
                               "'%AUTOINCREMENT%' AND name = 'adapters'"),
              1);
    EXPECT_EQ(queryInt(file(), "SELECT seq FROM sqlite_sequence WHERE name = 'adapters'"), 9);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE permanent_mac = ''"), 2);

    const std::array<UCHAR, 6> permanent{0x00, 0x1B, 0x21, 0x00, 0x00, 0x07};
    const auto veth = [&](std::uint64_t in) {
        history::CounterReading r{Veth, u"veth1", MacC, "", in, 0, true, 0};
        r.permanentAddress = permanent;
        return r;
    };
    history->feed(std::vector{adapterRow(Eth0, u"eth0", MacA, 1500, 150)});
    history->feedReadings(std::vector{veth(0)});
    advance(seconds(1));
    history->feedReadings(std::vector{veth(208'400)});
    history.reset();
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-11", 77, 7},
                                   {"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 500, 50},
                                   {"wlan0", "02-0A-BC-3D-EF-02", "2026-12-11", 5, 5},
                                   {"veth1", "02-0A-BC-3D-EF-03", "2026-12-12", 208'400, 0}}));
    EXPECT_EQ(queryInt(file(), "SELECT id FROM adapters WHERE name = 'veth1'"), 10);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'veth1' AND "
                               "mac = '02-0A-BC-3D-EF-03' AND permanent_mac = '00-1B-21-00-00-07'"),
              1);
}

}  // namespace
}  // namespace brisvale::testing
