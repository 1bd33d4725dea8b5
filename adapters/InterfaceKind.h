#pragma once
// What a row of the 64-bit interface table stands for, told from the row alone: an adapter the
// program shows and counts, or a filter driver's interface stacked on one; and whether hardware
// stands behind it. The rows a poll cycle's counters come from are read through it, on every
// system.

#include <algorithm>
#include <cstring>

#include "IPHLPAPI.h"
#include "IfTableCounters.h"

namespace brisvale::adapters {

struct InterfaceKind {
    // An adapter of its own: it gets a record, a tab and a history. A filter layer (a packet
    // filter, QoS, a lightweight filter) repeats the traffic of the adapter below it under an
    // interface of its own, and is none.
    bool adapter = false;
    // An adapter with hardware behind it, as the hardware-only view keeps them.
    bool hardware = false;
    bool operator==(const InterfaceKind&) const = default;
};

// The interface type, tunnel type and the other flags do not decide: a tunnel or a loopback is an
// adapter of its own, and hardware where the system says so.
constexpr InterfaceKind interfaceKindOf(const MIB_IF_ROW2& row) noexcept
{
    const bool adapter = row.InterfaceAndOperStatusFlags.FilterInterface == 0;
    return {adapter, adapter && row.InterfaceAndOperStatusFlags.HardwareInterface != 0};
}

// The row's counters, speed and kind, as GetIfTableCounters answers them.
inline TIfCounters ifCountersOf(const MIB_IF_ROW2& row) noexcept
{
    const InterfaceKind kind = interfaceKindOf(row);
    TIfCounters counters;
    counters.InterfaceIndex = row.InterfaceIndex;
    counters.InOctets = row.InOctets;
    counters.OutOctets = row.OutOctets;
    counters.ReceiveLinkSpeed = row.ReceiveLinkSpeed;
    counters.HardwareInterface = kind.hardware;
    counters.FilterInterface = !kind.adapter;
    const ULONG length =
        std::min<ULONG>(row.PhysicalAddressLength, static_cast<ULONG>(MAXLEN_PHYSADDR));
    // All zeros: the driver has no address of the hardware's own to give.
    if (std::any_of(row.PermanentPhysicalAddress, row.PermanentPhysicalAddress + length,
                    [](UCHAR byte) { return byte != 0; })) {
        std::memcpy(counters.PermanentAddress, row.PermanentPhysicalAddress, length);
        counters.PermanentAddressLength = length;
    }
    return counters;
}

}  // namespace brisvale::adapters
