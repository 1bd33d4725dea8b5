#pragma once
// The poll cycle's counter readings for the traffic history from the 64-bit counters, which do
// not wrap: a reading below the last one is a counter that started again.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Accounting.h"
#include "IPHLPAPI.h"
#include "IfTableCounters.h"

class TWideReadings {
public:
    // Makes one wide reading per interface of the cycle's snapshot and answers true; false, with
    // no readings, when there are no 64-bit counters to be had. Where the platform answers the
    // snapshot rows' counters from the snapshot's own reading, the readings are those rows with
    // their counters; otherwise they come from the whole 64-bit table.
    bool Read(std::span<const MIB_IFROW> snapshot);

    // The readings of the last Read(); they point into this object and into the snapshot, and
    // live until the next Read() or a change of the snapshot.
    std::span<const brisvale::history::CounterReading> Readings() const { return readings; }

private:
    bool ReadCounters(std::span<const MIB_IFROW> snapshot);
    bool ReadTable();
    // The readings of the rows, which they point into.
    void Take(std::span<const MIB_IF_ROW2> rows);

    struct Release {
        void operator()(MIB_IF_TABLE2* table) const { FreeMibTable(table); }
    };
    // The platform's table, read in place and released just before the next one is read: at
    // thousands of interfaces it is megabytes, which a copy would double.
    std::unique_ptr<MIB_IF_TABLE2, Release> table;
    // Each row's description as UTF-8; the strings keep their storage from cycle to cycle.
    std::vector<std::string> descriptions;
    // The texts they were made from, as the rows held them.
    std::vector<std::u16string> descriptionsFrom;
    std::vector<TIfCounters> counters;
    std::vector<brisvale::history::CounterReading> readings;
};
