#pragma once
// What one thread keeps of the kernel's interface and address tables between calls, and how it
// reads them: the change watch, the reading policy, the dump socket, the details of each link,
// the links as last read (with the 64-bit counters of that reading) and the address records.
// The table calls (TableCalls.cpp, WideTableCalls.cpp) answer from here.
//
// Sockets and caches belong to the network namespace the thread was in when they were made; a
// thread that moves to another gets new ones, and so does a forked child, which would otherwise
// share the parent's watch socket.

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "IPHLPAPI.h"
#include "LinkDetails.h"
#include "ReadingPolicy.h"
#include "Rtnetlink.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {

// The interface table as last read: a row per link, in the kernel's order.
struct KeptInterfaces {
    DumpParser links = parserFor(DumpRequest::Links);  // counters refreshed by each reading
    DumpParser counters = parserFor(DumpRequest::LinkCounters);
    std::vector<const LinkDetails*> details;  // of each link, from the detail cache
    std::vector<std::uint32_t> byIndex;  // positions of the rows in ascending order of index
    // Changes whenever the links are made afresh, in whatever thread: one value, one set of links.
    std::uint64_t generation = 0;
    // The last reading completed: a failed one may have left the links half made.
    bool whole = false;

    // Where this thread last wrote a whole interface table, from which links, in which order.
    struct Written {
        const void* table = nullptr;
        std::size_t count = 0;
        bool ordered = false;
        std::uint64_t generation = 0;
        bool operator==(const Written&) const = default;
    };
    Written written;
};

struct ThreadState {
    ChangeWatch watch;
    ReadingPolicy policy;
    DumpChannel channel;
    LinkDetailCache details;
    KeptInterfaces interfaces;
    DumpParser addressParser = parserFor(DumpRequest::IPv4Addresses);
    // The address records in ascending order of address, while the watch has announced no
    // change of them since they were read.
    std::optional<std::vector<AddrInfo>> addresses;

    ThreadState();

    // Takes in what the watch announced. Without a watch nothing is known, so the address records
    // answer no later call; the watch is tried again now and then, and one just opened knows
    // nothing of what changed before it.
    WatchNews noteChanges();
};

// The calling thread's state. With `look` false, a thread that has one gets it as it is, without
// looking which namespace the thread is in now.
ThreadState& threadState(bool look = true);

// Brings the kept links up to date as the policy directs; false when the table could not be read.
// `fillCall`: the call brings a buffer, as the second call of a snapshot does.
bool readInterfaces(ThreadState& state, bool fillCall);

// The interfaces as one reading of the kernel saw them.
struct KernelReading {
    std::span<const LinkInfo> links;  // in the kernel's order, counters as read
    std::span<const LinkDetails* const> details;  // of each link
    // The same for as long as the links are: only their counters change in between.
    std::uint64_t generation = 0;
};

// Reads the interfaces afresh and calls `use` with them; false, without calling it, when they
// cannot be read.
bool withFreshReading(const std::function<void(const KernelReading&)>& use);
// Calls `use` with the reading that the thread's last interface table was made from, reading
// nothing; false, without calling it, when the thread has no whole reading.
bool withLastReading(const std::function<void(const KernelReading&)>& use);

// The one guard of the C calls: no exception crosses into the caller, which gets
// ERROR_NOT_ENOUGH_MEMORY for a failed allocation and ERROR_GEN_FAILURE for any other.
template <typename Call>
DWORD guardedCall(Call call) noexcept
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
