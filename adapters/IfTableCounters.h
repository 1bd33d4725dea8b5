#pragma once
// Calls of our own beside the platform's IP helper calls. A poll cycle takes the interface table
// for its records, and for its history and pages the 64-bit counters and speeds of the same
// rows: GetIfTableCounters answers them for the rows of a table just taken, so that the cycle
// hands down one reading. GetKeptIfTable takes the table into the array the cycle keeps.

#include "IPHLPAPI.h"

// One interface's 64-bit octet counters and receive speed, and what the system says of the
// interface's nature.
struct TIfCounters {
    NET_IFINDEX InterfaceIndex = 0;
    ULONG64 InOctets = 0;
    ULONG64 OutOctets = 0;
    ULONG64 ReceiveLinkSpeed = 0;  // bits per second, 0 when unknown
    // Hardware stands behind the interface: on Linux a device in sysfs (not loopback, veth,
    // bridge, tunnel or dummy), on Windows the row's HardwareInterface flag.
    bool HardwareInterface = false;
    // A filter driver's interface stacked on another (Windows only; false elsewhere).
    bool FilterInterface = false;
    // The address the hardware was made with, where the system gives one (it stays when the
    // interface's address is changed, or made up anew per network); length 0 where it gives none.
    UCHAR PermanentAddress[MAXLEN_PHYSADDR] = {};
    ULONG PermanentAddressLength = 0;
};

// Writes Counters[i] for the interface of Rows[i], for i below Count, and answers NO_ERROR. The
// rows are an interface table in the platform's order, as the thread's last GetIfTable gave it;
// where the platform reads both from one reading of the system (Linux), the counters are that
// reading's and nothing is read again. Any other answer leaves the counters of no use:
// - ERROR_INVALID_DATA: a row's interface is not at its place in the reading: the rows are in
//   another order, or not the thread's last table, or the interfaces changed since they were
//   taken; or the thread has taken no table.
// - ERROR_GEN_FAILURE: the interfaces could not be read.
// - ERROR_NOT_ENOUGH_MEMORY: reading them ran out of memory.
// - ERROR_INVALID_PARAMETER: rows or counters missing for a count above 0.
// Never throws.
DWORD GetIfTableCounters(const MIB_IFROW* Rows, ULONG Count, TIfCounters* Counters) noexcept;

// GetIfTable for a table that its caller keeps from call to call and whose rows' texts it never
// changes in place, as a snapshot array is kept. Where this thread's last such call wrote the
// same table from the same interfaces in the same order, a row that still holds its interface's
// index gets only what a reading changes: its name and description stay as they were written,
// and a poll cycle does not write megabytes of unchanged text a second. Rows moved, dropped or
// zeroed since are written whole. A buffer that may have been freed and allocated again since
// the last call is no kept table: it goes to GetIfTable.
DWORD GetKeptIfTable(PMIB_IFTABLE Table, PULONG Size, BOOL Order);

// Whether the platform's interface table lists filter drivers' interfaces beside the adapters
// (Windows does): a table without its counters then cannot tell the adapters apart. Never throws.
bool IfTableListsFilterInterfaces() noexcept;
