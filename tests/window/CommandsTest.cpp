// The commands on the record on show, from the bottom bar and from the context menu.
#include "MainFormFixture.h"

namespace brisvale::testing {
namespace {

// ---- Commands ----

TEST_F(MainFormTest, CommandsBeforeTheFirstCycleDoNothing)
{
    // With no record yet, every command must do nothing, report nothing and leave the buttons as
    // laid out.
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    QTest::mouseClick(form->BTNUnFreeze, Qt::LeftButton);
    pressFromKeyboard(form->ClearCountersButton);
    pressFromKeyboard(form->RemoveInactiveButton);
    EXPECT_EQ(form->TrafficTabs->Count(), 0);
    EXPECT_TRUE(form->StatusText->text().isEmpty());
    for (QPushButton* button :
         {static_cast<QPushButton*>(form->BTNFreeze), static_cast<QPushButton*>(form->BTNUnFreeze),
          form->ClearCountersButton, form->RemoveInactiveButton}) {
        EXPECT_TRUE(shown(button));
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(MainFormTest, FreezeAndResumeSwitchTheButtonsAtOnceAndTheStatusAtTheNextCycle)
{
    plug(A);
    cycle();
    // The second cycle gives A a 100-byte difference, which is the total expected to stand while
    // frozen.
    row(A.index).dwInOctets += 100;
    cycle();
    ASSERT_TRUE(form->BTNFreeze->isEnabled());
    ASSERT_FALSE(form->BTNUnFreeze->isEnabled());
    EXPECT_TRUE(shown(form->ClearCountersButton));
    EXPECT_FALSE(shown(form->RemoveInactiveButton));

    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    EXPECT_FALSE(form->BTNFreeze->isEnabled());
    EXPECT_TRUE(form->BTNUnFreeze->isEnabled());
    // Freezing switches the buttons at once, but the status text still shows running until the
    // next cycle rewrites it.
    EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
    row(A.index).dwInOctets += 5000;
    cycle();
    EXPECT_EQ(form->StatusText->text(), zh("连接, 不运行"));
    // The 5000 bytes that came in while frozen are not counted.
    EXPECT_EQ(form->ledTotalIN->text(), bytes(100));
    EXPECT_TRUE(shown(form->BTNFreeze));
    EXPECT_TRUE(shown(form->BTNUnFreeze));

    QTest::mouseClick(form->BTNUnFreeze, Qt::LeftButton);
    EXPECT_TRUE(form->BTNFreeze->isEnabled());
    EXPECT_FALSE(form->BTNUnFreeze->isEnabled());
    EXPECT_EQ(form->StatusText->text(), zh("连接, 不运行"));
    cycle();
    EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
}

TEST_F(MainFormTest, ClearCountersShowsZerosAndTheNewStartAtOnce)
{
    plug(A);
    cycle();
    row(A.index).dwInOctets += 4000;
    row(A.index).dwOutOctets += 3000;
    cycle();
    ASSERT_EQ(form->ledTotalIN->text(), bytes(4000));
    // The clock moves on so that the new start time differs from the first cycle's.
    clock += 1h;
    pressFromKeyboard(form->ClearCountersButton);
    EXPECT_EQ(form->ledTotalIN->text(), bytes(0));
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(0));
    EXPECT_EQ(form->ledPeakINSec->text(), bytes(0));
    EXPECT_EQ(form->ledStartedAt->text(), DateTimeText(clock));
    EXPECT_EQ(form->ledActiveFor->text(), QStringLiteral("00:00:00"));
}

TEST_F(MainFormTest, RemoveSelectsAsTheTableSays)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    // removed is the tab index to remove, left the captions that remain, and selected the tab
    // index expected afterwards.
    struct Case {
        int removed;
        QStringList left;
        int selected;
    };
    const Case cases[] = {
        {1, {caption(1), caption(3), caption(4)}, 0},  // B: the tab before it
        {0, {caption(2), caption(3), caption(4)}, 2},  // A: the last tab
        {3, {caption(1), caption(2), caption(3)}, 1},  // D: two places before it
        {2, {caption(1), caption(2), caption(4)}, 1},  // C: the tab before it
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.removed);
        start();
        for (const Adapter& adapter : {A, B, C, D})
            plug(adapter);
        cycle();
        probeRecords();
        // An empty table followed by retireAll marks all four records disconnected, so Remove acts
        // on whichever tab is selected.
        ifTable().rows.clear();
        retireAll();
        // Tab 0 is already selected after the first cycle, so it is not clicked.
        if (test.removed != 0)
            clickTab(test.removed);
        pressFromKeyboard(form->RemoveInactiveButton);
        EXPECT_EQ(tabCaptions(), test.left);
        EXPECT_EQ(form->TrafficTabs->TabIndex(), test.selected);
        EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(test.selected));
        // Each tab's caption is the text of its record's IP address, so the record on show must
        // match the selected caption.
        EXPECT_EQ(SystemText(form->CurrentTraffic->IPAddress), test.left[test.selected]);
        EXPECT_EQ(liveRecords(), 3);
        // A retired record shows as neither connected nor running.
        EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
        stop();
        EXPECT_EQ(liveRecords(), 0);
    }
}

