#pragma once
// When and how the interface table is read from the kernel: from what the last dump saw, what to
// read next, and when a call is answered. Pure: no socket, no clock of its own.
//
// Most snapshots only refresh the kept links' counters with the statistics dump, a fraction of a
// link dump's cost; the links themselves are dumped again when the change watch announced a change
// of them, when there is no watch to announce one, or when the counters do not fit the kept
// links. While links change faster than a whole link dump can be read, the interfaces are listed
// by the statistics dump and their links asked for one by one, which nothing interrupts.

#include <chrono>

namespace brisvale::platform {

using ReadingClock = std::chrono::steady_clock;

// How one dump attempt ended.
enum class DumpOutcome {
    Read,  // whole
    Interrupted,  // the kernel's table changed during the dump: its rows are not whole
    Refused,  // the kernel answered with an error
    Failed,  // no answer: the socket failed, or the reply was unreadable
};

// Under churn of tens of link changes a second most dumps of thousands of interfaces come back
// interrupted now and then; one in ten attempts whole is plenty.
inline constexpr int DumpAttempts = 10;
// Link dumps interrupted this often in a row give way to asking for the links one by one.
inline constexpr int LinkDumpAttempts = 3;
// How often a reading is taken while links keep changing under it, before the last one is used.
inline constexpr int ReadingsUntilAtRest = 3;
// How often a thread without a change watch tries to open one again.
inline constexpr auto WatchRetryInterval = std::chrono::seconds(5);

// Runs the attempt again while the kernel reports the dump interrupted, `attempts` times at
// most; true when one attempt read the whole table.
template <typename Attempt>
bool retryInterrupted(Attempt&& attempt, int attempts = DumpAttempts)
{
    for (int i = 0; i < attempts; ++i) {
        switch (attempt()) {
        case DumpOutcome::Read:
            return true;
        case DumpOutcome::Interrupted:
            continue;  // the table changed while it was read: read it again
        case DumpOutcome::Refused:
        case DumpOutcome::Failed:
            return false;
        }
    }
    return false;
}

// What the change watch told since it was last looked at.
enum class WatchNews {
    Quiet,  // nothing about the links
    LinksChanged,  // a change of the links was announced, or announcements were lost
    NoWatch,  // there is no watch: nothing can be known, which is not that anything changed
};

// What one step of a reading saw.
enum class Seen {
    Read,  // the dump was read whole; for the counters, each entry found its link
    Interrupted,
    Refused,
    Failed,
    OtherInterfaces,  // the counters are of other interfaces than the kept links'
    WithoutCounters,  // an entry of the statistics dump holds no reading of its counters
};

inline Seen seenOf(DumpOutcome outcome)
{
    switch (outcome) {
    case DumpOutcome::Read:
        return Seen::Read;
    case DumpOutcome::Interrupted:
        return Seen::Interrupted;
    case DumpOutcome::Refused:
        return Seen::Refused;
    case DumpOutcome::Failed:
        break;
    }
    return Seen::Failed;
}

enum class Step {
    ReadCounters,  // one statistics dump, its counters into the kept links
    ReadLinks,  // one link dump, which replaces the kept links, counters and all
    ListInterfaces,  // one statistics dump, as the list of interfaces to ask for one by one
    AskOneByOne,  // the link of each listed interface, asked alone; replaces the kept links
    LookAtWatch,  // a reading is complete: what did the watch announce meanwhile?
    Answer,  // the kept links answer the call
    Fail,  // the table could not be read: the call fails
};

// The policy of one thread's reading of the interface table, call after call. A call runs
// begin(), then each step the policy names, handing what it saw to next() (a reading step) or to
// afterWatch() (LookAtWatch), until the step is Answer or Fail.
class ReadingPolicy {
public:
    // `watchTriedAt`: when the thread last tried to open its change watch.
    explicit ReadingPolicy(ReadingClock::time_point watchTriedAt) : watchTriedAt_(watchTriedAt) {}

    // Whether a thread without a watch tries to open one now; true at most once per interval.
    bool watchRetryDue(ReadingClock::time_point now);

    // A call begins. `fillCall`: it brings a buffer, as the second call of a snapshot does; a
    // fill call right after a size call is answered from that call's reading, unless the links
    // were announced changed since: the table it gets is the one whose size it was told, as the
    // kernel had it then. No clock decides: the snapshot is the pair of calls, however far
    // apart, and any other reading of the interfaces in between ends the pair.
    Step begin(bool fillCall, WatchNews news);
    // What the last reading step saw.
    Step next(Seen seen);
    // What the watch told after a complete reading. Links announced changed during it are likely
    // to be followed by more (a container's start makes several at once), which would send the
    // fill call after a size call to read again and find the table grown; so such a reading is
    // taken again, a few times at most, until one sees the links at rest.
    Step afterWatch(WatchNews news);

    // What the watch told outside a reading of this table (a call for the addresses looked at
    // it): a change of the links is taken in at once, or the next reading would not know of it.
    void heard(WatchNews news);

    // The call was answered without a table (a size call, or a buffer too small): its reading
    // may answer the fill call that follows.
    void keepForFill() { kept_ = true; }
    // Whether a fill call now would be answered from the kept reading, the watch permitting.
    bool keptForFill() const { return kept_; }

    // Whether the kept links are the kernel's as far as anyone announced.
    bool linksCurrent() const { return linksCurrent_; }

private:
    Step startReading();
    Step readingDone();
    Step fail();
    Step go(Step step)
    {
        step_ = step;
        return step;
    }

    Step step_ = Step::Answer;
    int attempts_ = 0;  // of the current step, after the first
    int readings_ = 0;  // complete readings in this call
    bool linksCurrent_ = false;
    // False once the kernel refused a statistics dump (before 4.7): links are dumped each time.
    bool countersReadable_ = true;
    bool kept_ = false;
    ReadingClock::time_point watchTriedAt_;
};

}  // namespace brisvale::platform
