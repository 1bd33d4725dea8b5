/*
 * Provides what the history tests share: a temporary folder removed with all its contents, a TZ
 * setting put back on destruction, UTC time points, adapter rows carrying a name and a MAC, and
 * read-only SQLite access that gives the days table or one integer. HistoryTest::options gives the
 * history lambdas that read the fixture's own wall, steady and bootId members, so a test moves
 * time between calls just by changing those fields. inChild runs a function in a forked process
 * and turns how it ended into one exit status.
 */
#include "HistoryFixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatformDouble.h"

namespace brisvale::testing {

// mkdtemp replaces the XXXXXX in the pattern in place; when it fails, path_ stays empty and the
// destructor removes nothing.
TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvale-history-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty()) {
        // Owner permissions are restored first so remove_all can enter and delete the folder even
        // when its mode was narrowed; errors are ignored because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
}

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    // The old TZ is remembered only if one was set, so the destructor either restores it or unsets
    // TZ again.
    if (const char* old = std::getenv("TZ")) {
        had_ = true;
        old_ = old;
    }
    setenv("TZ", zone, 1);
    // tzset makes the C library read the new TZ for local time conversions.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

std::chrono::system_clock::time_point utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second)
{
    using namespace std::chrono;
    // With the defaults, utc(2026, 12, 12) is 2026-12-12 12:00:00 UTC, the fixture's starting wall
    // time.
    return sys_days{year_month_day{std::chrono::year{year}, std::chrono::month{month},
                                   std::chrono::day{day}}} +
           hours{hour} + minutes{minute} + seconds{second};
}

MIB_IFROW adapterRow(DWORD index, const std::u16string& name, const Mac& mac, DWORD in, DWORD out,
                     const char* description)
{
    MIB_IFROW row = makeIfRow(index, in, out);
    // The whole name array is zeroed before the copy, so the name that follows is null-terminated
    // as long as it is shorter than the array.
    std::memset(row.wszName, 0, sizeof row.wszName);
    std::copy(name.begin(), name.end(), row.wszName);
    row.dwPhysAddrLen = static_cast<DWORD>(mac.size());
    std::copy(mac.begin(), mac.end(), row.bPhysAddr);
    setDescription(row, description);
    return row;
}

std::ostream& operator<<(std::ostream& out, const DayRow& row)
{
    return out << row.name << '/' << row.mac << ' ' << row.day << " rx " << row.rx << " tx "
               << row.tx;
}

namespace {

// Opens the file read-only; a failed open leaves queries that fail, which readDays turns into no
// rows and queryInt into -1.
struct Connection {
    sqlite3* db = nullptr;
    explicit Connection(const std::filesystem::path& file)
    {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Connection() { sqlite3_close_v2(db); }
};

}  // namespace

std::vector<DayRow> readDays(const std::filesystem::path& file)
{
    std::vector<DayRow> rows;
    Connection connection(file);
    sqlite3_stmt* s = nullptr;
    // If preparing fails, s stays null, the loop is skipped and an empty vector is returned.
    sqlite3_prepare_v2(connection.db,
                       "SELECT a.name, a.mac, d.day, d.rx_bytes, d.tx_bytes FROM days d "
                       "JOIN adapters a ON a.id = d.adapter_id ORDER BY a.id, d.day",
                       -1, &s, nullptr);
    const auto text = [s](int column) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        // A NULL column reads as an empty string.
        return t != nullptr ? std::string(t) : std::string{};
    };
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({text(0), text(1), text(2),
                        static_cast<std::uint64_t>(sqlite3_column_int64(s, 3)),
                        static_cast<std::uint64_t>(sqlite3_column_int64(s, 4))});
    sqlite3_finalize(s);
    return rows;
}

std::int64_t queryInt(const std::filesystem::path& file, const std::string& sql)
{
    Connection connection(file);
    sqlite3_stmt* s = nullptr;
    // -1 is returned when the query cannot be prepared or gives no row.
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

int inChild(const std::function<int()>& f)
{
    const pid_t child = fork();
    if (child == 0) {
        // 99 is the exit status when f throws.
        int status = 99;
        try {
            status = f();
        } catch (...) {
        }
        // _exit ends the child at once, so the parent's test framework state and exit handlers
        // never run in it.
        _exit(status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    // A signal becomes 128 plus its number, so a child killed by SIGKILL gives 137; -1 means the
    // fork or the wait failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

history::HistoryOptions HistoryTest::options()
{
    history::HistoryOptions o;
    o.file = file();
    // The lambdas capture this and read the members at each call, so advance() and assignments to
    // wall or bootId reach a history that is already open.
    o.bootId = [this] { return bootId; };
    o.wallClock = [this] { return wall; };
    o.steadyClock = [this] { return steady; };
    return o;
}

std::unique_ptr<history::TrafficHistory> HistoryTest::open()
{
    return std::make_unique<history::TrafficHistory>(options());
}

}  // namespace brisvale::testing
