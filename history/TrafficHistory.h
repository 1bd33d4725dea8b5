#pragma once
// The traffic history: bytes received and sent per adapter and local calendar day, kept in an
// SQLite file across restarts and reboots.
//
// The poll cycle hands every snapshot to feed(), whatever the records on show are doing; the
// history takes the differences of each interface's octet counters since their last reading
// (Accounting.h says how, around wraps, restarts of a counter and adapters that change) and adds
// them up in 64 bits, in memory, on the local day of the cycle. Once a minute, and when the
// history is destroyed, what was added up goes to the file in one transaction, together with the
// last counter readings and the kernel's boot id: a program started again within the same boot
// adds what passed while it was not running.
//
// This class decides who writes (one process, by the instance lock; a second one only reads and
// takes over when the first ends) and when; the arithmetic is Accounting's, the file
// HistoryStore's.
//
// Nothing here throws to the caller or ends the program. When the file cannot be used, the
// history says why in one line (message()) and the caller goes on without it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Accounting.h"
#include "IPHLPAPI.h"
#include "IfTableCounters.h"

namespace brisvale::adapters {
class TableReading;
}

namespace brisvale::history {

// What the history page and `--history` show for one adapter, newest first.
struct AdapterTables {
    AdapterKey adapter;
    std::string description;
    std::string month;  // the current month, "2026-12"
    Amount monthTotal;
    std::vector<PeriodRow> days;  // the last 31 days that carried traffic, and today always
    std::vector<PeriodRow> months;  // the last 12 months that carried traffic, and this one always
};

// An adapter's amounts for counters that never go back: all it passed on file and in memory, and
// the same for the current calendar month.
struct AdapterTotals {
    AdapterKey adapter;
    Amount allTime;
    Amount month;
};

inline constexpr int DaysShown = 31;
inline constexpr int MonthsShown = 12;

struct HistoryOptions {
    // Empty: defaultHistoryFile().
    std::filesystem::path file;
    // The kernel's boot id; empty when the system has none. Defaults to the system's.
    std::function<std::string()> bootId;
    // The wall clock that decides the local day (through the process's time zone, TZ).
    std::function<std::chrono::system_clock::time_point()> wallClock;
    // The clock that paces the batches; the wall clock may jump, this one does not.
    std::function<std::chrono::steady_clock::time_point()> steadyClock;
    std::chrono::seconds batchInterval{60};
    // Only read the file, never create or write it (for `--history`).
    bool readOnly = false;
};

// $XDG_DATA_HOME/brisvale/history.sqlite3, or ~/.local/share/brisvale/history.sqlite3.
std::filesystem::path defaultHistoryFile();

// The system's boot id (Linux: /proc/sys/kernel/random/boot_id), or empty.
std::string systemBootId();

class TrafficHistory {
public:
    // Opens or creates the file. Never throws; see message() for why there is no history.
    explicit TrafficHistory(HistoryOptions options);
    // Writes what is still held in memory (the batch of a normal exit).
    ~TrafficHistory();
    TrafficHistory(const TrafficHistory&) = delete;
    TrafficHistory& operator=(const TrafficHistory&) = delete;

    // One poll cycle's reading of the interface table: its rows, with their 64-bit counters where
    // the reading has them (a reading below the last one of a wide counter is then a restart of
    // that counter, never a wrap), the rows' 32-bit counters otherwise. Writes a batch when the
    // last one is a batch interval old.
    void feed(const adapters::TableReading& reading);
    // The same for rows and their 64-bit counters given apart (`wide` empty, or one per row).
    void feed(std::span<const MIB_IFROW> rows, std::span<const TIfCounters> wide = {});
    // The same for readings made already, one CounterReading per interface.
    void feedReadings(std::span<const CounterReading> readings);
    // Writes what is held in memory now, in one transaction; true when nothing is left unwritten.
    bool flush();

    // Empty while the history works; otherwise one line saying why it does not, or only reads,
    // or that the last reading of the file failed, or (for the whole run) that a damaged file
    // was set aside.
    const std::string& message() const;
    // The last tablesFor() or allTables() could not read the file completely (and gave nothing).
    bool readFailed() const;
    // This instance writes the file (and is the only one that does).
    bool writing() const;
    // The file can be read (by a writer or a reader).
    bool readable() const;

    // The tables of the adapter that a row of the last snapshot with this interface index belongs
    // to, with what is held in memory added; none when there is no such row or no history, or
    // the file could not be read.
    std::optional<AdapterTables> tablesFor(DWORD interfaceIndex) const;
    // The tables of every adapter in the file, in the order they were first seen; none when the
    // file could not be read completely. With everyDay, the days reach back to the first on file.
    std::vector<AdapterTables> allTables(bool everyDay = false) const;

    // Every adapter in the file and every one this run holds amounts for, with their all-time
    // and this month's amounts, what is held in memory added; in the order first seen. Empty
    // without a readable history or when the file could not be read. The file's sums are read
    // again only after a batch, a write by another program or a new month.
    std::vector<AdapterTotals> totals() const;

    // The local day ("2026-12-12") that the wall clock reads now.
    std::string today() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brisvale::history
