#include "HistoryStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include <sqlite3.h>

#include "LocalDay.h"

namespace brisvale::history {

namespace {

constexpr int BusyTimeoutMs = 100;

// Every statement can run again over a file that has the tables. AUTOINCREMENT: an adapter's id
// is never given again, not even after its row was deleted, so day rows left behind by a delete
// (by another program, whose foreign keys may be off) never join a new adapter.
// permanent_mac: the address the hardware was made with, as text; empty where the system gives
// none. mac is the address the adapter has now, the one shown.
const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS adapters (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
                                     mac TEXT NOT NULL, description TEXT NOT NULL,
                                     permanent_mac TEXT NOT NULL DEFAULT '', UNIQUE (name, mac));
CREATE TABLE IF NOT EXISTS days (adapter_id INTEGER NOT NULL REFERENCES adapters(id), day TEXT NOT NULL,
                                 rx_bytes INTEGER NOT NULL, tx_bytes INTEGER NOT NULL,
                                 PRIMARY KEY (adapter_id, day));
CREATE TABLE IF NOT EXISTS interface_counters (boot_id TEXT NOT NULL, readings BLOB NOT NULL);
INSERT INTO schema_version SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
)sql";

// The next adapter id goes above every id that a row of adapters or of days has used. Run where
// adapters has AUTOINCREMENT.
const char* const SeedAdapterIds = R"sql(
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'adapters', 0 WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'adapters');
UPDATE sqlite_sequence SET seq = max(seq, coalesce((SELECT max(id) FROM adapters), 0),
                                     coalesce((SELECT max(adapter_id) FROM days), 0))
    WHERE name = 'adapters';
)sql";

// The second layout to the third: adapters made again with AUTOINCREMENT and the permanent
// address (empty: the second layout did not keep it), the same ids. Runs with foreign keys off,
// as the days' references name the table, not its rows.
const char* const SecondToThird = R"sql(
CREATE TABLE adapters_3 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
                         mac TEXT NOT NULL, description TEXT NOT NULL,
                         permanent_mac TEXT NOT NULL DEFAULT '', UNIQUE (name, mac));
INSERT INTO adapters_3 (id, name, mac, description) SELECT id, name, mac, description FROM adapters;
DROP TABLE adapters;
ALTER TABLE adapters_3 RENAME TO adapters;
UPDATE schema_version SET version = 3;
)sql";

// interface_counters holds one row: the boot id and, for every interface read in that boot, a
// record of ReadingSize bytes, little-endian: interface index (32 bits), flags (8 bits: 1 the
// counters are 64 bits wide, 2 the time is known), incoming and outgoing octet counters (64 bits
// each), the time it was read on the steady clock in milliseconds (64 bits). One value instead of
// a row per interface keeps a batch at thousands of interfaces to a single statement beside the
// days.
constexpr std::size_t ReadingSize = 29;
constexpr unsigned WideFlag = 1;
constexpr unsigned TimeFlag = 2;
// The first layout's last_counters: per adapter, its id (64 bits), interface index, incoming and
// outgoing octet counters (32 bits each).
constexpr std::size_t FirstReadingSize = 20;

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

