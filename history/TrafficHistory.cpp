// The history file and the accounting in memory between its batches.
//
// feed() touches no file: it finds each row's adapter by interface index, checks that the name
// and hardware address are still the ones seen there, and adds the counter differences to the
// adapter's amounts for the current local day. A batch (flush()) writes those amounts and the
// adapters' last counter readings in one transaction, so the readings on file always belong to
// the amounts on file: a later run in the same boot adds exactly what the file has not counted.
//
// One process writes a file; a second one finds the instance lock taken, only reads, and tries
// the lock again once a batch interval, taking over the writing when the first one has gone.

#include "TrafficHistory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>

#include <sqlite3.h>

#include "IPHelper.h"
#include "InstanceLock.h"
#include "LocalDay.h"

namespace brisvale::history {

namespace {

// Raised when a file of a newer layout turns up; such a file is only read.
constexpr int SchemaVersion = 1;

constexpr int BusyTimeoutMs = 100;

const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS adapters (id INTEGER PRIMARY KEY, name TEXT NOT NULL, mac TEXT NOT NULL,
                                     description TEXT NOT NULL, UNIQUE (name, mac));
CREATE TABLE IF NOT EXISTS days (adapter_id INTEGER NOT NULL REFERENCES adapters(id), day TEXT NOT NULL,
                                 rx_bytes INTEGER NOT NULL, tx_bytes INTEGER NOT NULL,
                                 PRIMARY KEY (adapter_id, day));
CREATE TABLE IF NOT EXISTS last_counters (boot_id TEXT NOT NULL, readings BLOB NOT NULL);
INSERT INTO schema_version SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
)sql";

// last_counters holds one row: the boot id and, for every adapter read in that boot, a record
// of ReadingSize bytes, little-endian: adapter id (64 bits), interface index, incoming and
// outgoing octet counter (32 bits each). One value instead of a row per adapter keeps a batch
// at thousands of adapters to a single statement beside the days.
constexpr std::size_t ReadingSize = 20;

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct StmtFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

Stmt prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return Stmt{statement};
}

// Runs a statement that returns no rows, or none that matter; the SQLite result code.
int run(sqlite3_stmt* statement)
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr
               ? std::string(text,
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string{};
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// SQLite's integers are signed 64-bit; no real amount comes near 2^63.
void bindAmount(sqlite3_stmt* statement, int index, std::uint64_t amount)
{
    sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(amount));
}

