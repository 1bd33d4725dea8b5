/*
 * Exercises TTimer, which calls OnTimer with itself as sender each interval while it is enabled.
 * The fixture sets a 20 ms interval and counts ticks. The tests cover the defaults, enabling and
 * disabling, the restart of the interval when the timer is enabled, clearing or replacing the
 * handler, reporting of exceptions thrown by the handler, no re-entry while the handler runs a
 * nested event loop, and a handler that destroys its own timer. Timings are checked only against
 * lower bounds, and waitUntil waits for the ticks.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "TestSupport.h"
#include "Timer.h"

namespace {

// Every 5 * IntervalMs wait, 100 ms, spans several intervals.
constexpr int IntervalMs = 20;

class TimerTest : public testing::Test {
protected:
    void SetUp() override
    {
        timer.SetInterval(IntervalMs);
        timer.OnTimer = [this](QObject* sender) {
            EXPECT_EQ(sender, &timer);
            ++ticks;
        };
    }

    TTimer timer;
    int ticks = 0;
};

// A fresh timer is off, and once on ticks after its default second: one that started on would run
// its handler before the form is ready for it, one without an interval would never tick.
TEST(TimerDefaults, AFreshTimerIsOffAndOnceOnTicksAfterASecond)
{
    TTimer fresh;
    qint64 firstTick = -1;
    QElapsedTimer sinceEnabled;
    fresh.OnTimer = [&](QObject*) {
        if (firstTick < 0)
            firstTick = sinceEnabled.isValid() ? sinceEnabled.elapsed() : 0;
    };
    QTest::qWait(5 * IntervalMs);
    EXPECT_EQ(firstTick, -1) << "ticked before it was enabled";

    sinceEnabled.start();
    fresh.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return firstTick >= 0; }));
    // Late is possible on a busy machine, early is not.
    EXPECT_GE(firstTick, 950);
}

TEST_F(TimerTest, TicksOnlyWhileEnabled)
{
    QTest::qWait(5 * IntervalMs);
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
    const int stoppedAt = ticks;
    QTest::qWait(5 * IntervalMs);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(TimerTest, EnablingStartsAFullInterval)
{
    timer.SetInterval(100);
    timer.SetEnabled(true);
    // 60 ms into a 100 ms interval, the timer is switched off and back on. The first tick must
    // then come a full interval later.
    QTest::qWait(60);
    ASSERT_EQ(ticks, 0);
    timer.SetEnabled(false);

    QElapsedTimer sinceEnabled;
    sinceEnabled.start();
    timer.SetEnabled(true);
    qint64 firstTick = -1;
    timer.OnTimer = [&](QObject*) {
        if (firstTick < 0)
            firstTick = sinceEnabled.elapsed();
    };
    ASSERT_TRUE(waitUntil([&] { return firstTick >= 0; }));
    // Not the 40 ms left of the earlier interval; late is possible on a busy machine, early is not.
    EXPECT_GE(firstTick, 95);
}

TEST_F(TimerTest, AnEmptyHandlerMeansNoCallsAnyMore)
{
    timer.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 1; }));
    // Clearing the handler stops the calls. The timer itself is left enabled.
    timer.OnTimer = nullptr;
    const int stoppedAt = ticks;
    QTest::qWait(5 * IntervalMs);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(TimerTest, AHandlerMayClearItselfWhileItRuns)
{
    int calls = 0;
    timer.OnTimer = [&](QObject*) {
        ++calls;
        // The handler clears itself on its first call, so there are no calls after that.
        timer.OnTimer = nullptr;
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    QTest::qWait(5 * IntervalMs);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, AnErrorFromTheHandlerIsReportedAndTheTimerStaysAsTheHandlerLeftIt)
{
    struct Case {
        const char* name;
        bool disableFirst;
    };
    // In the first case the handler leaves the timer running, so it keeps ticking and every throw
    // is reported: the number of reports equals the number of calls. In the second case the
    // handler disables the timer before throwing, so there is one call and one report.
    for (const Case c :
         {Case{"handler left it enabled", false}, Case{"handler disabled it", true}}) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        int calls = 0;
        timer.OnTimer = [&](QObject*) {
            ++calls;
            if (c.disableFirst)
                timer.SetEnabled(false);
            throw std::runtime_error("cycle failed");
        };
        timer.SetEnabled(true);
        ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
        if (c.disableFirst) {
            QTest::qWait(5 * IntervalMs);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(reports.messages, QStringList{QStringLiteral("cycle failed")});
        } else {
            ASSERT_TRUE(waitUntil([&] { return calls >= 3; }));
            timer.SetEnabled(false);
            EXPECT_EQ(reports.messages.size(), calls);
        }
    }
}

TEST_F(TimerTest, NoSecondTickWhileTheHandlerWaitsInANestedLoop)
{
    int depth = 0;
    int deepest = 0;
    int calls = 0;
    timer.OnTimer = [&](QObject*) {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        // Only the first call waits 100 ms, five intervals, in a nested loop. A deepest value of 1
        // shows no tick entered the handler during that wait.
        if (calls == 1)
            QTest::qWait(5 * IntervalMs);  // as a message box would
        --depth;
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return calls >= 3; }));
    EXPECT_EQ(deepest, 1);
}

TEST_F(TimerTest, NoTickWhileTheErrorReportIsOnScreen)
{
    int calls = 0;
    int ticksDuringReport = 0;
    // This report callback stands in for a modal message box. It waits 100 ms and counts the ticks
    // that arrive during the wait, which must be none.
    ReportCapture capture([&](const QString&) {
        const int before = calls;
        QTest::qWait(5 * IntervalMs);  // as the message box would
        ticksDuringReport += calls - before;
    });
    timer.OnTimer = [&](QObject*) {
        ++calls;
        throw std::runtime_error("cycle failed");
    };
    timer.SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return calls >= 2; }));
    timer.SetEnabled(false);
    EXPECT_EQ(ticksDuringReport, 0);
}

TEST_F(TimerTest, TheHandlerMayDestroyItsTimer)
{
    // The handler deletes the timer during its own tick, so the test does not delete it.
    auto* owned = new TTimer;
    owned->SetInterval(IntervalMs);
    bool called = false;
    owned->OnTimer = [&](QObject*) {
        called = true;
        delete owned;
    };
    owned->SetEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return called; }));
}

}  // namespace
