#pragma once
// The history's file: SQLite, opened to write (made, checked, a damaged one set aside, its
// tables made or brought to this layout) or only to read; one batch as one transaction; the
// queries behind the tables. What the amounts are comes from the accounting (Accounting.h);
// who may write, and when, from TrafficHistory.
//
// Nothing here throws on an SQLite failure: each call says whether it worked and, when not, why
// in one line.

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

struct sqlite3;
struct sqlite3_stmt;

namespace brisvale::history {

// The layout of the file this program writes; a file of a newer one is only read.
inline constexpr int SchemaVersion = 3;

class HistoryStore {
public:
    // The wall clock names a damaged file when it is set aside.
    HistoryStore(std::filesystem::path file,
                 std::function<std::chrono::system_clock::time_point()> wallClock);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    enum class Opened {
        Writable,  // open to write
        NotWritable,  // the file or its folder cannot be written: closed again
        Newer,  // the file comes from a newer program: closed again
        Off,  // cannot be used; see `why`
    };
    // Opens (or makes) the file to write. A damaged file is set aside and a new one started;
    // `note` then says so. With Off, `why` is the whole message for the user.
    Opened openWriter(std::string& note, std::string& why);
    // Opens the file to read; false, with the message for the user, when it cannot be read.
    bool openReader(std::string& why);
    void close();
    // Closes a file that moved (moved()): its journal goes into it first. SQLite leaves the
    // journal of a moved file as it is on closing, under the path's name, where the file that
    // takes the path would find it.
    void closeMoved();

    // The last readings on file when they were taken in this boot (none for an empty boot id).
    bool loadReadings(const std::string& bootId, std::vector<InterfaceReading>& readings);
    // The adapter's row on file and its description there; 0 when it has none.
    std::int64_t idOf(const AdapterKey& key, std::string* description = nullptr);
    // The same for an adapter in memory: by its name and permanent address where it has one
    // (the row's address there may be an older one: `mac` then gets the row's), else by its key.
    std::int64_t idOf(const Adapter& adapter, std::string* description, std::string* mac);

    // Writes the adapters' pending amounts, their rows where needed (adapters with nothing
    // pending are passed over), and the readings, in one transaction. When another program has
    // deleted an adapter's row meanwhile, the rows are looked up or made again and the batch tried
    // once more. False, with the message for the user, when it could not be written: nothing of it
    // is then on file, and the amounts stay pending.
    bool writeBatch(std::span<const std::unique_ptr<Adapter>> adapters,
                    std::span<const InterfaceReading> readings, const std::string& bootId,
                    std::string& message);

    struct StoredAdapter {
        std::int64_t id = 0;
        AdapterKey key;
        std::string description;
    };
    // Every adapter on file, in the order first written. False on a read error (readError()).
    bool adapters(std::vector<StoredAdapter>& out);
    // The adapter's days from firstDay and months from firstMonthDay, newest first.
    bool periods(std::int64_t id, int firstDay, int firstMonthDay, std::vector<PeriodRow>& days,
                 std::vector<PeriodRow>& months);
    // Every adapter on file with its all-time amounts and those from firstMonthDay on, in the
    // order first written. False on a read error (readError()).
    struct StoredTotals {
        std::int64_t id = 0;
        AdapterKey key;
        Amount allTime;
        Amount month;
    };
    bool totals(int firstMonthDay, std::vector<StoredTotals>& out);
    // A number that changes when another connection commits to the file (SQLite's data
    // version); -1 when it cannot be read.
    std::int64_t changes();
    // The reads between these see the file as one commit left it (days and months agree).
    void beginRead();
    void endRead();
    // Why the last query failed, as one line for the user.
    const std::string& readError() const { return readError_; }

    // The newest copy of a damaged file that was set aside beside this one, its file name; empty
    // when there is none.
    std::string damagedCopy() const;

    const std::filesystem::path& file() const { return file_; }
    // The open file is no longer the file at the path: deleted, or another put in its place.
    bool moved();

private:
    struct Statements;
    bool openConnection(int flags, bool immutable, std::string& why);
    int check();
    bool setAside(std::string& asideName);
    bool createSchema(std::string& why);
    bool migrate(std::string& why);
    bool migrateToThird(std::string& why);
    std::optional<int> version();
    std::int64_t dataVersion();
    bool prepareQueries();
    bool prepareWriting();
    int tryBatch(std::span<const std::unique_ptr<Adapter>> adapters,
                 std::span<const InterfaceReading> readings, const std::string& bootId);
    int writeAdapter(Adapter& adapter);
    int writeDay(Adapter& adapter, const DayAmount& amount, const std::string& day);
    bool finishRead(sqlite3_stmt* statement, int rc);
    int writeReadings(std::span<const InterfaceReading> readings, const std::string& bootId);

    std::filesystem::path file_;
    std::function<std::chrono::system_clock::time_point()> wallClock_;
    std::unique_ptr<Statements> s_;
    std::string readError_;
    std::int64_t dataVersion_ = -1;
};

}  // namespace brisvale::history
