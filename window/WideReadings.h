#pragma once
// The poll cycle's counter readings for the traffic history from the 64-bit interface table,
// whose counters do not wrap: a reading below the last one is a counter that started again.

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

    // The readings of the rows, which they point into, as Read() makes them.
    void Take(std::span<const MIB_IF_ROW2> rows);

private:
    TMIBIf2Array rows;  // kept: a steady cycle reuses the storage
    std::vector<std::string> descriptions;  // each row's description as UTF-8
    std::vector<brisvale::history::CounterReading> readings;
};
