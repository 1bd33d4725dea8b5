// Who writes the history file, and when: the modes (writer, reader, off), the instance lock and
// the take-over, the batches once a batch interval, and the messages for the user. What is
// counted is Accounting's; the file is HistoryStore's.
//
// One process writes a file; a second one finds the instance lock taken, only reads, and tries
// the lock again once a batch interval, taking over the writing when the first one has gone.
// (One that cannot read the file yet, as when the first is still making it, tries the same.)
// Other programs may delete or replace the file and its lock while this one writes: before each
// batch the writer makes sure that it still holds the lock at the path (or gives the writing up
// to whoever does) and that its file is still the one at the path (or writes to the one there).

#include "TrafficHistory.h"

#include <cstdint>
#include <set>

#include "CodePage.h"
#include "FieldText.h"
#include "HistoryStore.h"
#include "InstanceLock.h"
#include "LocalDay.h"
#include "TableReading.h"

namespace brisvale::history {

namespace {

// Waiting: another instance holds the lock and the file cannot be read (yet); nothing is shown,
// and the lock is tried as a reader tries it.
enum class Mode { Off, Waiting, Reader, Writer };

// A 32-bit speed of all ones is a faster link's speed cut to fit: not a limit to go by.
std::uint64_t speedOf(const MIB_IFROW& row)
{
    return row.dwSpeed == 0xFFFF'FFFF ? 0 : row.dwSpeed;
}

}  // namespace

struct TrafficHistory::State {
    HistoryOptions options;
    Mode mode = Mode::Off;
    std::string message;  // why there is no history, or only a reading one; a batch that failed
    std::string note;  // a damaged file set aside: said for the whole run
    std::string readFailure;
    std::string bootId;
    InstanceLock lock;
    std::unique_ptr<HistoryStore> store;
    Accounting accounting;
    std::vector<CounterReading> readings;  // the buffer of feed()
    std::chrono::steady_clock::time_point lastBatch;
    std::chrono::steady_clock::time_point lastTakeOverTry;
    // The file's sums for totals(), read again when stale, when another connection committed
    // or when the month changed.
    std::vector<HistoryStore::StoredTotals> fileTotals;
    bool fileTotalsStale = true;
    std::int64_t fileTotalsChanges = -1;
    int fileTotalsMonth = 0;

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
        store = std::make_unique<HistoryStore>(options.file, options.wallClock);
    }

    int today() const { return localDayNumber(options.wallClock()); }

