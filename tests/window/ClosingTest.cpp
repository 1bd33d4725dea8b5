// Closing the window, and failures inside its handlers.
#include "MainFormFixture.h"

namespace brisvale::testing {
namespace {

// Exit is clicked with a one-millisecond timer still armed, so any tick that outlived the close
// would run while the window is being deleted.
TEST_F(MainFormTest, ClosingReleasesEveryRecordOnceAndStopsTheTicks)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    probeRecords();
    ASSERT_EQ(liveRecords(), 3);

    // The fixture gives up ownership, so only WA_DeleteOnClose deletes the window; the QPointer
    // turns null once Qt has deleted it, which the wait below watches for.
    QPointer<TMainForm> window = form.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Timer->SetInterval(1);
    QTest::mouseClick(window->BTNExit, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(liveRecords(), 0);
}

TEST_F(MainFormTest, NoTickRunsOnceDestructionHasBegun)
{
    plug(A);
    cycle();
    probeRecords();
    // The number of table reads so far; a tick after FormDestroy would add to it even though the
    // timer is started again afterwards.
    const std::size_t calls = ifTable().calls.size();
    form->FormDestroy(form.get());
    EXPECT_EQ(liveRecords(), 0);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    form->Timer->SetInterval(1);
    form->Timer->SetEnabled(true);
    QTest::qWait(30);
    EXPECT_EQ(ifTable().calls.size(), calls);
}

TEST_F(MainFormTest, ErrorInACycleReachesTheReportAndStopsTheTimer)
{
    struct Case {
        int failingAddressCall;  // GetIpAddrTable call that runs out of memory
        int tabsLeft;
    };
    // The first record's address lookup, or the second's once the first is in the list.
    for (const Case& test : {Case{0, 0}, Case{2, 1}}) {
        SCOPED_TRACE(test.failingAddressCall);
        start();
        plug(A);
        plug(B);
        // The hook throws on the given GetIpAddrTable call, so the failure comes from inside the
        // cycle rather than from the test.
        addrTable().beforeCall = [&](std::size_t call) {
            if (call == static_cast<std::size_t>(test.failingAddressCall))
                throw std::bad_alloc();
        };
        // The tick handler is called directly, so the handler itself must catch the error and
        // report the exception's what() text.
        form->Timer->OnTimer(form->Timer);
        EXPECT_EQ(reports, QStringList{QString::fromLatin1(std::bad_alloc().what())});
        EXPECT_FALSE(form->Timer->Enabled());
        EXPECT_EQ(form->TrafficTabs->Count(), test.tabsLeft);
        probeRecords();
        addrTable().beforeCall = nullptr;
        stop();
        EXPECT_EQ(liveRecords(), 0);
        reports.clear();
    }
}

TEST_F(MainFormTest, ErrorFromTheRealTickIsReportedAndNoFurtherCycleRuns)
{
    plug(A);
    // Every table read throws before it is counted, so zero calls means no cycle got past the
    // hook.
    ifTable().beforeCall = [](std::size_t) { throw std::runtime_error("table gone"); };
    form->Timer->SetInterval(1);
    form->Timer->SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 2000));
    // A second tick would add a second report; the extra wait gives one time to fire.
    QTest::qWait(20);
    EXPECT_EQ(reports, QStringList{QStringLiteral("table gone")});
    EXPECT_EQ(ifTable().calls.size(), 0u);
    EXPECT_FALSE(form->Timer->Enabled());
}

}  // namespace
}  // namespace brisvale::testing