// For both two tabs and one, removing a retired record leaves fewer than two tabs, and the whole
// list is emptied with every record released.
TEST_F(MainFormTest, RemoveLeavingFewerThanTwoTabsEmptiesTheList)
{
    for (int adapters : {2, 1}) {
        SCOPED_TRACE(adapters);
        start();
        plug(A);
        if (adapters == 2)
            plug(B);
        cycle();
        probeRecords();
        ifTable().rows.clear();
        retireAll();
        if (adapters == 2)
            clickTab(1);
        pressFromKeyboard(form->RemoveInactiveButton);
        EXPECT_EQ(form->TrafficTabs->Count(), 0);
        EXPECT_EQ(form->TrafficTabs->TabIndex(), -1);
        EXPECT_EQ(form->CurrentTraffic, nullptr);
        EXPECT_EQ(liveRecords(), 0);
        for (TLabeledEdit* edit : valueEdits())
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
        EXPECT_TRUE(form->StatusText->text().isEmpty());
        EXPECT_TRUE(shown(form->RemoveInactiveButton)) << "the buttons keep their last states";
        // Pressed again with no tab selected, Remove must neither fail nor report.
        pressFromKeyboard(form->RemoveInactiveButton);  // nothing selected: nothing happens

        // The adapters come back as fresh records.
        plug(A, 777, 0);
        plug(B, 888, 0);
        watchChanges();
        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2)}));
        EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
        // Exactly one tab-change notification, for index 0, comes when the first new tab is
        // selected.
        EXPECT_EQ(changes, std::vector<int>{0});
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        EXPECT_EQ(form->ledTotalIN->text(), bytes(0));
        stop();
    }
}

// B is removed from the middle of three tabs, selecting tab 0; when B is plugged back it gets a
// new record appended after C, and the selection stays on A.
TEST_F(MainFormTest, RemovedAdapterComesBackAsANewLastTab)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    unplug(B.index);
    cycle();
    clickTab(1);
    pressFromKeyboard(form->RemoveInactiveButton);
    plug(B);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3), caption(2)}));
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_TRUE(form->TrafficTabs->Object<TTraffic>(2)->Connected);
}

TEST_F(MainFormTest, RemoveOnAConnectedRecordOnlyRedraws)
{
    plug(A);
    plug(B);
    cycle();
    // While the record shows as connected the Remove button is hidden: press it as a program would.
    QTest::mouseClick(form->RemoveInactiveButton, Qt::LeftButton);
    form->RemoveInactiveButtonClick(form->RemoveInactiveButton);
    // Both tabs remain and A is still on show: the handler only redraws a connected record.
    EXPECT_EQ(tabCaptions().size(), 2);
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
}

// ---- Context menu ----

