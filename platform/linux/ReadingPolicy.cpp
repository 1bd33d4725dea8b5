/*
 * Runs one thread's reading of the interface table as a state machine. begin() picks the first
 * step, next() moves from a reading step to the following one or to a fallback, and afterWatch()
 * decides whether a complete reading answers or another one is taken. Every transition goes
 * through go(), which records the step so that next() and afterWatch() know which step an outcome
 * belongs to. linksCurrent_, countersReadable_ and kept_ last from call to call, while attempts_
 * and readings_ are reset for each step or call.
 */
#include "ReadingPolicy.h"

namespace brisvale::platform {

bool ReadingPolicy::watchRetryDue(ReadingClock::time_point now)
{
    // The first check compares against the time given to the constructor. A retry is due only once
    // the interval has passed, and granting it starts the interval again.
    if (now - watchTriedAt_ < WatchRetryInterval)
        return false;
    watchTriedAt_ = now;
    return true;
}

Step ReadingPolicy::begin(bool fillCall, WatchNews news)
{
    // Read before clearing: this call may use the reading kept by the call before, but any call
    // ends the pair, so kept_ is cleared whatever this call turns out to be.
    const bool kept = keptForFill();
    kept_ = false;
    readings_ = 0;
    // Without a watch the links are read once per snapshot, as a plain poller reads them.
    if (news != WatchNews::Quiet)
        linksCurrent_ = false;
    // NoWatch still answers from the kept reading, since linksCurrent_ is already cleared for the
    // next reading; only LinksChanged forces a fresh one.
    if (fillCall && kept && news != WatchNews::LinksChanged)
        return go(Step::Answer);
    return startReading();
}

void ReadingPolicy::heard(WatchNews news)
{
    if (news != WatchNews::Quiet)
        linksCurrent_ = false;
    if (news == WatchNews::LinksChanged)
        kept_ = false;
}

Step ReadingPolicy::startReading()
{
    attempts_ = 0;
    // Only the counters are refreshed when the kept links are current and the kernel gives
    // statistics dumps; otherwise the whole link dump is read.
    if (linksCurrent_ && countersReadable_)
        return go(Step::ReadCounters);
    linksCurrent_ = false;
    return go(Step::ReadLinks);
}

Step ReadingPolicy::readingDone()
{
    ++readings_;
    return go(Step::LookAtWatch);
}

Step ReadingPolicy::fail()
{
    linksCurrent_ = false;
    return go(Step::Fail);
}

Step ReadingPolicy::next(Seen seen)
{
    switch (step_) {
    case Step::ReadCounters:
        switch (seen) {
        case Seen::Read:
            return readingDone();
        case Seen::Interrupted:
            // attempts_ starts at 0, so with DumpAttempts 10 the tenth interrupted statistics dump
            // in a row falls back to a link dump.
            if (++attempts_ < DumpAttempts)
                return go(Step::ReadCounters);
            break;
        case Seen::Refused:
            countersReadable_ = false;  // a kernel without statistics dumps
            break;
        case Seen::Failed:
        case Seen::OtherInterfaces:
        case Seen::WithoutCounters:
            break;
        }
        // The link dump carries the counters too.
        linksCurrent_ = false;
        attempts_ = 0;
        return go(Step::ReadLinks);

    case Step::ReadLinks:
        switch (seen) {
        case Seen::Read:
            linksCurrent_ = true;
            return readingDone();
        case Seen::Interrupted:
            // With LinkDumpAttempts 3, the third interrupted link dump in a row stops dumping and
            // lists the interfaces instead.
            if (++attempts_ < LinkDumpAttempts)
                return go(Step::ReadLinks);
            break;
        case Seen::Refused:
            return fail();
        default:
            break;
        }
        // A link dump that failed or stayed interrupted falls back to listing, which needs the
        // statistics dump.
        if (!countersReadable_)
            return fail();  // no list of the interfaces to ask by
        attempts_ = 0;
        return go(Step::ListInterfaces);

    case Step::ListInterfaces:
        switch (seen) {
        case Seen::Read:
            return go(Step::AskOneByOne);
        case Seen::Interrupted:
            if (++attempts_ < DumpAttempts)
                return go(Step::ListInterfaces);
            return fail();
        case Seen::Refused:
            countersReadable_ = false;
            return fail();
        default:
            return fail();
        }

    case Step::AskOneByOne:
        if (seen != Seen::Read)
            return fail();
        linksCurrent_ = true;
        return readingDone();

    case Step::LookAtWatch:
    case Step::Answer:
    case Step::Fail:
        break;
    }
    return fail();  // no reading step was under way
}

Step ReadingPolicy::afterWatch(WatchNews news)
{
    // Only valid right after a complete reading; any other step fails the call.
    if (step_ != Step::LookAtWatch)
        return fail();
    switch (news) {
    case WatchNews::Quiet:
        break;
    case WatchNews::LinksChanged:
        linksCurrent_ = false;
        // readingDone() has already counted this reading. With ReadingsUntilAtRest 3, the first
        // and second readings that saw links change are taken again, and the third answers
        // whatever happened during it.
        if (readings_ < ReadingsUntilAtRest)
            return startReading();
        break;  // the last reading answers; the next call reads the links again
    case WatchNews::NoWatch:
        linksCurrent_ = false;  // the next snapshot reads the links again
        break;
    }
    return go(Step::Answer);
}

}  // namespace brisvale::platform