    std::int64_t nowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   options.steadyClock().time_since_epoch())
            .count();
    }

    const std::string& shown() const
    {
        if (!readFailure.empty())
            return readFailure;
        return message.empty() ? note : message;
    }

    void off(std::string why)
    {
        fileTotalsStale = true;
        store->close();
        lock.release();
        mode = Mode::Off;
        message = std::move(why);
        accounting.clear();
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
                off("History is off: cannot make the folder " + file.parent_path().string() + ": " +
                    why);
            return;
        }
        switch (lock.acquire(lockFile())) {
        case InstanceLock::Outcome::Acquired:
            openWriter();
            break;
        case InstanceLock::Outcome::HeldElsewhere:
            readWhileHeld();
            break;
        case InstanceLock::Outcome::Unavailable:
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + lock.error();
            break;
        }
    }

    std::filesystem::path lockFile() const
    {
        std::filesystem::path path = options.file;
        path += ".lock";
        return path;
    }

    void openWriter()
    {
        fileTotalsStale = true;
        mode = Mode::Off;
        std::string why;
        switch (store->openWriter(note, why)) {
        case HistoryStore::Opened::Writable:
            break;
        case HistoryStore::Opened::NotWritable:
            lock.release();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + options.file.string() + " cannot be written";
            return;
        case HistoryStore::Opened::Newer:
            lock.release();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: the file comes from a newer Brisvale";
            return;
        case HistoryStore::Opened::Off:
            off(why);
            return;
        }
        bootId = options.bootId();
        std::vector<InterfaceReading> saved;
        if (!store->loadReadings(bootId, saved)) {
            off("History is off: the counter readings on file cannot be read");
            return;
        }
        accounting.clear();
        accounting.restore(saved);
        mode = Mode::Writer;
        message.clear();
        lastBatch = options.steadyClock();
    }

    // Another instance writes: this one shows what it writes, or waits until it can.
    void readWhileHeld()
    {
        openReader();
        if (mode == Mode::Reader) {
            message = "Another Brisvale keeps the history; this one only shows it";
            return;
        }
        mode = Mode::Waiting;
        lastTakeOverTry = options.steadyClock();
    }

    void openReader()
    {
        fileTotalsStale = true;
        mode = Mode::Off;
        std::string why;
        if (!store->openReader(why)) {
            off(why);
            return;
        }
        mode = Mode::Reader;
        message.clear();
        if (const std::string aside = store->damagedCopy(); note.empty() && !aside.empty())
            note = "History file was damaged: kept as " + aside + ", a new one started";
        lastTakeOverTry = options.steadyClock();
    }

    void feed(std::span<const CounterReading> cycle)
    {
        const auto now = options.steadyClock();
        if ((mode == Mode::Reader || mode == Mode::Waiting) && !options.readOnly &&
            now - lastTakeOverTry >= options.batchInterval)
            tryTakeOver(now);
        if (mode == Mode::Off || mode == Mode::Waiting)
            return;
        // No snapshot at all is a table that could not be read, not a system without interfaces.
        accounting.count(cycle, today(), nowMs(), mode == Mode::Writer, !cycle.empty());
        // An adapter's row on file is looked up when the adapter first shows, rather than every
        // row being kept in memory: the file holds every adapter ever seen, and where containers
        // come and go that is a new pair of veth ends each time.
        for (Adapter* adapter : accounting.takeNewAdapters()) {
            if (mode != Mode::Writer)
                continue;
            std::string storedDescription;
            std::string storedMac;
            adapter->file.id = store->idOf(*adapter, &storedDescription, &storedMac);
            adapter->file.descriptionUnsaved =
                adapter->file.id != 0 && storedDescription != adapter->description;
            // The row's address follows the adapter's, and its permanent address is written
            // where the system gives one (a row of an older program has none).
            adapter->file.addressUnsaved =
                adapter->file.id != 0 &&
                (storedMac != adapter->key.mac || !adapter->permanentMac.empty());
        }
        if (mode == Mode::Writer && now - lastBatch >= options.batchInterval)
            flush();
    }

    // The other instance has gone: this one writes from now on, counting from the readings that
    // it left on file.
    void tryTakeOver(std::chrono::steady_clock::time_point now)
    {
        lastTakeOverTry = now;
        if (lock.acquire(lockFile()) != InstanceLock::Outcome::Acquired) {
            // The file read may have been deleted or replaced meanwhile: the writer writes to
            // the one at the path.
            if (mode == Mode::Waiting || store->moved()) {
                store->close();
                readWhileHeld();
            }
            return;
        }
        store->close();
        openWriter();
    }

    // Still the only writer: the lock file at the path is the one held, or is locked now. When
    // another process holds the one there (the lock file was deleted and it took a new one),
    // it writes from now on, counting from the readings on file: what this one holds since its
    // last batch would be counted twice, and goes.
    bool keepWriting()
    {
        std::error_code error;
        std::filesystem::create_directories(options.file.parent_path(), error);
        if (lock.renew(lockFile()) != InstanceLock::Outcome::HeldElsewhere)
            return true;
        store->close();
        accounting.clear();
        readWhileHeld();
        return false;
    }

    // The file at the path is another one than the one open (deleted, or another put there):
    // the next batch goes to the one at the path, made anew where there is none, with everything
    // still held in memory.
    bool followFile()
    {
        if (!store->moved())
            return true;
        store->closeMoved();
        fileTotalsStale = true;
        std::error_code error;
        std::filesystem::create_directories(options.file.parent_path(), error);
        std::string why;
        switch (store->openWriter(note, why)) {
        case HistoryStore::Opened::Writable:
            accounting.fileReplaced();
            return true;
        case HistoryStore::Opened::NotWritable:
        case HistoryStore::Opened::Newer:
            lock.release();
            accounting.clear();
            openReader();
            if (mode == Mode::Reader)
                message = "History is read-only: " + options.file.string() + " cannot be written";
            return false;
        case HistoryStore::Opened::Off:
            break;
        }
        off(why);
        return false;
    }

    bool flush()
    {
        if (mode != Mode::Writer)
            return true;
        lastBatch = options.steadyClock();
        // A writer that gave the writing up has nothing left to write: the new one counts it.
        if (!keepWriting())
            return true;
        if (!followFile())
            return false;
        if (!accounting.unsaved())
            return true;
        if (!store->writeBatch(accounting.adapters(), accounting.readings(), bootId, message))
            return false;
        accounting.written();
        fileTotalsStale = true;
        message.clear();
        return true;
    }

    // What the file holds for the adapter, with what is held in memory added; false when the
    // file could not be read.
    bool tables(std::int64_t id, const AdapterKey& key, const std::string& description,
                const Adapter* adapter, int today, AdapterTables& result, bool everyDay = false)
    {
        result.adapter = key;
        result.description = description;
        result.month = monthText(today);
        // Every day: from 0001-01-01, before any day a file holds.
        constexpr int FirstOfAll = -719162;
        const int firstDay = everyDay ? FirstOfAll : today - (DaysShown - 1);
        const int firstMonthDay = firstDayOfMonth(today, MonthsShown - 1);
        if (id != 0 && !store->periods(id, firstDay, firstMonthDay, result.days, result.months))
            return false;
        addPending(result.days, dayText(today), {});
        addPending(result.months, result.month, {});
        if (adapter != nullptr) {
            for (const DayAmount& pending : adapter->pending) {
                if (pending.day >= firstDay)
                    addPending(result.days, dayText(pending.day), pending.bytes);
                if (pending.day >= firstMonthDay)
                    addPending(result.months, monthText(pending.day), pending.bytes);
            }
        }
        for (const PeriodRow& row : result.months)
            if (row.period == result.month)
                result.monthTotal = row.bytes;
        return true;
    }

    void readDone(bool whole) { readFailure = whole ? std::string{} : store->readError(); }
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