std::uint64_t columnAmount(sqlite3_stmt* statement, int column)
{
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

std::size_t nameLength(const WCHAR (&name)[MAX_INTERFACE_NAME_LEN])
{
    std::size_t length = 0;
    while (length < MAX_INTERFACE_NAME_LEN && name[length] != 0)
        ++length;
    return length;
}

void appendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The name's UTF-16 code units as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8Of(std::basic_string_view<WCHAR> name)
{
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<char16_t>(name[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] < 0xE000) {
            appendUtf8(text,
                       0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{name[i + 1]} - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            appendUtf8(text, 0xFFFD);
        } else {
            appendUtf8(text, c);
        }
    }
    return text;
}

// The row's description as the traffic record takes it: without the terminating zero, blanks
// and control characters cut from both ends.
std::string descriptionOf(const MIB_IFROW& row)
{
    if (row.dwDescrLen <= 1)
        return {};
    const std::size_t length = std::min<std::size_t>(row.dwDescrLen - 1, MAXLEN_IFDESCR);
    std::string text(reinterpret_cast<const char*>(row.bDescr), length);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string{};
}

std::uint64_t readLittle(const unsigned char* bytes, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void writeLittle(std::string& out, std::uint64_t value, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, value >>= 8)
        out += static_cast<char>(value & 0xFF);
}

std::string keyText(const AdapterKey& key)
{
    return key.name + '\n' + key.mac;
}

struct DayAmount {
    int day = 0;
    Amount bytes;
};

// The row of an adapter's day on file, so that the next batch can add to it directly.
struct DayRowId {
    int day = 0;
    std::int64_t rowid = 0;
};

// An adapter seen in this run.
struct Slot {
    AdapterKey key;
    std::string description;
    DWORD ifIndex = 0;
    std::basic_string<WCHAR> rawName;
    std::array<UCHAR, MAXLEN_PHYSADDR> phys{};
    DWORD physLength = 0;
    std::int64_t id = 0;  // its row in adapters; 0 until a batch has written it
    bool descriptionUnsaved = false;
    DWORD lastIn = 0;
    DWORD lastOut = 0;
    bool readingsUnsaved = false;
    std::vector<DayAmount> pending;  // not yet on file; one entry but across midnight
    DayRowId lastDayRow;

    bool sameInterface(const MIB_IFROW& row) const
    {
        const DWORD length = std::min<DWORD>(row.dwPhysAddrLen, MAXLEN_PHYSADDR);
        return length == physLength && std::memcmp(phys.data(), row.bPhysAddr, length) == 0 &&
               std::basic_string_view<WCHAR>(row.wszName, nameLength(row.wszName)) == rawName;
    }

    void add(int day, Amount amount)
    {
        if (amount.rx == 0 && amount.tx == 0)
            return;
        auto entry = std::find_if(pending.rbegin(), pending.rend(),
                                  [day](const DayAmount& d) { return d.day == day; });
        if (entry == pending.rend()) {
            pending.push_back({day, amount});
            return;
        }
        entry->bytes.rx += amount.rx;
        entry->bytes.tx += amount.tx;
    }
};

struct StoredReading {
    DWORD ifIndex = 0;
    DWORD rx = 0;
    DWORD tx = 0;
};

enum class Mode { Off, Reader, Writer };

// What a failed step of a batch means for the user.
std::string notSavedMessage(int rc, sqlite3* db)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "History not saved yet: another program has locked the file";
    case SQLITE_FULL:
        return "History not saved yet: the disk is full";
    case SQLITE_READONLY:
        return "History not saved: the file has become read-only";
    default:
        return std::string("History not saved yet: ") + sqlite3_errmsg(db);
    }
}

std::string pathText(const std::filesystem::path& path)
{
    return path.string();
}