// Commits a layout change whose steps all succeeded (rc), or rolls it back: the file stays of
// its old layout as a whole. False, with why, when the new layout is not on file.
bool endMigration(sqlite3* db, int rc, std::string& why)
{
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    if (rc == SQLITE_OK)
        return true;
    why = "History is off: " + std::string(sqlite3_errmsg(db));
    if (sqlite3_get_autocommit(db) == 0)
        exec(db, "ROLLBACK");
    return false;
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

// Statements go before the connection.
struct HistoryStore::Statements {
    Db db;
    Stmt insertAdapter;
    Stmt updateAdapter;
    Stmt updateAddress;
    Stmt upsertDay;
    Stmt addToDay;
    Stmt clearReadings;
    Stmt saveReadings;
    Stmt selectAdapter;
    Stmt selectByPermanent;
    Stmt selectDays;
    Stmt selectMonths;
    Stmt selectAdapters;
    Stmt selectTotals;
    Stmt dataVersion;

    ~Statements()
    {
        for (Stmt* s : {&insertAdapter, &updateAdapter, &updateAddress, &upsertDay, &addToDay,
                        &clearReadings, &saveReadings, &selectAdapter, &selectByPermanent,
                        &selectDays, &selectMonths, &selectAdapters, &selectTotals, &dataVersion})
            s->reset();
        db.reset();
    }
};

HistoryStore::HistoryStore(std::filesystem::path file,
                           std::function<std::chrono::system_clock::time_point()> wallClock)
    : file_(std::move(file)), wallClock_(std::move(wallClock))
{
}

HistoryStore::~HistoryStore() = default;

void HistoryStore::close()
{
    s_.reset();
}

void HistoryStore::closeMoved()
{
    if (s_)
        exec(s_->db.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
    close();
}

bool HistoryStore::openConnection(int flags, bool immutable, std::string& why)
{
    s_ = std::make_unique<Statements>();
    sqlite3* raw = nullptr;
    const std::string name = immutable ? uriOf(file_) + "?immutable=1" : pathText(file_);
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    s_->db.reset(raw);
    if (rc != SQLITE_OK) {
        why = "History is off: cannot open " + pathText(file_) + ": " +
              (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        close();
        return false;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMs);
    return true;
}

// SQLITE_OK, or the code that tells why the file cannot be read.
int HistoryStore::check()
{
    Stmt statement = prepare(s_->db.get(), "PRAGMA quick_check");
    if (!statement)
        return sqlite3_errcode(s_->db.get());
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    return columnText(statement.get(), 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

// The damaged file and its journal go aside under a name that says when.
bool HistoryStore::setAside(std::string& asideName)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(wallClock_());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file_;
    aside += stamp;
    std::error_code error;
    std::filesystem::rename(file_, aside, error);
    if (error)
        return false;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from = file_;
        from += suffix;
        std::filesystem::path to = aside;
        to += suffix;
        std::filesystem::rename(from, to, error);
    }
    asideName = aside.filename().string();
    return true;
}

std::string HistoryStore::damagedCopy() const
{
    const std::string prefix = file_.filename().string() + ".damaged-";
    std::string newest;
    std::error_code error;
    for (std::filesystem::directory_iterator it(file_.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm"))
            continue;
        // The names carry their date and time: the greatest is the newest.
        newest = std::max(newest, name);
    }
    return newest;
}

HistoryStore::Opened HistoryStore::openWriter(std::string& note, std::string& why)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (!openConnection(flags, false, why))
        return Opened::Off;
    sqlite3* db = s_->db.get();
    if (sqlite3_db_readonly(db, "main") == 1) {
        close();
        return Opened::NotWritable;
    }
    if (const int rc = check(); isCorruption(rc)) {
        close();
        std::string aside;
        if (!setAside(aside)) {
            why = "History is off: " + pathText(file_) + " is damaged and cannot be moved aside";
            return Opened::Off;
        }
        note = "History file was damaged: kept as " + aside + ", a new one started";
        if (!openConnection(flags, false, why))
            return Opened::Off;
        db = s_->db.get();
    } else if (rc != SQLITE_OK) {
        why = (rc & 0xFF) == SQLITE_BUSY
                  ? "History is off: another program has locked " + pathText(file_)
                  : "History is off: " + std::string(sqlite3_errmsg(db));
        close();
        return Opened::Off;
    }
    // WAL: a batch that a crash or power cut interrupts is rolled back at the next open.
    // Another program's lock on an existing file only delays the batches.
    const int journal = exec(db, "PRAGMA journal_mode=WAL");
    if (journal != SQLITE_OK && (journal & 0xFF) != SQLITE_BUSY) {
        why = "History is off: " + std::string(sqlite3_errmsg(db));
        close();
        return Opened::Off;
    }
    exec(db, "PRAGMA synchronous=FULL;");
    const std::optional<int> fileVersion = version();
    if (!fileVersion) {
        // Not known (the file busy, say): tables made now over an older layout would leave a
        // file that no start can use.
        why =
            "History is off: the file's layout cannot be read: " + std::string(sqlite3_errmsg(db));
        close();
        return Opened::Off;
    }
    if (*fileVersion > SchemaVersion) {
        close();
        return Opened::Newer;
    }
    if ((*fileVersion == 0 && !createSchema(why)) || (*fileVersion == 1 && !migrate(why)) ||
        (*fileVersion <= 2 && *fileVersion != 0 && !migrateToThird(why))) {
        close();
        return Opened::Off;
    }
    exec(db, "PRAGMA foreign_keys=ON;");
    if (!prepareWriting() || !prepareQueries()) {
        why = "History is off: " + std::string(sqlite3_errmsg(db));
        close();
        return Opened::Off;
    }
    return Opened::Writable;
}

bool HistoryStore::openReader(std::string& why)
{
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) {
        why = "No history yet: " + pathText(file_) + " does not exist";
        return false;
    }
    if (!openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, false, why))
        return false;
    int rc = check();
    if ((rc & 0xFF) == SQLITE_CANTOPEN) {
        // A file in a folder that cannot be written has no shared-memory file beside it to
        // coordinate with a writer; nothing can write there, so it is read as it stands.
        close();
        if (!openConnection(SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, true,
                            why))
            return false;
        rc = check();
    }
    if (rc != SQLITE_OK) {
        why = isCorruption(rc) ? "History is off: " + pathText(file_) + " is damaged"
                               : "History is off: " + std::string(sqlite3_errstr(rc));
        close();
        return false;
    }
    if (!prepareQueries()) {
        why = "History is off: " + std::string(sqlite3_errmsg(s_->db.get()));
        close();
        return false;
    }
    return true;
}

bool HistoryStore::createSchema(std::string& why)
{
    sqlite3* db = s_->db.get();
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        rc = exec(db, Schema);
    if (rc == SQLITE_OK)
        rc = exec(db, SeedAdapterIds);
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    if (rc == SQLITE_OK)
        return true;
    const std::string message = notSavedMessage(sqlite3_extended_errcode(db), db);
    if (sqlite3_get_autocommit(db) == 0)
        exec(db, "ROLLBACK");
    why = "History is off: " + message.substr(message.find(": ") + 2);
    return false;
}

// The first layout kept one reading per adapter; this one keeps one per interface. A reading of
// the first layout goes over when it is the only one of its interface index: of several, which
// was the latest is not known, and taking any of them could count some bytes twice.
bool HistoryStore::migrate(std::string& why)
{
    sqlite3* db = s_->db.get();
    int rc = exec(db, "BEGIN IMMEDIATE");
    // Another start may have brought the file over since its version was read.
    if (const std::optional<int> again = rc == SQLITE_OK ? version() : std::nullopt;
        again && *again >= 2)
        return exec(db, "COMMIT") == SQLITE_OK;
    std::string bootId;
    std::map<DWORD, std::pair<int, std::string>> byIndex;  // how many, and the new record
    if (rc == SQLITE_OK) {
        Stmt old = prepare(db, "SELECT boot_id, readings FROM last_counters");
        rc = old ? SQLITE_ROW : sqlite3_errcode(db);
        while (rc == SQLITE_ROW && (rc = sqlite3_step(old.get())) == SQLITE_ROW) {
            bootId = columnText(old.get(), 0);
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(old.get(), 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(old.get(), 1));
            for (std::size_t at = 0; bytes != nullptr && at + FirstReadingSize <= size;
                 at += FirstReadingSize) {
                const auto index = static_cast<DWORD>(readLittle(bytes + at + 8, 4));
                std::string record;
                writeLittle(record, index, 4);
                writeLittle(record, 0, 1);
                writeLittle(record, readLittle(bytes + at + 12, 4), 8);
                writeLittle(record, readLittle(bytes + at + 16, 4), 8);
                writeLittle(record, 0, 8);
                auto& entry = byIndex[index];
                ++entry.first;
                entry.second = std::move(record);
            }
        }
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    if (rc == SQLITE_OK)
        rc = exec(db, "CREATE TABLE IF NOT EXISTS interface_counters (boot_id TEXT NOT NULL, "
                      "readings BLOB NOT NULL); DELETE FROM interface_counters; DROP TABLE "
                      "last_counters; UPDATE schema_version SET version = 2;");
    if (rc == SQLITE_OK && !byIndex.empty()) {
        std::string blob;
        for (const auto& [index, entry] : byIndex)
            if (entry.first == 1)
                blob += entry.second;
        Stmt insert =
            prepare(db, "INSERT INTO interface_counters (boot_id, readings) VALUES (?1, ?2)");
        rc = insert ? SQLITE_OK : sqlite3_errcode(db);
        if (rc == SQLITE_OK) {
            bindText(insert.get(), 1, bootId);
            sqlite3_bind_blob(insert.get(), 2, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_STATIC);
            rc = run(insert.get());
        }
    }
    return endMigration(db, rc, why);
}

// In one transaction: a file that a crash leaves half way is still of the second layout.
bool HistoryStore::migrateToThird(std::string& why)
{
    sqlite3* db = s_->db.get();
    // Foreign keys must be off to drop the table that days refer to; the pragma has no effect
    // inside a transaction. (They are still off here: openWriter turns them on afterwards.)
    exec(db, "PRAGMA foreign_keys=OFF");
    int rc = exec(db, "BEGIN IMMEDIATE");
    // Another start may have brought the file over since its version was read.
    if (const std::optional<int> again = rc == SQLITE_OK ? version() : std::nullopt;
        again && *again >= 3)
        return exec(db, "COMMIT") == SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = exec(db, SecondToThird);
    if (rc == SQLITE_OK)
        rc = exec(db, SeedAdapterIds);
    return endMigration(db, rc, why);
}

// Changes when another connection commits to the file, never for this one's own commits.
std::int64_t HistoryStore::dataVersion()
{
    sqlite3_stmt* s = s_->dataVersion.get();
    const std::int64_t version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return version;
}

// 0 for a new file (no tables, or an empty version table); none when it cannot be read.
std::optional<int> HistoryStore::version()
{
    sqlite3* db = s_->db.get();
    Stmt hasTable = prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                "name = 'schema_version'");
    if (!hasTable || sqlite3_step(hasTable.get()) != SQLITE_ROW)
        return std::nullopt;
    if (sqlite3_column_int(hasTable.get(), 0) == 0)
        return 0;
    Stmt statement = prepare(db, "SELECT max(version) FROM schema_version");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int(statement.get(), 0);
}

bool HistoryStore::prepareWriting()
{
    sqlite3* db = s_->db.get();
    // Not an upsert: one that updates still takes an AUTOINCREMENT id.
    s_->insertAdapter = prepare(db, "INSERT INTO adapters (name, mac, description, permanent_mac) "
                                    "VALUES (?1, ?2, ?3, ?4) RETURNING id");
    s_->updateAdapter = prepare(
        db, "UPDATE adapters SET description = ?2, permanent_mac = iif(?3 = '', permanent_mac, ?3) "
            "WHERE id = ?1");
    s_->updateAddress =
        prepare(db, "UPDATE OR IGNORE adapters SET mac = ?2 WHERE id = ?1 AND mac <> ?2");
    s_->upsertDay = prepare(
        db, "INSERT INTO days (adapter_id, day, rx_bytes, tx_bytes) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (adapter_id, day) DO UPDATE SET "
            "rx_bytes = rx_bytes + excluded.rx_bytes, tx_bytes = tx_bytes + excluded.tx_bytes "
            "RETURNING rowid");
    s_->clearReadings = prepare(db, "DELETE FROM interface_counters");
    s_->saveReadings =
        prepare(db, "INSERT INTO interface_counters (boot_id, readings) VALUES (?1, ?2)");
    s_->addToDay = prepare(db, "UPDATE days SET rx_bytes = rx_bytes + ?1, tx_bytes = tx_bytes + ?2 "
                               "WHERE rowid = ?3 AND adapter_id = ?4 AND day = ?5");
    s_->dataVersion = prepare(db, "PRAGMA data_version");
    if (!s_->insertAdapter || !s_->updateAdapter || !s_->updateAddress || !s_->upsertDay ||
        !s_->addToDay || !s_->clearReadings || !s_->saveReadings || !s_->dataVersion)
        return false;
    dataVersion_ = dataVersion();
    return true;
}

bool HistoryStore::prepareQueries()
{
    sqlite3* db = s_->db.get();
    s_->selectAdapter =
        prepare(db, "SELECT id, description FROM adapters WHERE name = ?1 AND mac = ?2");
    // The row of the current address first, then the newest.
    s_->selectByPermanent = prepare(
        db, "SELECT id, description, mac FROM adapters WHERE name = ?1 AND permanent_mac = ?2 "
            "ORDER BY mac = ?3 DESC, id DESC LIMIT 1");
    s_->selectDays =
        prepare(db, "SELECT day, rx_bytes, tx_bytes FROM days WHERE adapter_id = ?1 AND day >= ?2 "
                    "ORDER BY day DESC");
    s_->selectMonths =
        prepare(db, "SELECT substr(day, 1, 7) AS month, sum(rx_bytes), sum(tx_bytes) FROM days "
                    "WHERE adapter_id = ?1 AND day >= ?2 GROUP BY month ORDER BY month DESC");
    s_->selectAdapters = prepare(db, "SELECT id, name, mac, description FROM adapters ORDER BY id");
    if (!s_->selectAdapter || !s_->selectByPermanent || !s_->selectDays || !s_->selectMonths ||
        !s_->selectAdapters)
        return false;
    // Prepared after the others, whose failure (no tables yet) says why.
    s_->selectTotals =
        prepare(db, "SELECT id, name, mac, coalesce(sum(rx_bytes), 0), coalesce(sum(tx_bytes), 0), "
                    "coalesce(sum(iif(day >= ?1, rx_bytes, 0)), 0), "
                    "coalesce(sum(iif(day >= ?1, tx_bytes, 0)), 0) "
                    "FROM adapters LEFT JOIN days ON adapter_id = id GROUP BY id ORDER BY id");
    if (s_->selectTotals && !s_->dataVersion)
        s_->dataVersion = prepare(db, "PRAGMA data_version");
    return s_->selectTotals && s_->dataVersion;
}

bool HistoryStore::loadReadings(const std::string& bootId, std::vector<InterfaceReading>& readings)
{
    readings.clear();
    Stmt statement = prepare(s_->db.get(), "SELECT boot_id, readings FROM interface_counters");
    if (!statement)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        // Readings of another boot are of no use: its counters started again from nothing.
        if (bootId.empty() || columnText(statement.get(), 0) != bootId)
            continue;
        const auto* bytes =
            static_cast<const unsigned char*>(sqlite3_column_blob(statement.get(), 1));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 1));
        for (std::size_t at = 0; bytes != nullptr && at + ReadingSize <= size; at += ReadingSize) {
            InterfaceReading reading;
            reading.index = static_cast<DWORD>(readLittle(bytes + at, 4));
            const auto flags = static_cast<unsigned>(bytes[at + 4]);
            reading.wide = (flags & WideFlag) != 0;
            reading.in = readLittle(bytes + at + 5, 8);
            reading.out = readLittle(bytes + at + 13, 8);
            if ((flags & TimeFlag) != 0)
                reading.takenMs = static_cast<std::int64_t>(readLittle(bytes + at + 21, 8));
            readings.push_back(reading);
        }
    }
    return rc == SQLITE_DONE;
}

