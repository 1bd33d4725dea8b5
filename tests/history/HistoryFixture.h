#pragma once
// What the history tests share: a temporary folder with the history file, clocks and a boot id
// that the test moves, a time zone set for the test's process, rows of adapters, and a look at
// the file through SQLite itself.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPHLPAPI.h"
#include "TrafficHistory.h"

namespace brisvale::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets TZ for the process (and tzset) until destroyed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

// A UTC time point: utc(2026, 3, 29, 1, 30).
std::chrono::system_clock::time_point utc(int year, unsigned month, unsigned day, int hour = 12,
                                          int minute = 0, int second = 0);

using Mac = std::array<UCHAR, 6>;
inline constexpr Mac MacA{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x01};
inline constexpr Mac MacB{0x02, 0x0A, 0xBC, 0x3D, 0xEF, 0x02};

MIB_IFROW adapterRow(DWORD index, const std::u16string& name, const Mac& mac, DWORD in, DWORD out,
                     const char* description = "");

// One row of the days table: adapter name and mac, day, bytes.
struct DayRow {
    std::string name;
    std::string mac;
    std::string day;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    bool operator==(const DayRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DayRow& row);

// The days table as SQLite reads it, by adapter id and day.
std::vector<DayRow> readDays(const std::filesystem::path& file);
// The result of a query that gives one integer, or -1.
std::int64_t queryInt(const std::filesystem::path& file, const std::string& sql);

// Runs f in a child process and gives its exit status (0 for a clean exit, 128 + signal).
int inChild(const std::function<int()>& f);

class HistoryTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedTimeZone zone{"UTC0"};
    std::chrono::system_clock::time_point wall = utc(2026, 12, 12);
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1000)};
    std::string bootId = "boot-1";

    std::filesystem::path file() const { return dir.path() / "brisvale" / "history.sqlite3"; }
    history::HistoryOptions options();
    std::unique_ptr<history::TrafficHistory> open();

    // Both clocks go on by the duration.
    void advance(std::chrono::seconds by)
    {
        wall += by;
        steady += by;
    }
    // One poll cycle: the snapshot, then a second passes.
    void cycle(history::TrafficHistory& history, const std::vector<MIB_IFROW>& rows)
    {
        history.feed(rows);
        advance(std::chrono::seconds(1));
    }
};

}  // namespace brisvale::testing
