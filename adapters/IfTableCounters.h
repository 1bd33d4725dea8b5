#pragma once
// A call of our own beside the platform's IP helper calls. A poll cycle takes the interface table
// for its records and the 64-bit counters for its history; where the platform layer reads both
// tables from one reading of the system (Linux), it answers the counters of the table's rows
// from that reading, without the whole 64-bit table: at thousands of interfaces that table is
// megabytes of texts that the history has in the rows already.

#include "IPHLPAPI.h"

// One interface's 64-bit octet counters and receive speed.
struct TIfCounters {
    NET_IFINDEX InterfaceIndex = 0;
    ULONG64 InOctets = 0;
    ULONG64 OutOctets = 0;
    ULONG64 ReceiveLinkSpeed = 0;  // bits per second, 0 when unknown
};

// Writes Counters[i] for the interface of Rows[i], for i below Count, and answers NO_ERROR. The
// rows are an interface table in the platform's order; the counters come from the reading that
// the thread's last table came from while it is young (a call right after the table reads
// nothing), from a fresh reading otherwise. Any other answer leaves the counters of no use:
// - ERROR_NOT_SUPPORTED: the platform keeps no such reading; GetIfTable2 has the counters.
// - ERROR_INVALID_DATA: a row's interface is not at its place in the reading: the rows are in
//   another order, or the interfaces changed since they were taken.
// - ERROR_GEN_FAILURE: the interfaces could not be read.
// - ERROR_NOT_ENOUGH_MEMORY: reading them ran out of memory.
// - ERROR_INVALID_PARAMETER: rows or counters missing for a count above 0.
// Never throws.
DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept;
