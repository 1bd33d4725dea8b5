// The thread's reading of the interface table.
//
// The table is kept between calls as the links it is made from, and most readings only refresh
// their counters: a statistics dump of the 64-bit link counters alone costs the kernel a fraction
// of a link dump. The rest of a row (name, address, MTU, flags, state, details) changes only with
// an announcement on the change watch, so the links are dumped again when one arrives, when there
// is no watch to announce one, or when the statistics dump holds other interfaces than the kept
// rows or an entry without its counters; ReadingPolicy.h has the rules, and is the one place that
// decides whether a reading is fresh enough to answer a call.

#include "ThreadReading.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "RowsFromLinks.h"

namespace brisvale::platform {

namespace {

using Clock = ReadingClock;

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

bool readSteps(ThreadState& state, bool fillCall)
{
    ReadingPolicy& policy = state.policy;
    for (Step step = policy.begin(fillCall, state.noteChanges());;) {
        switch (step) {
        case Step::ReadCounters:
            step = policy.next(readCounters(state));
            break;
        case Step::ReadLinks:
            step = policy.next(readLinks(state));
            break;
        case Step::ListInterfaces:
            step = policy.next(seenOf(
                state.channel.dumpOnce(DumpRequest::LinkCounters, state.interfaces.counters)));
            break;
        case Step::AskOneByOne:
            step = policy.next(readLinksOneByOne(state));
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

void useReading(const KeptInterfaces& kept, const std::function<void(const KernelReading&)>& use)
{
    use(KernelReading{kept.links.links, kept.details, kept.generation});
}

}  // namespace

ThreadState::ThreadState() : policy(Clock::now()), details(makeSystemProbe()) {}

WatchNews ThreadState::noteChanges()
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

ThreadState& threadState(bool look)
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

bool readInterfaces(ThreadState& state, bool fillCall)
{
    KeptInterfaces& kept = state.interfaces;
    kept.whole = false;
    kept.whole = readSteps(state, fillCall) && kept.details.size() == kept.links.links.size();
    return kept.whole;
}

bool withFreshReading(const std::function<void(const KernelReading&)>& use)
{
    ThreadState& state = threadState();
    if (!readInterfaces(state, false))
        return false;
    useReading(state.interfaces, use);
    return true;
}

bool withLastReading(const std::function<void(const KernelReading&)>& use)
{
    const KeptInterfaces& kept = threadState(false).interfaces;
    if (!kept.whole)
        return false;
    useReading(kept, use);
    return true;
}

}  // namespace brisvale::platform