std::int64_t HistoryStore::idOf(const AdapterKey& key, std::string* description)
{
    if (!s_)
        return 0;
    sqlite3_stmt* s = s_->selectAdapter.get();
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

std::int64_t HistoryStore::idOf(const Adapter& adapter, std::string* description, std::string* mac)
{
    if (!s_)
        return 0;
    if (!adapter.permanentMac.empty()) {
        sqlite3_stmt* s = s_->selectByPermanent.get();
        bindText(s, 1, adapter.key.name);
        bindText(s, 2, adapter.permanentMac);
        bindText(s, 3, adapter.key.mac);
        std::int64_t id = 0;
        if (sqlite3_step(s) == SQLITE_ROW) {
            id = sqlite3_column_int64(s, 0);
            if (description != nullptr)
                *description = columnText(s, 1);
            if (mac != nullptr)
                *mac = columnText(s, 2);
        }
        sqlite3_reset(s);
        if (id != 0)
            return id;
    }
    if (mac != nullptr)
        *mac = adapter.key.mac;
    return idOf(adapter.key, description);
}

bool HistoryStore::writeBatch(std::span<const std::unique_ptr<Adapter>> adapters,
                              std::span<const InterfaceReading> readings, const std::string& bootId,
                              std::string& message)
{
    sqlite3* db = s_->db.get();
    for (int attempt = 0;; ++attempt) {
        const int rc = tryBatch(adapters, readings, bootId);
        if (rc == SQLITE_OK)
            return true;
        message = notSavedMessage(sqlite3_extended_errcode(db), db);
        if (sqlite3_get_autocommit(db) == 0)
            exec(db, "ROLLBACK");
        // Rows it made went with the transaction, and rows it found may be gone by the next
        // one: the next batch looks every adapter's row up (or makes it) again.
        for (const auto& adapter : adapters) {
            adapter->file.id = 0;
            adapter->file.lastDayRowid = 0;
        }
        // A constraint failed: another program deleted a row that this batch relied on. Once
        // more, with the rows looked up again.
        if ((rc & 0xFF) != SQLITE_CONSTRAINT || attempt > 0)
            return false;
    }
}

int HistoryStore::tryBatch(std::span<const std::unique_ptr<Adapter>> adapters,
                           std::span<const InterfaceReading> readings, const std::string& bootId)
{
    int rc = exec(s_->db.get(), "BEGIN IMMEDIATE");
    // Another program has written to the file since the last batch: the rows this run knows
    // may be gone, so every adapter's row is looked up (or made) again.
    if (rc == SQLITE_OK && dataVersion() != dataVersion_) {
        for (const auto& adapter : adapters) {
            adapter->file.id = 0;
            adapter->file.lastDayRowid = 0;
        }
        dataVersion_ = dataVersion();
    }
    // The last day's text, made once for all the adapters of a batch.
    int textDay = 0;
    std::string text;
    for (std::size_t i = 0; rc == SQLITE_OK && i < adapters.size(); ++i) {
        Adapter& adapter = *adapters[i];
        // Only what changed: adapters held in memory with nothing to write are passed over.
        if (!adapter.unsaved())
            continue;
        rc = writeAdapter(adapter);
        for (std::size_t d = 0; rc == SQLITE_OK && d < adapter.pending.size(); ++d) {
            const DayAmount& amount = adapter.pending[d];
            if (text.empty() || textDay != amount.day) {
                textDay = amount.day;
                text = dayText(amount.day);
            }
            rc = writeDay(adapter, amount, text);
        }
    }
    if (rc == SQLITE_OK)
        rc = writeReadings(readings, bootId);
    if (rc == SQLITE_OK)
        rc = exec(s_->db.get(), "COMMIT");
    return rc;
}

// The adapter's row: looked up where its id is not known, made where there is none and amounts
// are to go to it (so a row that another program deleted comes back only with traffic, under a
// new id), its description and permanent address brought up to date where they changed.
int HistoryStore::writeAdapter(Adapter& adapter)
{
    const bool lookedUp = adapter.file.id == 0;
    if (lookedUp) {
        std::string mac;
        adapter.file.id = idOf(adapter, nullptr, &mac);
        if (adapter.file.id != 0 && mac != adapter.key.mac)
            adapter.file.addressUnsaved = true;
    }
    if (adapter.file.id == 0) {
        if (adapter.pending.empty())
            return SQLITE_OK;
        sqlite3_stmt* s = s_->insertAdapter.get();
        bindText(s, 1, adapter.key.name);
        bindText(s, 2, adapter.key.mac);
        bindText(s, 3, adapter.description);
        bindText(s, 4, adapter.permanentMac);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            adapter.file.id = sqlite3_column_int64(s, 0);
            return run(s);
        }
        sqlite3_reset(s);
        return rc;
    }
    if (!adapter.file.descriptionUnsaved && !adapter.file.addressUnsaved &&
        !(lookedUp && !adapter.permanentMac.empty()))
        return SQLITE_OK;
    if (adapter.file.addressUnsaved) {
        // The row found by the permanent address takes the address the adapter has now, unless
        // another row of the name has that one.
        sqlite3_stmt* s = s_->updateAddress.get();
        sqlite3_bind_int64(s, 1, adapter.file.id);
        bindText(s, 2, adapter.key.mac);
        if (const int rc = run(s); rc != SQLITE_OK)
            return rc;
    }
    sqlite3_stmt* s = s_->updateAdapter.get();
    sqlite3_bind_int64(s, 1, adapter.file.id);
    bindText(s, 2, adapter.description);
    bindText(s, 3, adapter.permanentMac);
    return run(s);
}