void TrafficHistory::feed(const adapters::TableReading& reading)
{
    feed(reading.rows(), reading.wide());
}

void TrafficHistory::feed(std::span<const MIB_IFROW> rows, std::span<const TIfCounters> wide)
{
    if (!state_)
        return;
    // The 64-bit counters only where each row has its own: a reading below the last is then a
    // counter that started again, never a wrap.
    const bool wideRows = !wide.empty() && wide.size() == rows.size();
    try {
        std::vector<CounterReading>& readings = state_->readings;
        readings.clear();
        readings.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const MIB_IFROW& row = rows[i];
            CounterReading reading{
                .index = row.dwIndex,
                .name = adapters::textOf(row.wszName),
                .address = std::span<const UCHAR>(
                    row.bPhysAddr, std::min<std::size_t>(row.dwPhysAddrLen, MAXLEN_PHYSADDR)),
                .description = {},
                .in = row.dwInOctets,
                .out = row.dwOutOctets,
                .wide = false,
                .speed = speedOf(row),
                .permanentAddress = {},
                .row = &row};
            if (wideRows && wide[i].InterfaceIndex == row.dwIndex) {
                reading.in = wide[i].InOctets;
                reading.out = wide[i].OutOctets;
                reading.wide = true;
                reading.permanentAddress = std::span<const UCHAR>(wide[i].PermanentAddress,
                                                                  wide[i].PermanentAddressLength);
                // All ones: the system does not know the speed.
                reading.speed =
                    wide[i].ReceiveLinkSpeed == UINT64_MAX ? 0 : wide[i].ReceiveLinkSpeed;
            }
            readings.push_back(reading);
        }
        state_->feed(readings);
    } catch (const std::exception& e) {
        state_->off(std::string("History is off: ") + e.what());
    }
}

