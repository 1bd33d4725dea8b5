// The reading policy of the interface table over sequences of kernel answers: which dumps a call
// makes, and when it is answered.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "ReadingPolicy.h"

namespace brisvale::platform {
namespace {

using namespace std::chrono_literals;

// What a step saw: a dump's answer, or what the watch told after a reading.
using Reply = std::variant<Seen, WatchNews>;

// One call into the table: begin() gives the first step, then each reply is fed in order and the
// step it yields is appended as a letter, so steps is always one letter longer than replies.
struct Call {
    bool fill;  // a fill call (with a buffer), else a size call
    WatchNews news;  // what the watch told since the call before
    std::vector<Reply> replies;  // what each step saw, in order
    std::string steps;  // the steps named, one letter each (see letter()), begin()'s first
};

// Fail and any value not listed fall out of the switch to 'F'.
char letter(Step step)
{
    switch (step) {
    case Step::ReadCounters:
        return 'C';
    case Step::ReadLinks:
        return 'L';
    case Step::ListInterfaces:
        return 'I';
    case Step::AskOneByOne:
        return 'O';
    case Step::LookAtWatch:
        return 'W';
    case Step::Answer:
        return 'A';
    case Step::Fail:
        break;
    }
    return 'F';
}

constexpr Seen Read = Seen::Read;
constexpr Seen Interrupted = Seen::Interrupted;
constexpr Seen Refused = Seen::Refused;
constexpr Seen Failed = Seen::Failed;
constexpr WatchNews Quiet = WatchNews::Quiet;
constexpr WatchNews Changed = WatchNews::LinksChanged;
constexpr WatchNews NoWatch = WatchNews::NoWatch;

// A size call whose reading is the link dump, read whole, with nothing announced meanwhile.
Call linksRead(WatchNews news = Quiet)
{
    // Read links, look at the watch, answer; the watch reply repeats NoWatch when there is no
    // watch, else is Quiet.
    return {false, news, {Read, news == NoWatch ? NoWatch : Quiet}, "LWA"};
}
Call countersRead()
{
    // With the links current, a size call reads only the statistics dump before looking at the
    // watch.
    return {false, Quiet, {Read, Quiet}, "CWA"};
}
Call fillFromSizeCall(WatchNews news = Quiet)
{
    // A fill call right after its size call answers from the kept reading, so it sees no dump and
    // its only letter is begin()'s.
    return {true, news, {}, "A"};
}

std::vector<Reply> times(int n, Reply reply)
{
    return std::vector<Reply>(static_cast<std::size_t>(n), reply);
}

// Concatenates runs of replies: join({times(3, Interrupted), {Read, Read, Quiet}}) is six replies.
std::vector<Reply> join(std::initializer_list<std::vector<Reply>> parts)
{
    std::vector<Reply> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::string repeat(int n, char c)
{
    return std::string(static_cast<std::size_t>(n), c);
}

TEST(ReadingPolicy, NamesTheDumpsOfEachCallFromWhatTheKernelAnswered)
{
    struct Case {
        const char* what;
        std::vector<Call> calls;
    };
    // Traced for "interrupted link dumps": begin() gives L, two Interrupted give L and L, the
    // third gives I (the listing), Read gives O, Read gives W, Quiet gives A, hence "LLLIOWA". In
    // "a listing interrupted too often" the listing survives nine more interruptions (nine I) and
    // the tenth yields F.
    const Case cases[] = {
        {"steady snapshots: the links once, then one statistics dump each",
         {linksRead(), fillFromSizeCall(), countersRead(), fillFromSizeCall(), countersRead(),
          fillFromSizeCall()}},
        {"a fill call without a size call before it reads",
         {linksRead(), fillFromSizeCall(), {true, Quiet, {Read, Quiet}, "CWA"}}},
        {"links announced between the size and the fill call: the links again",
         {linksRead(), {true, Changed, {Read, Quiet}, "LWA"}, countersRead()}},
        {"links announced during readings: read again, three readings at most",
         {{false, Quiet, {Read, Changed, Read, Changed, Read, Quiet}, "LWLWLWA"},
          {false, Quiet, {Read, Changed, Read, Changed, Read, Changed}, "CWLWLWA"},
          linksRead()}},
        {"counters announced changed during a reading: the links at the next",
         {linksRead(), {false, Quiet, {Read, Changed, Read, Quiet}, "CWLWA"}, countersRead()}},
        {"interrupted link dumps give way to asking one by one",
         {{false, Quiet, join({times(3, Interrupted), {Read, Read, Quiet}}), "LLLIOWA"},
          countersRead()}},
        {"a link dump interrupted, then read",
         {{false, Quiet, {Interrupted, Interrupted, Read, Quiet}, "LLLWA"}}},
        {"a listing interrupted too often fails the call; the next reads the links",
         {{false, Quiet, join({times(3, Interrupted), times(10, Interrupted)}),
           "LLLI" + repeat(9, 'I') + "F"},
          linksRead()}},
        {"links asked one by one that cannot be read fail the call",
         {{false, Quiet, {Failed, Read, Failed}, "LIOF"}, linksRead()}},
        {"a link dump refused fails the call, and no fill call answers from before it",
         {linksRead(), {false, Changed, {Refused}, "LF"}, {true, Quiet, {Read, Quiet}, "LWA"}}},
        {"a statistics dump that failed falls back to the link dump, and is tried again after",
         {linksRead(), {false, Quiet, {Failed, Read, Quiet}, "CLWA"}, countersRead()}},
        {"counters of other interfaces: the links again",
         {linksRead(),
          {false, Quiet, {Seen::OtherInterfaces, Read, Quiet}, "CLWA"},
          countersRead()}},
        {"an entry without counters: the links, which carry them",
         {linksRead(),
          {false, Quiet, {Seen::WithoutCounters, Read, Quiet}, "CLWA"},
          countersRead()}},
        {"statistics dumps interrupted ten times: the link dump",
         {linksRead(),
          {false, Quiet, join({times(10, Interrupted), {Read, Quiet}}), repeat(10, 'C') + "LWA"}}},
        {"statistics refused (an old kernel): the link dump from then on, and no listing",
         {linksRead(),
          {false, Quiet, {Refused, Read, Quiet}, "CLWA"},
          linksRead(),
          {false, Quiet, {Failed}, "LF"}}},
        {"no watch: the links once per snapshot",
         {linksRead(NoWatch), fillFromSizeCall(NoWatch), linksRead(NoWatch),
          fillFromSizeCall(NoWatch)}},
        {"a watch opened again: the links once more, then the counters",
         {linksRead(NoWatch), fillFromSizeCall(NoWatch), linksRead(), fillFromSizeCall(),
          countersRead()}},
        {"a watch lost during a reading: the next snapshot reads the links",
         {linksRead(),
          {false, Quiet, {Read, NoWatch}, "CWA"},
          fillFromSizeCall(NoWatch),
          linksRead(NoWatch)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh policy per case, so state carries over only between the calls of one case.
        ReadingPolicy policy(ReadingClock::time_point{});
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            const Call& call = c.calls[i];
            SCOPED_TRACE("call " + std::to_string(i));
            Step step = policy.begin(call.fill, call.news);
            std::string steps(1, letter(step));
            for (const Reply& reply : call.replies) {
                if (const Seen* seen = std::get_if<Seen>(&reply))
                    step = policy.next(*seen);
                else
                    step = policy.afterWatch(std::get<WatchNews>(reply));
                steps += letter(step);
            }
            EXPECT_EQ(steps, call.steps);
            // Only a size call that answered is kept for its fill call; a failed one keeps
            // nothing, which is why the fill call after "LF" reads the links again.
            if (!call.fill && step == Step::Answer)
                policy.keepForFill();  // the size call's answer: the fill call follows
        }
    }
}

// The address table's calls look at the watch too; what they hear of the links is not lost.
TEST(ReadingPolicy, LinkChangesHeardOutsideAReadingAreTakenIn)
{
    struct Case {
        const char* what;
        WatchNews heard;
        const char* fillSteps;  // of the fill call after the size call
        const char* nextSteps;  // of the size call after that
    };
    const Case cases[] = {
        {"nothing", WatchNews::Quiet, "A", "CWA"},
        {"links changed", WatchNews::LinksChanged, "LWA", "CWA"},
        {"the watch lost", WatchNews::NoWatch, "A", "LWA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadingPolicy policy(ReadingClock::time_point{});
        // Sets up a size call that answered and was kept, as a fill call would find it.
        ASSERT_EQ(policy.begin(false, WatchNews::Quiet), Step::ReadLinks);
        ASSERT_EQ(policy.next(Seen::Read), Step::LookAtWatch);
        ASSERT_EQ(policy.afterWatch(WatchNews::Quiet), Step::Answer);
        policy.keepForFill();
        // What another table's call heard from the watch between the size and the fill call:
        // LinksChanged makes the fill call read again, NoWatch lets it answer but sends the next
        // size call to the links.
        policy.heard(c.heard);
        for (const char* expected : {c.fillSteps, c.nextSteps}) {
            // The first pass plays the fill call, the second the size call after it.
            const bool fill = expected == c.fillSteps;
            Step step = policy.begin(fill, WatchNews::Quiet);
            std::string steps(1, letter(step));
            // When begin() answers at once there is no dump to feed.
            if (step != Step::Answer) {
                step = policy.next(Seen::Read);
                steps += letter(step);
                step = policy.afterWatch(WatchNews::Quiet);
                steps += letter(step);
            }
            EXPECT_EQ(steps, expected);
        }
    }
}

TEST(ReadingPolicy, AThreadWithoutAWatchTriesAgainNowAndThen)
{
    const ReadingClock::time_point start{};
    ReadingPolicy policy(start);
    EXPECT_FALSE(policy.watchRetryDue(start + 1s));
    EXPECT_TRUE(policy.watchRetryDue(start + WatchRetryInterval));
    EXPECT_FALSE(policy.watchRetryDue(start + WatchRetryInterval + 1s));
    EXPECT_TRUE(policy.watchRetryDue(start + 2 * WatchRetryInterval + 1s));
}

TEST(ReadingPolicy, AnswersOutOfTurnFailTheCall)
{
    ReadingPolicy policy(ReadingClock::time_point{});
    // next() with no begin() has no reading to continue.
    EXPECT_EQ(policy.next(Seen::Read), Step::Fail);  // no reading under way
    EXPECT_EQ(policy.begin(false, WatchNews::Quiet), Step::ReadLinks);
    // afterWatch() before the dump has answered is out of order; the failed call leaves the links
    // not current.
    EXPECT_EQ(policy.afterWatch(WatchNews::Quiet), Step::Fail);  // the dump has not answered
    EXPECT_FALSE(policy.linksCurrent());
}

TEST(DumpRetry, AnInterruptedDumpIsAskedAgainABoundedNumberOfTimes)
{
    struct Case {
        std::vector<DumpOutcome> outcomes;
        bool read;
        std::size_t attempts;
    };
    constexpr auto Attempts = static_cast<std::size_t>(DumpAttempts);
    // Builds a script of the given number of interruptions followed by one final outcome.
    auto interruptedThen = [](std::size_t interruptions, DumpOutcome last) {
        std::vector<DumpOutcome> outcomes(interruptions, DumpOutcome::Interrupted);
        outcomes.push_back(last);
        return outcomes;
    };
    // Only Read counts as read. With DumpAttempts interruptions the loop stops before the Read,
    // after DumpAttempts calls. Failed and Refused end it at once, after 2 and 1 calls.
    const Case cases[] = {
        {{DumpOutcome::Read}, true, 1},
        {interruptedThen(2, DumpOutcome::Read), true, 3},
        {interruptedThen(Attempts - 1, DumpOutcome::Read), true, Attempts},
        {interruptedThen(Attempts, DumpOutcome::Read), false, Attempts},
        {{DumpOutcome::Interrupted, DumpOutcome::Failed, DumpOutcome::Read}, false, 2},
        {{DumpOutcome::Refused, DumpOutcome::Read}, false, 1},
    };
    for (const Case& c : cases) {
        std::size_t calls = 0;
        // at() throws if the loop asks beyond the script, turning an overrun into a test failure.
        const bool read = retryInterrupted([&] { return c.outcomes.at(calls++); });
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(calls, c.attempts);
    }
}

}  // namespace
}  // namespace brisvale::platform
