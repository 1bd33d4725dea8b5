#pragma once
// One reading of the interface table per poll cycle, handed down to whoever needs it: the
// records take its rows, the traffic history its 64-bit counters, the pages its link speeds.
// Nothing downstream asks the platform again, and nothing cut down to the rows' 32 bits is
// fetched back: the 64-bit counters and speeds of the same reading stand beside the rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "IPHLPAPI.h"
#include "IfTableCounters.h"

namespace brisvale::adapters {

class TableReading {
public:
    TableReading() = default;
    // A reading made of given rows and their counters (empty, or one per row in the rows' order):
    // what a platform without a table of its own, or a test, hands down.
    TableReading(TMIBIfArray rows, std::vector<TIfCounters> wide);

    // Takes a snapshot of the interface table (GetIfTableArray) and the 64-bit counters of its
    // rows from the same reading of the system (GetIfTableCounters); true when the snapshot was
    // taken. Only adapters stay: the rows of filter layers, which the counters tell, go. False:
    // a table that cannot be read, has no rows or grew between the calls tells nothing about
    // any interface, nor does one without counters where the table lists filter layers
    // (Windows) that only they tell from adapters. The rows' storage is kept from reading to
    // reading, so that a steady cycle allocates nothing of size.
    bool read();

    // Keeps only the rows of interfaces with hardware behind them, with their counters, in their
    // order. Answers false, leaving the reading whole, when it has no counters to tell them by:
    // a reading that cannot say which interfaces are hardware tells nothing about the ones kept.
    bool keepHardwareOnly();

    // The snapshot, in the platform's order.
    std::span<const MIB_IFROW> rows() const { return rows_; }
    // The 64-bit counters and receive speed of each row, in the rows' order; empty when the
    // platform gave none for this reading (then the rows' 32-bit counters are all there is).
    std::span<const TIfCounters> wide() const { return wide_; }
    // The link speed of the row at the position in bits per second: the 64-bit one where the
    // reading has it, the row's 32-bit one otherwise.
    std::uint64_t linkSpeed(std::size_t position) const;

private:
    void keepAdapters();

    TMIBIfArray rows_;
    std::vector<TIfCounters> wide_;
};

}  // namespace brisvale::adapters