void TrafficHistory::feedReadings(std::span<const CounterReading> readings)
{
    if (!state_)
        return;
    try {
        state_->feed(readings);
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
    return state_ ? state_->shown() : noMemory;
}

bool TrafficHistory::readFailed() const
{
    return !state_ || !state_->readFailure.empty();
}

bool TrafficHistory::writing() const
{
    return state_ && state_->mode == Mode::Writer;
}

bool TrafficHistory::readable() const
{
    return state_ && (state_->mode == Mode::Reader || state_->mode == Mode::Writer);
}

std::optional<AdapterTables> TrafficHistory::tablesFor(DWORD interfaceIndex) const
{
    if (!readable())
        return std::nullopt;
    try {
        const Adapter* adapter = state_->accounting.holderOf(interfaceIndex);
        if (adapter == nullptr)
            return std::nullopt;
        state_->store->beginRead();
        const std::int64_t id = adapter->file.id != 0
                                    ? adapter->file.id
                                    : state_->store->idOf(*adapter, nullptr, nullptr);
        AdapterTables result;
        const bool whole = state_->tables(id, adapter->key, adapter->description, adapter,
                                          state_->today(), result);
        state_->store->endRead();
        state_->readDone(whole);
        return whole ? std::optional(std::move(result)) : std::nullopt;
    } catch (...) {
        state_->store->endRead();
        return std::nullopt;
    }
}

std::vector<AdapterTables> TrafficHistory::allTables(bool everyDay) const
{
    std::vector<AdapterTables> result;
    if (!readable())
        return result;
    try {
        const int today = state_->today();
        std::vector<HistoryStore::StoredAdapter> rows;
        // One read: a batch committed in between would make a month disagree with its days.
        state_->store->beginRead();
        bool whole = state_->store->adapters(rows);
        std::set<std::pair<std::string, std::string>> onFile;
        for (std::size_t i = 0; whole && i < rows.size(); ++i) {
            const HistoryStore::StoredAdapter& row = rows[i];
            onFile.emplace(row.key.name, row.key.mac);
            result.emplace_back();
            whole =
                state_->tables(row.id, row.key, row.description, state_->accounting.find(row.key),
                               today, result.back(), everyDay);
        }
        // Adapters this run has seen that no batch has written yet.
        for (const auto& adapter : state_->accounting.adapters())
            if (whole && state_->mode == Mode::Writer &&
                !onFile.contains({adapter->key.name, adapter->key.mac})) {
                result.emplace_back();
                whole = state_->tables(0, adapter->key, adapter->description, adapter.get(), today,
                                       result.back(), everyDay);
            }
        state_->store->endRead();
        state_->readDone(whole);
        if (!whole)
            result.clear();
    } catch (...) {
        state_->store->endRead();
        result.clear();
    }
    return result;
}

std::vector<AdapterTotals> TrafficHistory::totals() const
{
    std::vector<AdapterTotals> result;
    if (!readable())
        return result;
    try {
        State& state = *state_;
        const int firstMonthDay = firstDayOfMonth(state.today());
        const std::int64_t changes = state.store->changes();
        if (state.fileTotalsStale || changes != state.fileTotalsChanges ||
            firstMonthDay != state.fileTotalsMonth) {
            state.store->beginRead();
            const bool whole = state.store->totals(firstMonthDay, state.fileTotals);
            state.store->endRead();
            state.readDone(whole);
            if (!whole) {
                state.fileTotals.clear();
                state.fileTotalsStale = true;
                return result;
            }
            state.fileTotalsStale = false;
            state.fileTotalsChanges = changes;
            state.fileTotalsMonth = firstMonthDay;
        }
        const auto withPending = [firstMonthDay](AdapterTotals& totals, const Adapter* adapter) {
            if (adapter == nullptr)
                return;
            for (const DayAmount& pending : adapter->pending) {
                totals.allTime.rx += pending.bytes.rx;
                totals.allTime.tx += pending.bytes.tx;
                if (pending.day >= firstMonthDay) {
                    totals.month.rx += pending.bytes.rx;
                    totals.month.tx += pending.bytes.tx;
                }
            }
        };
        std::set<std::pair<std::string, std::string>> onFile;
        result.reserve(state.fileTotals.size());
        for (const HistoryStore::StoredTotals& stored : state.fileTotals) {
            onFile.emplace(stored.key.name, stored.key.mac);
            result.push_back({stored.key, stored.allTime, stored.month});
            withPending(result.back(), state.accounting.find(stored.key));
        }
        // Adapters this run has counted that no batch has written yet.
        if (state.mode == Mode::Writer)
            for (const auto& adapter : state.accounting.adapters())
                if (!onFile.contains({adapter->key.name, adapter->key.mac})) {
                    result.push_back({adapter->key, {}, {}});
                    withPending(result.back(), adapter.get());
                }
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
