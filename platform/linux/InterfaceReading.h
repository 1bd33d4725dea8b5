#pragma once
// The interfaces as the thread's last reading of the kernel saw them, for the calls that answer
// from it rather than reading again.

#include <cstdint>
#include <functional>
#include <new>
#include <span>

#include "IPHLPAPI.h"
#include "IfRows.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {

struct InterfaceReading {
    std::span<const LinkInfo> links;  // in the kernel's order, counters as read
    std::span<const LinkDetails* const> details;  // of each link
    // The same for as long as the links are: only their counters change in between.
    std::uint64_t generation = 0;
};

// Calls `use` with the thread's interfaces and answers true. A reading younger than the reuse
// window of the interface table's fill call answers (the poll cycle's snapshot, taken just
// before), in the namespace it was taken in; otherwise the interfaces are read afresh. False,
// without calling `use`, when they cannot be read.
bool withInterfaceReading(const std::function<void(const InterfaceReading&)>& use);

// The status of a call that answers from the interfaces: no exception crosses into the caller,
// which gets ERROR_NOT_ENOUGH_MEMORY for a failed allocation and ERROR_GEN_FAILURE for any other.
template <typename Call>
DWORD statusOf(Call call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

}  // namespace brisvale::platform