TEST_F(MainFormTest, ContextMenuOffersTheCommandsAsTheirButtonsShowThem)
{
    // Visibility and enabled state expected for each menu item, with one flag set per item.
    struct Expected {
        bool freezeShown, freezeEnabled, unFreezeShown, unFreezeEnabled, clearShown, removeShown;
    };
    // The menu is opened by right-clicking each of three views in turn, and each must offer the
    // same items.
    const auto check = [&](const Expected& expected) {
        for (QWidget* view :
             {static_cast<QWidget*>(form->GroupBox), static_cast<QWidget*>(form->StatusText),
              static_cast<QWidget*>(form->gbIN)}) {
            SCOPED_TRACE(view->objectName().toStdString());
            rightClick(view, QPoint(3, 3));
            ASSERT_TRUE(form->pmCommands->isVisible());
            EXPECT_EQ(form->miFreeze->isVisible(), expected.freezeShown);
            EXPECT_EQ(form->miFreeze->isEnabled(), expected.freezeEnabled);
            EXPECT_EQ(form->miUnFreeze->isVisible(), expected.unFreezeShown);
            EXPECT_EQ(form->miUnFreeze->isEnabled(), expected.unFreezeEnabled);
            EXPECT_EQ(form->miClearCounters->isVisible(), expected.clearShown);
            EXPECT_EQ(form->miRemoveInactive->isVisible(), expected.removeShown);
            form->pmCommands->hide();
        }
    };
    {
        SCOPED_TRACE("before the first cycle: as laid out");
        check({true, true, true, true, true, true});
    }
    plug(A);
    cycle();
    {
        SCOPED_TRACE("connected and running");
        check({true, true, true, false, true, false});
    }
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    {
        SCOPED_TRACE("frozen");
        check({true, false, true, true, true, false});
    }
    // The menu is left open across the next cycle to check that it updates while shown.
    rightClick(form->GroupBox, QPoint(3, 3));
    // A table without A, which a cycle takes as A gone.
    plug(B);
    unplug(A.index);
    cycle();
    EXPECT_FALSE(form->miFreeze->isVisible()) << "a menu left open follows the buttons";
    EXPECT_TRUE(form->miRemoveInactive->isVisible());
    form->pmCommands->hide();
    {
        SCOPED_TRACE("disconnected");
        // A hidden item is not enabled either, whatever its button's enabled state.
        check({false, false, false, false, false, true});
    }
}

TEST_F(MainFormTest, ContextMenuCommandsActThroughTheButtonsHandlers)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    watchChanges();

    // The right click selects B, so the commands chosen from the menu act on B.
    rightClickTab(1);
    EXPECT_EQ(changes, std::vector<int>{1}) << "a right click selects the tab as a click does";
    EXPECT_EQ(form->CurrentTraffic, record(1));
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter B"));
    choose(form->miFreeze);
    EXPECT_FALSE(record(1)->Running);
    EXPECT_FALSE(form->BTNFreeze->isEnabled());
    EXPECT_TRUE(form->BTNUnFreeze->isEnabled());

    rightClickTab(1);
    // Right-clicking the tab that is already selected adds no notification.
    EXPECT_EQ(changes, std::vector<int>{1}) << "the selected tab sends no notification";
    choose(form->miUnFreeze);
    EXPECT_TRUE(record(1)->Running);

    row(B.index).dwInOctets += 4000;
    cycle();
    clock += 1h;
    rightClick(form->GroupBox, QPoint(5, 5));
    choose(form->miClearCounters);
    EXPECT_EQ(form->ledTotalIN->text(), bytes(0));
    EXPECT_EQ(form->ledStartedAt->text(), DateTimeText(clock));

    // B vanishes, so Remove is offered for it, and removing it leaves A selected as the tab before
    // it.
    unplug(B.index);
    cycle();
    rightClickTab(1);
    choose(form->miRemoveInactive);
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(MainFormTest, ContextMenuKeysOpenTheMenuWhereTheBarShows)
{
    plug(A);
    cycle();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        QWidget* page;
        QKeyCombination keys;
        bool opens;
    };
    const Case cases[] = {
        {form->tsTraffic, Qt::SHIFT | Qt::Key_F10, true},
        {form->tsTraffic, QKeyCombination(Qt::Key_Menu), true},
        {form->tsGraph, Qt::SHIFT | Qt::Key_F10, true},
        {form->tsGraph, QKeyCombination(Qt::Key_Menu), true},
        {form->tsAbout, Qt::SHIFT | Qt::Key_F10, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page->objectName().toStdString() + " " +
                     QKeySequence(test.keys).toString().toStdString());
        showPage(test.page);
        // With focus on an edit inside the page, the keys still reach the window and open the
        // menu.
        if (test.page == form->tsTraffic)
            form->ledMACAddress->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.get(), test.keys.key(), test.keys.keyboardModifiers());
        // Only the traffic and graph pages open the menu; the about page does not.
        EXPECT_EQ(form->pmCommands->isVisible(), test.opens);
        if (test.opens) {
            EXPECT_TRUE(form->miFreeze->isVisible() && form->miFreeze->isEnabled());
        }
        form->pmCommands->hide();
    }
}

}  // namespace
}  // namespace brisvale::testing