// Adds the amount to the adapter's row of the day: straight to the row that the last batch
// wrote when it is that day's (and still that row: another program may have deleted rows or
// numbered them anew), else through the primary key.
int HistoryStore::writeDay(Adapter& adapter, const DayAmount& amount, const std::string& day)
{
    if (adapter.file.lastDay == amount.day && adapter.file.lastDayRowid != 0) {
        sqlite3_stmt* s = s_->addToDay.get();
        bindAmount(s, 1, amount.bytes.rx);
        bindAmount(s, 2, amount.bytes.tx);
        sqlite3_bind_int64(s, 3, adapter.file.lastDayRowid);
        sqlite3_bind_int64(s, 4, adapter.file.id);
        sqlite3_bind_text(s, 5, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
        const int rc = run(s);
        if (rc != SQLITE_OK || sqlite3_changes(s_->db.get()) == 1)
            return rc;
    }
    sqlite3_stmt* s = s_->upsertDay.get();
    sqlite3_bind_int64(s, 1, adapter.file.id);
    sqlite3_bind_text(s, 2, day.data(), static_cast<int>(day.size()), SQLITE_STATIC);
    bindAmount(s, 3, amount.bytes.rx);
    bindAmount(s, 4, amount.bytes.tx);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        adapter.file.lastDay = amount.day;
        adapter.file.lastDayRowid = sqlite3_column_int64(s, 0);
        rc = run(s);
    } else {
        sqlite3_reset(s);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int HistoryStore::writeReadings(std::span<const InterfaceReading> readings,
                                const std::string& bootId)
{
    std::string blob;
    blob.reserve(readings.size() * ReadingSize);
    for (const InterfaceReading& reading : readings) {
        writeLittle(blob, reading.index, 4);
        writeLittle(blob, (reading.wide ? WideFlag : 0) | (reading.takenMs ? TimeFlag : 0), 1);
        writeLittle(blob, reading.in, 8);
        writeLittle(blob, reading.out, 8);
        writeLittle(blob, static_cast<std::uint64_t>(reading.takenMs.value_or(0)), 8);
    }
    int rc = run(s_->clearReadings.get());
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_stmt* s = s_->saveReadings.get();
    bindText(s, 1, bootId);
    sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    rc = run(s);
    sqlite3_clear_bindings(s);
    return rc;
}

bool HistoryStore::adapters(std::vector<StoredAdapter>& out)
{
    out.clear();
    sqlite3_stmt* s = s_->selectAdapters.get();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        out.push_back(
            {sqlite3_column_int64(s, 0), {columnText(s, 1), columnText(s, 2)}, columnText(s, 3)});
    return finishRead(s, rc);
}

bool HistoryStore::periods(std::int64_t id, int firstDay, int firstMonthDay,
                           std::vector<PeriodRow>& days, std::vector<PeriodRow>& months)
{
    const auto read = [this, id](sqlite3_stmt* s, int from, std::vector<PeriodRow>& rows) {
        sqlite3_bind_int64(s, 1, id);
        bindText(s, 2, dayText(from));
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            rows.push_back({columnText(s, 0), {columnAmount(s, 1), columnAmount(s, 2)}});
        return finishRead(s, rc);
    };
    return read(s_->selectDays.get(), firstDay, days) &&
           read(s_->selectMonths.get(), firstMonthDay, months);
}

bool HistoryStore::totals(int firstMonthDay, std::vector<StoredTotals>& out)
{
    out.clear();
    sqlite3_stmt* s = s_->selectTotals.get();
    bindText(s, 1, dayText(firstMonthDay));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(s, 0),
                       {columnText(s, 1), columnText(s, 2)},
                       {columnAmount(s, 3), columnAmount(s, 4)},
                       {columnAmount(s, 5), columnAmount(s, 6)}});
    return finishRead(s, rc);
}

std::int64_t HistoryStore::changes()
{
    return s_ ? dataVersion() : -1;
}

void HistoryStore::beginRead()
{
    if (s_ && sqlite3_get_autocommit(s_->db.get()) != 0)
        exec(s_->db.get(), "BEGIN");
}

void HistoryStore::endRead()
{
    if (s_ && sqlite3_get_autocommit(s_->db.get()) == 0)
        exec(s_->db.get(), "COMMIT");
}

bool HistoryStore::moved()
{
    if (!s_)
        return false;
    int moved = 0;
    return sqlite3_file_control(s_->db.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) ==
               SQLITE_OK &&
           moved != 0;
}

bool HistoryStore::finishRead(sqlite3_stmt* statement, int rc)
{
    readError_ = rc == SQLITE_DONE
                     ? std::string{}
                     : "History cannot be read: " + std::string(sqlite3_errmsg(s_->db.get()));
    sqlite3_reset(statement);
    return rc == SQLITE_DONE;
}

}  // namespace brisvale::history
