// The IP helper calls on Linux, answered from the kernel's rtnetlink dumps.
//
// The interface table is kept between calls as the links it is made from, and most snapshots only
// refresh their counters: a statistics dump of the 64-bit link counters alone costs the kernel a
// fraction of a link dump. The rest of a row (name, address, MTU, flags, state, details) changes
// only with an announcement on the change watch, so the links are dumped again when one arrives,
// when there is no watch to announce one, or when the statistics dump holds other interfaces than
// the kept rows or an entry without its counters; ReadingPolicy.h has the rules. The kept links
// (KeptInterfaces::links) carry the 64-bit counters of the last reading. Buffers and the dump
// socket are kept too: a steady snapshot allocates nothing of size. The rows themselves are written
// straight into the caller's table: kept, they would be a second copy of it, and at a few
// thousand interfaces that is megabytes for text fields that are mostly zeros.
//
// A snapshot asks twice: once for the size, then with a buffer of that size. The size call's
// reading answers the fill call that follows, as long as the kernel announced no change of the
// links in between and little time passed. The address table's rows hold nothing that changes
// unannounced, so while there is a watch its dump answers every call in that time: a burst of
// snapshots, one per new interface, costs one dump rather than one each.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "IPHLPAPI.h"
#include "IfRows.h"
#include "InterfaceReading.h"
#include "LinkDetails.h"
#include "ReadingPolicy.h"
#include "Rtnetlink.h"

namespace brisvale::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct NamespaceId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const NamespaceId&) const = default;
};

// The network namespace that the calling thread is in. The thread's namespace folder in /proc is
// kept open, so that each look walks one name instead of the four of the whole path; `process`
// tells a forked child, which opens its own.
std::optional<NamespaceId> currentNamespace(pid_t process)
{
    thread_local FileDescriptor folder;
    thread_local pid_t opener = 0;
    if (!folder || opener != process) {
        folder.reset(open("/proc/thread-self/ns", O_PATH | O_DIRECTORY | O_CLOEXEC));
        opener = process;
    }
    struct stat status {};
    if (!folder || fstatat(folder.get(), "net", &status, 0) != 0)
        return std::nullopt;
    return NamespaceId{status.st_dev, status.st_ino};
}

// The interface table as last read: a row per link, in the kernel's order.
struct KeptInterfaces {
    DumpParser links = parserFor(DumpRequest::Links);  // counters refreshed by each reading
    DumpParser counters = parserFor(DumpRequest::LinkCounters);
    std::vector<const LinkDetails*> details;  // of each link, from the detail cache
    std::vector<std::uint32_t> byIndex;  // positions of the rows in ascending order of index
    // Changes whenever the links are made afresh, in whatever thread: one value, one set of links.
    std::uint64_t generation = 0;
    // When the kept links last answered a call, and when a reading last failed: the 64-bit
    // table's calls answer from a young reading and do not read again right after a failed one.
    Clock::time_point readAt;
    Clock::time_point failedAt;
};

struct KeptAddresses {
    std::vector<AddrInfo> records;
    Clock::time_point readAt;
};

// What one thread keeps between calls. Sockets and caches belong to the network namespace the
// thread was in when they were made; a thread that moves to another gets new ones.
struct ThreadState {
    ChangeWatch watch;
    ReadingPolicy policy{Clock::now()};
    DumpChannel channel;
    LinkDetailCache details{makeSystemProbe()};
    KeptInterfaces interfaces;
    DumpParser addressParser = parserFor(DumpRequest::IPv4Addresses);
    std::optional<KeptAddresses> addresses;

    // Takes in what the watch announced. Without a watch nothing is known, so the address dump
    // answers no later call; the watch is tried again now and then, and one just opened knows
    // nothing of what changed before it.
    WatchNews noteChanges()
    {
        bool opened = false;
        if (!watch.watching() && policy.watchRetryDue(Clock::now())) {
            watch = ChangeWatch();
            opened = true;
        }
        if (!watch.watching() || opened) {
            addresses.reset();
            return WatchNews::NoWatch;
        }
        const TableChanges changes = watch.changes();
        if (changes.addresses)
            addresses.reset();
        return changes.links ? WatchNews::LinksChanged : WatchNews::Quiet;
    }
};

// A forked child starts afresh too: it would otherwise share the parent's watch socket, and a
// change announcement that one of them drains would never reach the other. With `look` false,
// a thread that has a state gets it as it is, without looking where the thread is now.
ThreadState& threadState(bool look = true)
{
    thread_local std::unique_ptr<ThreadState> state;
    thread_local std::optional<NamespaceId> stateNamespace;
    thread_local pid_t stateProcess = 0;
    if (state && !look)
        return *state;
    const pid_t process = getpid();
    const auto now = currentNamespace(process);
    if (!state || now != stateNamespace || process != stateProcess) {
        state.reset();
        state = std::make_unique<ThreadState>();
        stateNamespace = now;
        stateProcess = process;
    }
    return *state;
}

