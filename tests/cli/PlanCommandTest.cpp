// `brisvale --plan`, `--plans` and `--history --csv` as a shell runs them, on a history file seeded
// with days around today: what they print against the README's SQL over the same file, what the
// settings keep, and the arguments they refuse without changing anything.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "DataPlan.h"
#include "LocalDay.h"
#include "PlanCommand.h"
#include "TrafficHistory.h"

namespace brisvale::testing {
namespace {

using nlohmann::json;

// A unique name finds its adapter alone; a shared name needs NAME/MAC, and the MAC may be written
// with colons and in lower case yet still matches the stored 02-0A-BC-3D-EF-01 form.
TEST(PlanAdapter, ByNameOrByNameAndAddressWhereTwoShareIt)
{
    std::vector<history::AdapterTables> tables(3);
    tables[0].adapter = {"eth0", "02-0A-BC-3D-EF-01"};
    tables[1].adapter = {"wlan0", "02-00-00-00-00-01"};
    tables[2].adapter = {"wlan0", "02-00-00-00-00-02"};
    struct Case {
        const char* name;
        std::optional<history::AdapterKey> found;
        const char* mistake;
    };
    // The last row shows that a name taken from the argument is escaped in the mistake, ESC
    // becoming \x1b, as in the history tables.
    const Case cases[] = {
        {"eth0", history::AdapterKey{"eth0", "02-0A-BC-3D-EF-01"}, ""},
        {"eth0/02:0a:bc:3d:ef:01", history::AdapterKey{"eth0", "02-0A-BC-3D-EF-01"}, ""},
        {"wlan0/02-00-00-00-00-02", history::AdapterKey{"wlan0", "02-00-00-00-00-02"}, ""},
        {"wlan0", std::nullopt, "2 adapters are named wlan0: write wlan0/MAC"},
        {"wlan0/02-00-00-00-00-03", std::nullopt, "The history has no adapter wlan0/02-00"},
        {"eth1", std::nullopt, "The history has no adapter eth1"},
        {"eth0\x1b[2J", std::nullopt, "The history has no adapter eth0\\x1b[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mistake;
        // An empty expected mistake is found at position 0 of any text, so rows that find an
        // adapter check only the key.
        EXPECT_EQ(cli::adapterNamed(c.name, tables, mistake), c.found);
        EXPECT_NE(mistake.find(c.mistake), std::string::npos) << mistake;
    }
}

#ifdef BRISVALE_PROGRAM
// Each test gets its own folder in /tmp holding a history file the program made, filled by hand
// with forty days per adapter, and runs the built program with its data and settings pointed
// there.
class PlanCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brisvale-plan-command-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The path the program derives from XDG_DATA_HOME, which run sets to folder/data, so both
        // open the same file.
        file = folder / "data" / "brisvale" / "history.sqlite3";
        {
            // The program makes the file and its tables.
            history::HistoryOptions options;
            options.file = file;
            options.bootId = [] { return std::string("boot"); };
            history::TrafficHistory history(options);
            ASSERT_TRUE(history.writing()) << history.message();
        }
        // Today's local day number; days are written as today minus n, so every cycle around today
        // has rows.
        today = history::localDayNumber(std::chrono::system_clock::now());
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Forty days of eth0 and of two adapters named wlan0.
        exec("INSERT INTO adapters (name, mac, description, permanent_mac) VALUES "
             "('eth0', '02-0A-BC-3D-EF-01', 'Intel Ethernet', ''),"
             "('wlan0', '02-00-00-00-00-01', 'Wi-Fi', ''), ('wlan0', '02-00-00-00-00-02', 'USB', "
             "'')");
        // Forty days times three adapters is 120 rows. Day n back gets received (n + 1) × 1000003
        // and sent (n + 7) × 70001, so today (n = 0) holds 1000003 and 490007; every adapter,
        // found by its rowid, gets the same amounts.
        for (int n = 0; n < 40; ++n)
            for (int adapter = 1; adapter <= 3; ++adapter)
                exec("INSERT INTO days (adapter_id, day, rx_bytes, tx_bytes) SELECT id, '" +
                     history::dayText(today - n) + "', " + std::to_string((n + 1) * 1000003) +
                     ", " + std::to_string((n + 7) * 70001) + " FROM adapters WHERE rowid = " +
                     std::to_string(adapter) + " AND name IN ('eth0', 'wlan0')");
    }
    void TearDown() override
    {
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }
    // The first column of the first row as an unsigned count; SQLite's total() gives a float, 0.0
    // when there are no rows, which column_int64 turns into an integer.
    std::uint64_t number(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
        const auto value = static_cast<std::uint64_t>(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        return value;
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    // Runs the built program on the test's data and settings folders without a display, and
    // returns -1 with no text when it runs past ten seconds or does not exit normally.
    Run run(const QStringList& arguments)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           QString::fromStdString(folder / "data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString(folder / "config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRISVALE_PROGRAM), arguments);
        if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit)
            return {-1, {}, {}};
        return {program.exitCode(), program.readAllStandardOutput().toStdString(),
                program.readAllStandardError().toStdString()};
    }
    // The whole settings file as text; empty when the program has not written one.
    std::string settingsText() const
    {
        std::ifstream in(folder / "config" / "brisvale" / "brisvale.conf");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    std::filesystem::path file;
    sqlite3* db = nullptr;
    int today = 0;
};

// --plans --json against the README's query for a cycle's use, for each kind of plan.
TEST_F(PlanCommand, PlansAgreeWithTheQueryOverTheSameFile)
{
    // eth0 counts both directions against 1 GB from day 14; the wlan0 written with colons counts
    // only what it received against 500 MB from day 31.
    ASSERT_EQ(run({"--plan", "eth0", "1GB", "14"}).status, 0);
    ASSERT_EQ(run({"--plan", "wlan0/02:00:00:00:00:02", "500MB", "31", "--received-only"}).status,
              0);
    const Run listed = run({"--plans", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const json plans = json::parse(listed.out);
    EXPECT_EQ(plans.at("format_version"), 1);
    EXPECT_EQ(plans.at("today"), history::dayText(today));
    ASSERT_EQ(plans.at("plans").size(), 2u);
    struct Expected {
        const char* adapter;
        const char* mac;
        std::uint64_t limit;
        int startDay;
        const char* sum;
    };
    // 1GB and 500MB are expected as 1 << 30 and 500 << 20 bytes; sum is the column expression the
    // query adds for each kind of plan.
    const Expected expected[] = {
        {"eth0", "02-0A-BC-3D-EF-01", 1ull << 30, 14, "rx_bytes + tx_bytes"},
        {"wlan0", "02-00-00-00-00-02", 500ull << 20, 31, "rx_bytes"},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        const json& plan = plans.at("plans").at(i);
        SCOPED_TRACE(plan.dump());
        // First and last day numbers of the cycle that holds today for this start day.
        const history::BillingCycle cycle = history::billingCycle(today, expected[i].startDay);
        EXPECT_EQ(plan.at("adapter"), expected[i].adapter);
        EXPECT_EQ(plan.at("mac"), expected[i].mac);
        EXPECT_EQ(plan.at("limit_bytes"), expected[i].limit);
        EXPECT_EQ(plan.at("cycle_first_day"), history::dayText(cycle.first));
        EXPECT_EQ(plan.at("cycle_last_day"), history::dayText(cycle.last));
        // The use is summed straight from the file over the cycle's days, apart from the program's
        // own arithmetic.
        const std::uint64_t used =
            number(std::string("SELECT total(") + expected[i].sum +
                   ") FROM days JOIN adapters ON id = adapter_id WHERE name = '" +
                   expected[i].adapter + "' AND mac = '" + expected[i].mac + "' AND day BETWEEN '" +
                   history::dayText(cycle.first) + "' AND '" + history::dayText(cycle.last) + "'");
        EXPECT_EQ(plan.at("used_bytes"), used);
        // Left stops at 0 once use reaches the limit, and never wraps below.
        const std::uint64_t left = used < expected[i].limit ? expected[i].limit - used : 0;
        EXPECT_EQ(plan.at("left_bytes"), left);
        // Days left counts today: on the cycle's last day it is 1, so the allowance never divides
        // by zero.
        EXPECT_EQ(plan.at("days_left"), cycle.last - today + 1);
        // Whole bytes per day, rounded down: 1000 left over 3 days gives 333.
        EXPECT_EQ(plan.at("allowance_per_day_bytes"),
                  left / static_cast<std::uint64_t>(cycle.last - today + 1));
        EXPECT_EQ(plan.at("warnings_given"), json::array());
    }
    // A new start day sorts the days into the new cycle at once.
    ASSERT_EQ(run({"--plan", "eth0", "1GB", "1"}).status, 0);
    const json again = json::parse(run({"--plans", "--json"}).out);
    EXPECT_EQ(again.at("plans").at(0).at("cycle_first_day"),
              history::dayText(history::billingCycle(today, 1).first));

    // Removed, the plan is gone from the settings; the history file is as it was.
    const std::uint64_t rows = number("SELECT count(*) FROM days");
    const Run removed = run({"--plan", "eth0", "none"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, "eth0 02-0A-BC-3D-EF-01: data plan removed\n");
    // Only the wlan0 plan remains.
    EXPECT_EQ(json::parse(run({"--plans", "--json"}).out).at("plans").size(), 1u);
    EXPECT_EQ(number("SELECT count(*) FROM days"), rows);
}

TEST_F(PlanCommand, ABadArgumentIsOneErrorAndChangesNothing)
{
    ASSERT_EQ(run({"--plan", "eth0", "1GB", "14"}).status, 0);
    // Taken after one good plan, so the file exists and each refused run can be compared with it
    // byte for byte.
    const std::string before = settingsText();
    struct Case {
        QStringList arguments;
        const char* error;
    };
    // Limits must parse, start days lie in 1..31 (0 and 32 are refused), none takes no further
    // argument, names follow the same lookup as adapterNamed, and --csv or --received-only without
    // their mode is refused.
    const Case cases[] = {
        {{"--plan", "eth0", "lots"}, "brisvale: 'lots' is no limit"},
        {{"--plan", "eth0", "1GB", "32"}, "brisvale: '32' is no start day"},
        {{"--plan", "eth0", "1GB", "0"}, "'0' is no start day"},
        {{"--plan", "eth0", "1GB", "14", "15"}, "Unexpected argument '15'"},
        {{"--plan", "eth0"}, "--plan needs an adapter and a limit"},
        {{"--plan", "eth0", "none", "3"}, "--plan eth0 none takes nothing more"},
        {{"--plan", "wlan0", "1GB"}, "brisvale: 2 adapters are named wlan0: write wlan0/MAC"},
        {{"--plan", "eth9", "1GB"}, "brisvale: The history has no adapter eth9"},
        {{"--plans", "--csv"}, "--csv goes with --history"},
        {{"--received-only"}, "--received-only goes with --plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Run refused = run(c.arguments);
        // For every refusal: status 2, the one message on standard error, nothing on standard
        // output, and the settings unchanged.
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(settingsText(), before);
    }
}

// One line per adapter and day, oldest first, as the query lists the same rows.
TEST_F(PlanCommand, HistoryAsCsvHoldsEveryDayOnFile)
{
    // Gives the first wlan0 a name holding a quote and a comma, so the CSV must quote it.
    exec("UPDATE adapters SET name = 'my \"net\", 2' WHERE rowid = 2");
    const Run csv = run({"--history", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // A header row, then CRLF at the end of every line.
    std::string expected = "adapter,mac,day,received,sent\r\n";
    sqlite3_stmt* s = nullptr;
    // The same rows in the order the CSV must follow: by adapter id, then by day ascending, oldest
    // first.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT name, mac, day, rx_bytes, tx_bytes FROM days JOIN "
                                 "adapters ON id = adapter_id ORDER BY adapters.id, day",
                                 -1, &s, nullptr),
              SQLITE_OK);
    int lines = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // A field with a comma or a quote is wrapped in quotes with each quote doubled, so my
        // "net", 2 becomes "my ""net"", 2".
        if (name.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (const char c : name)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            name = quoted + '"';
        }
        expected += name + ',' + reinterpret_cast<const char*>(sqlite3_column_text(s, 1)) + ',' +
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 2)) + ',' +
                    std::to_string(sqlite3_column_int64(s, 3)) + ',' +
                    std::to_string(sqlite3_column_int64(s, 4)) + "\r\n";
        ++lines;
    }
    sqlite3_finalize(s);
    // 40 days times 3 adapters.
    EXPECT_EQ(lines, 120);
    EXPECT_EQ(csv.out, expected);
    EXPECT_NE(csv.out.find("\"my \"\"net\"\", 2\",02-00-00-00-00-01,"), std::string::npos);
    // The JSON form of the history still parses and gives format version 1.
    const json history = json::parse(run({"--history", "--json"}).out);
    EXPECT_EQ(history.at("format_version"), 1);
}
#endif

}  // namespace
}  // namespace brisvale::testing
