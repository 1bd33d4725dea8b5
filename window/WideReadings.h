#pragma once
// The poll cycle's counter readings for the traffic history from the 64-bit interface table,
// whose counters do not wrap: a reading below the last one is a counter that started again.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Accounting.h"
#include "IPHLPAPI.h"

class TWideReadings {
public:
    // Reads the 64-bit table and makes one wide reading per row; false, with no readings, when
    // the table cannot be read. On Linux a call right after the cycle's snapshot answers from
    // that snapshot's reading of the kernel.
    bool Read();

    // The readings of the last Read(); they point into this object and live until the next one.
    std::span<const brisvale::history::CounterReading> Readings() const { return readings; }

private:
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
    std::vector<brisvale::history::CounterReading> readings;
};
