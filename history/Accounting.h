#pragma once
// The history's arithmetic, apart from its file: who holds which interface, what its counters
// passed since their last reading, what goes to which adapter on which day, and what is still to
// be written. No SQLite here; the storage (HistoryStore) writes what this holds.
//
// A reading belongs to an interface (its index within the boot), and the interface to the adapter
// that holds it now (its name and hardware address). What the counters passed since the
// interface's last reading goes to that adapter, whatever adapter held the interface at the last
// reading: an adapter that changes its address and back never reuses a reading of its own, so
// nothing is counted twice and nothing is lost across address changes, renames and restarts.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "IPHLPAPI.h"

namespace brisvale::history {

struct Amount {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    std::uint64_t total() const { return rx + tx; }
    bool operator==(const Amount&) const = default;
};

// One line of a table: a day ("2026-12-12") or a month ("2026-12") and what passed in it.
struct PeriodRow {
    std::string period;
    Amount bytes;
    bool operator==(const PeriodRow&) const = default;
};

// An adapter as the history knows it: by its name and hardware address.
struct AdapterKey {
    std::string name;  // UTF-8
    std::string mac;  // "02-0A-BC-3D-EF-01"
    bool operator==(const AdapterKey&) const = default;
};

// One interface's counters as one poll cycle reads them. The views must live for the call only.
struct CounterReading {
    DWORD index = 0;  // the interface index, unique within the boot while the interface lives
    std::u16string_view name;  // as the table gives it (UTF-16)
    std::span<const UCHAR> address;  // the hardware address' bytes
    // Read only when the interface goes to an adapter not known yet, from `row` where there is
    // one.
    std::string_view description;
    std::uint64_t in = 0;  // octets received
    std::uint64_t out = 0;  // octets sent
    bool wide = false;  // 64-bit counters; otherwise 32-bit ones that wrap at 2^32
    std::uint64_t speed = 0;  // the link's bits per second; 0 when unknown
    // The address the hardware was made with, where the system gives one (it stays when the
    // address above is changed); kept in the adapter's row, never shown in its place.
    std::span<const UCHAR> permanentAddress{};
    // The table row that the reading was made from, if any: its description is read, and a code
    // page's text converted, only when the description is needed.
    const MIB_IFROW* row = nullptr;
};

// The last reading of an interface, as it is kept on file between runs of one boot.
struct InterfaceReading {
    DWORD index = 0;
    std::uint64_t in = 0;
    std::uint64_t out = 0;
    bool wide = false;
    // When it was taken, on the steady clock in milliseconds (since boot, on Linux); none for a
    // reading that a file of an older layout kept without its time.
    std::optional<std::int64_t> takenMs;
    bool operator==(const InterfaceReading&) const = default;
};

// The bytes a counter passed from one reading to the next. What the link could have carried in
// the time between is its speed over that time, twice over, for at least one second (without a
// speed, 2 GiB a second): the ceiling.
// - 64-bit counters (both readings wide): one below the last reading has started again (the
//   device was made anew, its driver reloaded) when the new reading is within the ceiling: it is
//   what the counter counted since. Above the ceiling it is the same counter gone back a little,
//   and nothing is counted; the new reading is the base of the next difference all the same.
// - 32-bit counters: the difference modulo 2^32, as the counter wraps, unless that is more than
//   the ceiling: then it started again, and the new reading is what it counted since.
// `elapsed` is none when the time of the last reading is not known (taken as one second).
std::uint64_t counterDifference(std::uint64_t last, std::uint64_t now, bool wide,
                                std::uint64_t speed,
                                std::optional<std::chrono::milliseconds> elapsed);

// What passed on one local day (its day number, LocalDay.h) and is not on file yet.
struct DayAmount {
    int day = 0;
    Amount bytes;
};

// Where the storage keeps an adapter's rows: plain numbers, so that it need not look them up
// again in every batch.
struct FileRow {
    std::int64_t id = 0;  // the adapter's row in the file; 0 until looked up or written
    bool descriptionUnsaved = false;
    // The adapter's address changed under the same permanent one: the row's mac is to follow.
    bool addressUnsaved = false;
    int lastDay = 0;  // the day of the last day row written, and that row
    std::int64_t lastDayRowid = 0;
};

// An adapter that holds an interface now, or has something still to be written.
struct Adapter {
    AdapterKey key;
    std::string permanentMac;  // the permanent address as text; empty where there is none
    std::string description;
    std::vector<DayAmount> pending;  // not yet on file; one entry but across midnight
    FileRow file;
    std::size_t interfaces = 0;  // the interfaces it holds