// "file:" and the absolute path, with the characters that a URI reserves escaped.
std::string uriOf(const std::filesystem::path& path)
{
    std::string uri = "file:";
    std::error_code error;
    for (unsigned char c : std::filesystem::absolute(path, error).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

bool isCorruption(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

}  // namespace

struct TrafficHistory::State {
    HistoryOptions options;
    Mode mode = Mode::Off;
    std::string message;
    std::string bootId;
    InstanceLock lock;
    // Statements go before the connection.
    Db db;
    Stmt upsertAdapter;
    Stmt upsertDay;
    Stmt addToDay;
    Stmt clearReadings;
    Stmt saveReadings;
    Stmt selectAdapter;
    Stmt selectDays;
    Stmt selectMonths;
    Stmt selectAdapters;

    std::vector<std::unique_ptr<Slot>> slots;  // in the order first seen
    std::unordered_map<DWORD, Slot*> byIndex;
    std::unordered_map<std::string, Slot*> byKey;
    std::unordered_map<std::int64_t, StoredReading> storedReadings;
    std::chrono::steady_clock::time_point lastBatch;
    std::chrono::steady_clock::time_point lastTakeOverTry;

    explicit State(HistoryOptions o) : options(std::move(o))
    {
        if (options.file.empty())
            options.file = defaultHistoryFile();
        if (!options.bootId)
            options.bootId = systemBootId;
        if (!options.wallClock)
            options.wallClock = [] { return std::chrono::system_clock::now(); };
        if (!options.steadyClock)
            options.steadyClock = [] { return std::chrono::steady_clock::now(); };
    }

    int today() const { return localDayNumber(options.wallClock()); }

    void closeDb()
    {
        upsertAdapter.reset();
        upsertDay.reset();
        addToDay.reset();
        clearReadings.reset();
        saveReadings.reset();
        selectAdapter.reset();
        selectDays.reset();
        selectMonths.reset();
        selectAdapters.reset();
        db.reset();
    }

    void off(std::string why)
    {
        closeDb();
        lock.release();
        mode = Mode::Off;
        message = std::move(why);
        slots.clear();
        byIndex.clear();
        byKey.clear();
    }

    void start()
    {
        const std::filesystem::path& file = options.file;
        if (options.readOnly) {
            openReader();
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            // A folder that cannot be made may still hold a file to read.
            const std::string why = error.message();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + why;
            else
                off("History is off: cannot make the folder " + pathText(file.parent_path()) +
                    ": " + why);
            return;
        }
        std::filesystem::path lockFile = file;
        lockFile += ".lock";
        switch (lock.acquire(lockFile)) {
        case InstanceLock::Outcome::Acquired:
            openWriter();
            break;
        case InstanceLock::Outcome::HeldElsewhere:
            openReader();
            if (mode == Mode::Reader)
                message = "Another Brisvale keeps the history; this one only shows it";
            break;
        case InstanceLock::Outcome::Unavailable:
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + lock.error();
            break;
        }
    }

    bool openConnection(int flags, bool immutable = false)
    {
        sqlite3* raw = nullptr;
        const std::string name =
            immutable ? uriOf(options.file) + "?immutable=1" : pathText(options.file);
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        db.reset(raw);
        if (rc != SQLITE_OK) {
            const std::string why = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            off("History is off: cannot open " + pathText(options.file) + ": " + why);
            return false;
        }
        sqlite3_extended_result_codes(db.get(), 1);
        sqlite3_busy_timeout(db.get(), BusyTimeoutMs);
        return true;
    }

    // SQLITE_OK, or the code that tells why the file cannot be read.
    int check()
    {
        Stmt statement = prepare(db.get(), "PRAGMA quick_check");
        if (!statement)
            return sqlite3_errcode(db.get());
        const int rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? SQLITE_OK : rc;
        return columnText(statement.get(), 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }

    // The damaged file and its journal go aside under a name that says when.
    bool setAside(std::string& asideName)
    {
        const std::time_t now = std::chrono::system_clock::to_time_t(options.wallClock());
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
        std::filesystem::path aside = options.file;
        aside += stamp;
        std::error_code error;
        std::filesystem::rename(options.file, aside, error);
        if (error)
            return false;
        for (const char* suffix : {"-wal", "-shm"}) {
            std::filesystem::path from = options.file;
            from += suffix;
            std::filesystem::path to = aside;
            to += suffix;
            std::filesystem::rename(from, to, error);
        }
        asideName = aside.filename().string();
        return true;
    }

    void openWriter()
    {
        mode = Mode::Off;
        if (!openConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX))
            return;
        if (sqlite3_db_readonly(db.get(), "main") == 1) {
            lock.release();
            closeDb();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + pathText(options.file) + " cannot be written";
            return;
        }
        std::string note;
        if (const int rc = check(); isCorruption(rc)) {
            closeDb();
            std::string aside;
            if (!setAside(aside)) {
                off("History is off: " + pathText(options.file) +
                    " is damaged and cannot be moved aside");
                return;
            }
            note = "History file was damaged: kept as " + aside + ", a new one started";
            if (!openConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX))
                return;
        } else if (rc != SQLITE_OK) {
            off((rc & 0xFF) == SQLITE_BUSY
                    ? "History is off: another program has locked " + pathText(options.file)
                    : "History is off: " + std::string(sqlite3_errmsg(db.get())));
            return;
        }
        // WAL: a batch that a crash or power cut interrupts is rolled back at the next open.
        // Another program's lock on an existing file only delays the batches.
        const int journal = exec(db.get(), "PRAGMA journal_mode=WAL");
        if (journal != SQLITE_OK && (journal & 0xFF) != SQLITE_BUSY) {
            off("History is off: " + std::string(sqlite3_errmsg(db.get())));
            return;
        }
        exec(db.get(), "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
        const int fileVersion = version();
        if (fileVersion == 0 && !createSchema())
            return;
        if (fileVersion > SchemaVersion) {
            lock.release();
            closeDb();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: the file comes from a newer Brisvale";
            return;
        }
        upsertAdapter = prepare(
            db.get(), "INSERT INTO adapters (name, mac, description) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT (name, mac) DO UPDATE SET description = excluded.description "
                      "RETURNING id");
        upsertDay = prepare(
            db.get(),
            "INSERT INTO days (adapter_id, day, rx_bytes, tx_bytes) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (adapter_id, day) DO UPDATE SET "
            "rx_bytes = rx_bytes + excluded.rx_bytes, tx_bytes = tx_bytes + excluded.tx_bytes "
            "RETURNING rowid");
        clearReadings = prepare(db.get(), "DELETE FROM last_counters");
        saveReadings =
            prepare(db.get(), "INSERT INTO last_counters (boot_id, readings) VALUES (?1, ?2)");
        addToDay =
            prepare(db.get(), "UPDATE days SET rx_bytes = rx_bytes + ?1, tx_bytes = tx_bytes + ?2 "
                              "WHERE rowid = ?3 AND adapter_id = ?4 AND day = ?5");
        if (!upsertAdapter || !upsertDay || !addToDay || !clearReadings || !saveReadings ||
            !prepareQueries() || !loadStoredReadings()) {
            off("History is off: " + std::string(sqlite3_errmsg(db.get())));
            return;
        }
        mode = Mode::Writer;
        message = note;
        lastBatch = options.steadyClock();
        slots.clear();
        byIndex.clear();
        byKey.clear();
    }

    void openReader()
    {
        mode = Mode::Off;
        std::error_code error;
        if (!std::filesystem::exists(options.file, error)) {
            off("No history yet: " + pathText(options.file) + " does not exist");
            return;
        }
        if (!openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX))
            return;
        int rc = check();
        if ((rc & 0xFF) == SQLITE_CANTOPEN) {
            // A file in a folder that cannot be written has no shared-memory file beside it to
            // coordinate with a writer; nothing can write there, so it is read as it stands.
            closeDb();
            if (!openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, true))
                return;
            rc = check();
        }
        if (rc != SQLITE_OK) {
            off(isCorruption(rc) ? "History is off: " + pathText(options.file) + " is damaged"
                                 : "History is off: " + std::string(sqlite3_errstr(rc)));
            return;
        }
        if (!prepareQueries()) {
            off("History is off: " + std::string(sqlite3_errmsg(db.get())));
            return;
        }
        mode = Mode::Reader;
        message.clear();
        lastTakeOverTry = options.steadyClock();
    }

    bool createSchema()
    {
        int rc = exec(db.get(), "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK)
            rc = exec(db.get(), Schema);
        if (rc == SQLITE_OK)
            rc = exec(db.get(), "COMMIT");
        if (rc == SQLITE_OK)
            return true;
        const std::string why = notSavedMessage(sqlite3_extended_errcode(db.get()), db.get());
        if (sqlite3_get_autocommit(db.get()) == 0)
            exec(db.get(), "ROLLBACK");
        off("History is off: " + why.substr(why.find(": ") + 2));
        return false;
    }

    // 0 for a new file.
    int version()
    {
        Stmt statement = prepare(db.get(), "SELECT max(version) FROM schema_version");
        return statement && sqlite3_step(statement.get()) == SQLITE_ROW
                   ? sqlite3_column_int(statement.get(), 0)
                   : 0;
    }

    bool prepareQueries()
    {
        selectAdapter =
            prepare(db.get(), "SELECT id, description FROM adapters WHERE name = ?1 AND mac = ?2");
        selectDays =
            prepare(db.get(),
                    "SELECT day, rx_bytes, tx_bytes FROM days WHERE adapter_id = ?1 AND day >= ?2 "
                    "ORDER BY day DESC");
        selectMonths = prepare(
            db.get(), "SELECT substr(day, 1, 7) AS month, sum(rx_bytes), sum(tx_bytes) FROM days "
                      "WHERE adapter_id = ?1 AND day >= ?2 GROUP BY month ORDER BY month DESC");
        selectAdapters =
            prepare(db.get(), "SELECT id, name, mac, description FROM adapters ORDER BY id");
        return selectAdapter && selectDays && selectMonths && selectAdapters;
    }

    bool loadStoredReadings()
    {
        storedReadings.clear();
        Stmt readings = prepare(db.get(), "SELECT boot_id, readings FROM last_counters");
        if (!readings)
            return false;
        // Readings of another boot are of no use: its counters started again from nothing.
        const std::string currentBoot = options.bootId();
        while (sqlite3_step(readings.get()) == SQLITE_ROW) {
            if (currentBoot.empty() || columnText(readings.get(), 0) != currentBoot)
                continue;
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(readings.get(), 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(readings.get(), 1));
            for (std::size_t at = 0; bytes != nullptr && at + ReadingSize <= size;
                 at += ReadingSize)
                storedReadings[static_cast<std::int64_t>(readLittle(bytes + at, 8))] = {
                    static_cast<DWORD>(readLittle(bytes + at + 8, 4)),
                    static_cast<DWORD>(readLittle(bytes + at + 12, 4)),
                    static_cast<DWORD>(readLittle(bytes + at + 16, 4))};
        }
        bootId = currentBoot;
        return true;
    }

    // The adapter of the row: the one last seen at its index while name and address stay; else
    // the one with its name and address, which starts counting from this reading.
    Slot& slotFor(const MIB_IFROW& row, int today)
    {
        if (auto hit = byIndex.find(row.dwIndex);
            hit != byIndex.end() && hit->second->sameInterface(row))
            return *hit->second;

        const std::size_t length = nameLength(row.wszName);
        const DWORD physLength = std::min<DWORD>(row.dwPhysAddrLen, MAXLEN_PHYSADDR);
        AdapterKey key{utf8Of(std::basic_string_view<WCHAR>(row.wszName, length)),
                       physLength == 0 ? std::string{} : MacAddrToStr(row.bPhysAddr, physLength)};
        const std::string text = keyText(key);
        Slot* slot = nullptr;
        if (auto known = byKey.find(text); known != byKey.end()) {
            slot = known->second;
        } else {
            slots.push_back(std::make_unique<Slot>());
            slot = slots.back().get();
            slot->key = std::move(key);
            slot->rawName.assign(row.wszName, length);
            std::memcpy(slot->phys.data(), row.bPhysAddr, physLength);
            slot->physLength = physLength;
            slot->description = descriptionOf(row);
            byKey.emplace(text, slot);
            if (mode == Mode::Writer)
                carryOver(*slot, row, today);
        }
        slot->ifIndex = row.dwIndex;
        slot->lastIn = row.dwInOctets;
        slot->lastOut = row.dwOutOctets;
        slot->readingsUnsaved = true;
        byIndex[row.dwIndex] = slot;
        return *slot;
    }

    // What passed on the interface since the last reading on file, when that reading was taken
    // of the same interface in this boot and its counters have not gone back since.
    // The adapter's row on file is looked up when the adapter first shows, rather than every
    // row being kept in memory: the file holds every adapter ever seen, and where containers
    // come and go that is a new pair of veth ends each time.
    void carryOver(Slot& slot, const MIB_IFROW& row, int today)
    {
        std::string storedDescription;
        const std::int64_t id = idOf(slot.key, &storedDescription);
        if (id == 0) {
            slot.descriptionUnsaved = true;
            return;
        }
        slot.id = id;
        slot.descriptionUnsaved = storedDescription != slot.description;
        const auto reading = storedReadings.find(slot.id);
        if (reading == storedReadings.end() || reading->second.ifIndex != row.dwIndex)
            return;
        Amount missed;
        if (row.dwInOctets >= reading->second.rx)
            missed.rx = row.dwInOctets - reading->second.rx;
        if (row.dwOutOctets >= reading->second.tx)
            missed.tx = row.dwOutOctets - reading->second.tx;
        slot.add(today, missed);
    }

    void feed(std::span<const MIB_IFROW> rows)
    {
        const auto now = options.steadyClock();
        if (mode == Mode::Reader && !options.readOnly &&
            now - lastTakeOverTry >= options.batchInterval)
            tryTakeOver(now);
        if (mode == Mode::Off)
            return;
        const int today = this->today();
        for (const MIB_IFROW& row : rows) {
            Slot& slot = slotFor(row, today);
            if (mode != Mode::Writer)
                continue;
            // Unsigned 32-bit arithmetic: a counter that passed 2^32 - 1 still gives its
            // difference.
            const Amount amount{DWORD(row.dwInOctets - slot.lastIn),
                                DWORD(row.dwOutOctets - slot.lastOut)};
            if (amount.rx != 0 || amount.tx != 0) {
                slot.add(today, amount);
                slot.lastIn = row.dwInOctets;
                slot.lastOut = row.dwOutOctets;
                slot.readingsUnsaved = true;
            }
        }
        if (mode == Mode::Writer && now - lastBatch >= options.batchInterval)
            flush();
    }

    // The other instance has gone: this one writes from now on, counting from the readings that
    // it left on file.
    void tryTakeOver(std::chrono::steady_clock::time_point now)
    {
        lastTakeOverTry = now;
        std::filesystem::path lockFile = options.file;
        lockFile += ".lock";
        if (lock.acquire(lockFile) != InstanceLock::Outcome::Acquired)
            return;
        closeDb();
        openWriter();
    }

    bool flush()
    {
        if (mode != Mode::Writer)
            return true;
        lastBatch = options.steadyClock();
        bool anything = false;
        for (const auto& slot : slots)
            anything = anything || slot->id == 0 || slot->descriptionUnsaved ||
                       slot->readingsUnsaved || !slot->pending.empty();
        if (!anything)
            return true;

        std::vector<Slot*> madeNow;
        int rc = exec(db.get(), "BEGIN IMMEDIATE");
        DayTexts texts;
        for (std::size_t i = 0; rc == SQLITE_OK && i < slots.size(); ++i) {
            Slot& slot = *slots[i];
            if (slot.id == 0 || slot.descriptionUnsaved) {
                sqlite3_stmt* s = upsertAdapter.get();
                bindText(s, 1, slot.key.name);
                bindText(s, 2, slot.key.mac);
                bindText(s, 3, slot.description);
                rc = sqlite3_step(s);
                if (rc == SQLITE_ROW) {
                    if (slot.id == 0)
                        madeNow.push_back(&slot);
                    slot.id = sqlite3_column_int64(s, 0);
                    rc = run(s);
                } else {
                    sqlite3_reset(s);
                }
            }
            for (std::size_t d = 0; rc == SQLITE_OK && d < slot.pending.size(); ++d)
                rc = writeDay(slot, slot.pending[d], texts.of(slot.pending[d].day));
        }
        if (rc == SQLITE_OK)
            rc = writeReadings();
        if (rc == SQLITE_OK)
            rc = exec(db.get(), "COMMIT");
        if (rc != SQLITE_OK) {
            message = notSavedMessage(sqlite3_extended_errcode(db.get()), db.get());
            if (sqlite3_get_autocommit(db.get()) == 0)
                exec(db.get(), "ROLLBACK");
            // Their rows went with the transaction.
            for (Slot* slot : madeNow)
                slot->id = 0;
            for (const auto& slot : slots)
                slot->lastDayRow = {};
            return false;
        }
        for (const auto& slot : slots) {
            slot->pending.clear();
            slot->descriptionUnsaved = false;
            slot->readingsUnsaved = false;
        }
        message.clear();
        return true;
    }

    // The last day's text, made once for all the adapters of a batch.
    struct DayTexts {
        int day = 0;
        std::string text;
        const std::string& of(int d)
        {
            if (text.empty() || d != day) {
                day = d;
                text = dayText(d);
            }
            return text;
        }
    };

    // Adds the amount to the adapter's row of the day: straight to the row that the last batch
    // wrote when it is that day's (and still that row: another program may have deleted rows
    // or numbered them anew), else through the primary key.
    int writeDay(Slot& slot, const DayAmount& amount, const std::string& day)
    {
        if (slot.lastDayRow.day == amount.day && slot.lastDayRow.rowid != 0) {
            sqlite3_stmt* s = addToDay.get();
            bindAmount(s, 1, amount.bytes.rx);
            bindAmount(s, 2, amount.bytes.tx);
            sqlite3_bind_int64(s, 3, slot.lastDayRow.rowid);
            sqlite3_bind_int64(s, 4, slot.id);
            sqlite3_bind_text(s, 5, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
            const int rc = run(s);
            if (rc != SQLITE_OK || sqlite3_changes(db.get()) == 1)
                return rc;
        }
        sqlite3_stmt* s = upsertDay.get();
        sqlite3_bind_int64(s, 1, slot.id);
        sqlite3_bind_text(s, 2, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
        bindAmount(s, 3, amount.bytes.rx);
        bindAmount(s, 4, amount.bytes.tx);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            slot.lastDayRow = {amount.day, sqlite3_column_int64(s, 0)};
            rc = run(s);
        } else {
            sqlite3_reset(s);
        }
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // The last readings of every adapter on file in this boot: those read in this run, and
    // those that an earlier run of the same boot left for adapters not seen since.
    int writeReadings()
    {
        std::string blob;
        blob.reserve((slots.size() + storedReadings.size()) * ReadingSize);
        std::unordered_map<std::int64_t, bool> written;
        const auto add = [&blob](std::int64_t id, DWORD ifIndex, DWORD rx, DWORD tx) {
            writeLittle(blob, static_cast<std::uint64_t>(id), 8);
            writeLittle(blob, ifIndex, 4);
            writeLittle(blob, rx, 4);
            writeLittle(blob, tx, 4);
        };
        for (const auto& slot : slots) {
            if (slot->id == 0)
                continue;
            add(slot->id, slot->ifIndex, slot->lastIn, slot->lastOut);
            written[slot->id] = true;
        }
        for (const auto& [id, reading] : storedReadings)
            if (!written.contains(id))
                add(id, reading.ifIndex, reading.rx, reading.tx);
        int rc = run(clearReadings.get());
        if (rc != SQLITE_OK)
            return rc;
        sqlite3_stmt* s = saveReadings.get();
        bindText(s, 1, bootId);
        sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        rc = run(s);
        sqlite3_clear_bindings(s);
        return rc;
    }

    std::int64_t idOf(const AdapterKey& key, std::string* description)
    {
        sqlite3_stmt* s = selectAdapter.get();
        bindText(s, 1, key.name);
        bindText(s, 2, key.mac);
        std::int64_t id = 0;
        if (sqlite3_step(s) == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            if (description != nullptr)
                *description = columnText(s, 1);
        }
        sqlite3_reset(s);
        return id;
    }

    AdapterTables tables(std::int64_t id, const AdapterKey& key, const std::string& description,
                         const Slot* slot, int today)
    {
        AdapterTables result;
        result.adapter = key;
        result.description = description;
        result.month = monthText(today);
        const int firstDay = today - (DaysShown - 1);
        const int firstMonthDay = firstDayOfMonth(today, MonthsShown - 1);
        if (id != 0) {
            sqlite3_stmt* days = selectDays.get();
            sqlite3_bind_int64(days, 1, id);
            bindText(days, 2, dayText(firstDay));
            while (sqlite3_step(days) == SQLITE_ROW)
                result.days.push_back(
                    {columnText(days, 0), {columnAmount(days, 1), columnAmount(days, 2)}});
            sqlite3_reset(days);
            sqlite3_stmt* months = selectMonths.get();
            sqlite3_bind_int64(months, 1, id);
            bindText(months, 2, dayText(firstMonthDay));
            while (sqlite3_step(months) == SQLITE_ROW)
                result.months.push_back(
                    {columnText(months, 0), {columnAmount(months, 1), columnAmount(months, 2)}});
            sqlite3_reset(months);
        }
        const auto addTo = [](std::vector<PeriodRow>& rows, const std::string& period,
                              Amount amount) {
            auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](const PeriodRow& r) { return r.period <= period; });
            if (at == rows.end() || at->period != period)
                at = rows.insert(at, {period, {}});
            at->bytes.rx += amount.rx;
            at->bytes.tx += amount.tx;
        };
        addTo(result.days, dayText(today), {});
        addTo(result.months, result.month, {});
        if (slot != nullptr) {
            for (const DayAmount& pending : slot->pending) {
                if (pending.day >= firstDay)
                    addTo(result.days, dayText(pending.day), pending.bytes);
                if (pending.day >= firstMonthDay)
                    addTo(result.months, monthText(pending.day), pending.bytes);
            }
        }
        for (const PeriodRow& row : result.months)
            if (row.period == result.month)
                result.monthTotal = row.bytes;
        return result;
    }
};

TrafficHistory::TrafficHistory(HistoryOptions options)
{
    try {
        state_ = std::make_unique<State>(std::move(options));
        state_->start();
    } catch (const std::exception& e) {
        if (state_)
            state_->off(std::string("History is off: ") + e.what());
    } catch (...) {
        if (state_)
            state_->off("History is off");
    }
}

TrafficHistory::~TrafficHistory()
{
    try {
        if (state_)
            state_->flush();
    } catch (...) {
        // Nothing more can be done on the way out.
    }
}

void TrafficHistory::feed(std::span<const MIB_IFROW> rows)
{
    if (!state_)
        return;
    try {
        state_->feed(rows);
    } catch (const std::exception& e) {
        state_->off(std::string("History is off: ") + e.what());
    }
}

bool TrafficHistory::flush()
{
    if (!state_)
        return false;
    try {
        return state_->flush();
    } catch (const std::exception& e) {
        state_->off(std::string("History is off: ") + e.what());
        return false;
    }
}

const std::string& TrafficHistory::message() const
{
    static const std::string noMemory = "History is off: out of memory";
    return state_ ? state_->message : noMemory;
}

bool TrafficHistory::writing() const
{
    return state_ && state_->mode == Mode::Writer;
}

bool TrafficHistory::readable() const
{
    return state_ && state_->mode != Mode::Off;
}

std::optional<AdapterTables> TrafficHistory::tablesFor(DWORD interfaceIndex) const
{
    if (!readable())
        return std::nullopt;
    try {
        const auto hit = state_->byIndex.find(interfaceIndex);
        if (hit == state_->byIndex.end())
            return std::nullopt;
        const Slot& slot = *hit->second;
        std::string description = slot.description;
        const std::int64_t id = slot.id != 0 ? slot.id : state_->idOf(slot.key, nullptr);
        return state_->tables(id, slot.key, description, &slot, state_->today());
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<AdapterTables> TrafficHistory::allTables() const
{
    std::vector<AdapterTables> result;
    if (!readable())
        return result;
    try {
        const int today = state_->today();
        struct Row {
            std::int64_t id;
            AdapterKey key;
            std::string description;
        };
        std::vector<Row> rows;
        sqlite3_stmt* s = state_->selectAdapters.get();
        while (sqlite3_step(s) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int64(s, 0),
                            {columnText(s, 1), columnText(s, 2)},
                            columnText(s, 3)});
        sqlite3_reset(s);
        for (const Row& row : rows) {
            const auto slot = state_->byKey.find(keyText(row.key));
            result.push_back(state_->tables(row.id, row.key, row.description,
                                            slot != state_->byKey.end() ? slot->second : nullptr,
                                            today));
        }
        // Adapters this run has seen that no batch has written yet.
        for (const auto& slot : state_->slots)
            if (slot->id == 0 && state_->mode == Mode::Writer)
                result.push_back(
                    state_->tables(0, slot->key, slot->description, slot.get(), today));
    } catch (...) {
        result.clear();
    }
    return result;
}

std::string TrafficHistory::today() const
{
    return state_ ? dayText(state_->today()) : std::string{};
}

}  // namespace brisvale::history