// The kept links, read afresh: their details and their order by index.
void keepLinks(ThreadState& state)
{
    KeptInterfaces& kept = state.interfaces;
    const std::vector<LinkInfo>& links = kept.links.links;
    kept.details.resize(links.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        kept.details[i] = &state.details.lookup(links[i]);
    state.details.prune(links);
    static std::atomic<std::uint64_t> generations{0};
    kept.generation = ++generations;
    kept.byIndex.resize(links.size());
    std::iota(kept.byIndex.begin(), kept.byIndex.end(), std::uint32_t{0});
    std::stable_sort(
        kept.byIndex.begin(), kept.byIndex.end(),
        [&](std::uint32_t a, std::uint32_t b) { return links[a].index < links[b].index; });
}

// One link dump, which makes every row afresh, counters included.
Seen readLinks(ThreadState& state)
{
    const Seen seen = seenOf(state.channel.dumpOnce(DumpRequest::Links, state.interfaces.links));
    if (seen == Seen::Read)
        keepLinks(state);
    return seen;
}

// The links of the interfaces that the last statistics dump listed, asked one by one.
Seen readLinksOneByOne(ThreadState& state)
{
    KeptInterfaces& kept = state.interfaces;
    if (!state.channel.linksOneByOne(kept.counters.stats, kept.links))
        return Seen::Failed;
    keepLinks(state);
    return Seen::Read;
}

// One statistics dump, its counters into the kept links when it holds exactly their interfaces,
// each with its counters.
Seen readCounters(ThreadState& state)
{
    KeptInterfaces& kept = state.interfaces;
    const Seen seen = seenOf(state.channel.dumpOnce(DumpRequest::LinkCounters, kept.counters));
    if (seen != Seen::Read)
        return seen;
    switch (matchCounters(kept.counters.stats, kept.links.links, kept.byIndex)) {
    case CounterMatch::Matched:
        return Seen::Read;
    case CounterMatch::OtherInterfaces:
        return Seen::OtherInterfaces;
    case CounterMatch::WithoutCounters:
        break;
    }
    return Seen::WithoutCounters;
}

// Brings the kept links up to date as the policy directs; false when the table could not be read.
bool readInterfaces(ThreadState& state, bool fillCall)
{
    ReadingPolicy& policy = state.policy;
    for (Step step = policy.begin(fillCall, state.noteChanges(), Clock::now());;) {
        switch (step) {
        case Step::ReadCounters:
            step = policy.next(readCounters(state), Clock::now());
            break;
        case Step::ReadLinks:
            step = policy.next(readLinks(state), Clock::now());
            break;
        case Step::ListInterfaces:
            step = policy.next(seenOf(state.channel.dumpOnce(DumpRequest::LinkCounters,
                                                             state.interfaces.counters)),
                               Clock::now());
            break;
        case Step::AskOneByOne:
            step = policy.next(readLinksOneByOne(state), Clock::now());
            break;
        case Step::LookAtWatch:
            step = policy.afterWatch(state.noteChanges());
            break;
        case Step::Answer:
            return true;
        case Step::Fail:
            return false;
        }
    }
}

// readInterfaces, with when it completed or failed noted for the 64-bit table's calls. A failed
// reading may have left the links half made: no call answers from it.
bool readNoted(ThreadState& state, bool fillCall)
{
    KeptInterfaces& kept = state.interfaces;
    if (!readInterfaces(state, fillCall)) {
        kept.readAt = {};
        kept.failedAt = Clock::now();
        return false;
    }
    kept.readAt = Clock::now();
    return true;
}

template <typename Row>
std::optional<ULONG> tableBytes(std::size_t rows)
{
    constexpr std::size_t Header = sizeof(DWORD);
    constexpr std::size_t Limit = std::numeric_limits<ULONG>::max();
    if (rows > (Limit - Header) / sizeof(Row))
        return std::nullopt;
    return static_cast<ULONG>(Header + rows * sizeof(Row));
}

// Rows are copied in byte by byte: the caller's buffer need not be aligned for them.
template <typename Row>
void writeRow(void* table, std::size_t i, const Row& row)
{
    std::memcpy(static_cast<std::byte*>(table) + sizeof(DWORD) + i * sizeof(Row), &row, sizeof row);
}

void writeCount(void* table, std::size_t count)
{
    const auto entries = static_cast<DWORD>(count);
    std::memcpy(table, &entries, sizeof entries);
}

// The row of the link at the position, written into the table's row i: in place when the
// table is aligned for its rows, as a snapshot's buffer is, rather than made apart and copied.
void writeIfRow(const KeptInterfaces& kept, std::size_t position, void* table, std::size_t i)
{
    const LinkInfo& link = kept.links.links[position];
    const LinkDetails& details = *kept.details[position];
    void* const place = static_cast<std::byte*>(table) + sizeof(DWORD) + i * sizeof(MIB_IFROW);
    if (reinterpret_cast<std::uintptr_t>(place) % alignof(MIB_IFROW) == 0) {
        fillIfRow(link, details, *static_cast<MIB_IFROW*>(place));
        return;
    }
    MIB_IFROW row;
    fillIfRow(link, details, row);
    writeRow(table, i, row);
}

DWORD interfaceTable(PMIB_IFTABLE table, PULONG size, BOOL order)
{
    // A fill call that finds the size call's reading is answered from it, in the namespace that
    // call found the thread in: looking again would cost the kernel as much as the counters.
    ThreadState* const current = &threadState(false);
    ThreadState& state =
        table != nullptr && current->policy.keptForFill(Clock::now()) ? *current : threadState();
    KeptInterfaces& kept = state.interfaces;
    if (!readNoted(state, table != nullptr))
        return ERROR_GEN_FAILURE;

    const std::size_t count = kept.links.links.size();
    const auto needed = tableBytes<MIB_IFROW>(count);
    if (!needed)
        return ERROR_GEN_FAILURE;
    if (table == nullptr || *size < *needed) {
        // Kept with the time it was read: answering "too small" does not make it fresher.
        state.policy.keepForFill();
        *size = *needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (std::size_t i = 0; i < count; ++i)
        writeIfRow(kept, order ? kept.byIndex[i] : i, table, i);
    writeCount(table, count);
    return NO_ERROR;
}

DWORD addressTable(PMIB_IPADDRTABLE table, PULONG size, BOOL)
{
    ThreadState& state = threadState();
    state.policy.heard(state.noteChanges());
    std::optional<KeptAddresses> read;
    read.swap(state.addresses);
    if (!read || Clock::now() - read->readAt >= ReuseWindow) {
        if (!state.channel.dump(DumpRequest::IPv4Addresses, state.addressParser))
            return ERROR_GEN_FAILURE;
        // Sorted once when read, not once per call that its dump answers: an unordered call
        // may get its rows in any order.
        read.emplace(KeptAddresses{state.addressParser.addresses, Clock::now()});
        sortByAddress(read->records);
    }
    // Every change of these rows is announced: the dump answers any call while it is young.
    state.addresses = read;
    const auto needed = tableBytes<MIB_IPADDRROW>(read->records.size());
    if (!needed)
        return ERROR_GEN_FAILURE;
    if (table == nullptr || *size < *needed) {
        *size = *needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    for (std::size_t i = 0; i < read->records.size(); ++i)
        writeRow(table, i, makeAddrRow(read->records[i]));
    writeCount(table, read->records.size());
    return NO_ERROR;
}

}  // namespace

// ---- The hook of the 64-bit interface table (IfTable2Linux.cpp) ----

bool withInterfaceReading(const std::function<void(const InterfaceReading&)>& use)
{
    ThreadState* state = &threadState(false);
    const auto young = [](const KeptInterfaces& kept) {
        return kept.readAt != Clock::time_point{} && Clock::now() - kept.readAt < ReuseWindow &&
               kept.details.size() == kept.links.links.size();
    };
    if (!young(state->interfaces)) {
        // A reading that just failed is not tried again at once: the poll cycle whose snapshot
        // failed reads the kernel no second time for its detail view.
        if (Clock::now() - state->interfaces.failedAt < ReuseWindow)
            return false;
        state = &threadState();
        if (!readNoted(*state, false))
            return false;
    }
    const KeptInterfaces& kept = state->interfaces;
    use(InterfaceReading{kept.links.links, kept.details, kept.generation});
    return true;
}

}  // namespace brisvale::platform

// No exception crosses into the caller: the platform's calls answer with status codes.
extern "C" DWORD GetIfTable(PMIB_IFTABLE pIfTable, PULONG pdwSize, BOOL bOrder)
{
    if (pdwSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    try {
        return brisvale::platform::interfaceTable(pIfTable, pdwSize, bOrder);
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}

extern "C" DWORD GetIpAddrTable(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder)
{
    if (pdwSize == nullptr)
        return ERROR_INVALID_PARAMETER;
    try {
        return brisvale::platform::addressTable(pIpAddrTable, pdwSize, bOrder);
    } catch (...) {
        return ERROR_GEN_FAILURE;
    }
}