    void add(int day, Amount amount);
    // Something of it is still to be written: amounts, or a description to a row on file. An
    // adapter with neither is not written, so a row that another program deleted stays deleted
    // until traffic comes for it.
    bool unsaved() const
    {
        return file.descriptionUnsaved || file.addressUnsaved || !pending.empty();
    }
};

// The adapter key of a reading: its name as UTF-8 and its address as text.
AdapterKey keyOf(const CounterReading& reading);

class Accounting {
public:
    // The readings that a run of this boot left on file: an interface's first reading in this
    // run counts from its reading there, and those that the first complete cycle does not read
    // are dropped (their interfaces are gone).
    void restore(std::span<const InterfaceReading> saved);

    // One poll cycle's readings at the steady clock's nowMs, for the local day. Without
    // counting (a history that only reads) it only follows which adapter holds which interface.
    // A complete cycle holds every interface there is: the readings of interfaces it lacks are
    // dropped, and an adapter left with no interface and nothing to write is forgotten. An
    // incomplete one (the table could not be read) only adds what it has.
    void count(std::span<const CounterReading> readings, int day, std::int64_t nowMs, bool counting,
               bool complete = true);

    // The adapter that holds the interface, or none.
    const Adapter* holderOf(DWORD index) const;
    // The adapter with this key held in memory, or none.
    const Adapter* find(const AdapterKey& key) const;
    // The adapters held in memory (those that hold an interface, and those with something to
    // write), in the order first seen.
    const std::vector<std::unique_ptr<Adapter>>& adapters() const { return adapters_; }
    // The adapters first seen since the last call, for their rows on file to be looked up.
    std::vector<Adapter*> takeNewAdapters();

    // Something is to be written: an adapter's amounts or description, or a reading.
    bool unsaved() const;
    // The readings to keep on file: the last of every interface there is, by index (and, until
    // the first complete cycle, those restored and not read since).
    std::vector<InterfaceReading> readings() const;
    // A batch has written everything: amounts, descriptions and readings. Adapters that hold no
    // interface are forgotten.
    void written();
    // The file was replaced: no row of it is known, and the readings are to be written to it.
    void fileReplaced();

    void clear();

private:
    struct Interface {
        Adapter* holder = nullptr;
        std::u16string name;
        std::array<UCHAR, MAXLEN_PHYSADDR> address{};
        std::size_t addressLength = 0;
        InterfaceReading last;
        std::uint64_t cycle = 0;  // the last cycle that read it
    };

    Adapter& adapterFor(const CounterReading& reading);
    void hold(Interface& held, Adapter* holder);
    void forgetIdle();

    std::vector<std::unique_ptr<Adapter>> adapters_;
    std::unordered_map<std::string, Adapter*> byKey_;
    // The adapters with a permanent address, by their name and that address.
    std::unordered_map<std::string, Adapter*> byPermanent_;
    std::unordered_map<DWORD, Interface> interfaces_;
    // The interface of each reading of the last cycle, by the reading's position: a cycle's
    // readings mostly come in the last one's order, and one found here costs no lookup. Emptied
    // whenever an interface is forgotten.
    std::vector<std::pair<const DWORD, Interface>*> atPosition_;
    std::unordered_map<DWORD, InterfaceReading> restored_;
    std::vector<Adapter*> new_;
    std::uint64_t cycles_ = 0;
    bool readingsUnsaved_ = false;
};

// Adds an amount held in memory to a table read from the file (newest first, one row per
// period), making the period's row where there is none.
void addPending(std::vector<PeriodRow>& rows, const std::string& period, Amount amount);

}  // namespace brisvale::history
