// Removing every vanished adapter at once, and the view of hardware adapters only: what the list
// holds and which tab is selected afterwards, what the menu offers, what the settings keep.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MainFormFixture.h"
#include "Settings.h"

namespace brisvale::testing {

namespace {

const Adapter Tabs[] = {A, B, C, D};

class AdapterViewTest : public MainFormTest {
protected:
    // Opens the context menu from the keyboard, as Shift+F10 does, and picks the item.
    void fromMenu(QAction* item)
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F10, Qt::ShiftModifier);
        choose(item);
    }

    bool offered(QAction* item)
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F10, Qt::ShiftModifier);
        const bool shown = form->pmCommands->isVisible() && item->isVisible() && item->isEnabled();
        form->pmCommands->hide();
        return shown;
    }

    // An adapter whose row the 64-bit table also has, with or without hardware behind it; or a
    // filter layer stacked on an adapter, as Windows lists them beside it.
    static void plugWide(const Adapter& adapter, bool hardware, DWORD in = 0, bool filter = false)
    {
        plug(adapter, in);
        MIB_IF_ROW2 wide = makeIfRow2(adapter.index, in);
        setKind(wide, hardware, filter);
        ifTable2().rows.push_back(wide);
    }
    static void unplugWide(DWORD index)
    {
        unplug(index);
        std::erase_if(ifTable2().rows,
                      [index](const MIB_IF_ROW2& row) { return row.InterfaceIndex == index; });
    }

    // A window with a settings store in the test's folder.
    void startWithSettings()
    {
        form.reset();
        resetPlatform();
        form = std::make_unique<TMainForm>(nullptr, nullptr,
                                           std::make_unique<settings::Settings>(settingsPath()));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QString settingsPath() const { return folder.filePath(QStringLiteral("brisvale.conf")); }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-view-XXXXXX")};
};

struct RemoveAllCase {
    const char* tabs;  // one letter a tab, in order: c connected, v vanished
    int selected;
    QStringList left;
    int selectedAfter;  // -1: no tab
};

// Every vanished record goes; the selected one stays selected when it stays, otherwise the nearest
// tab before it is selected, or after it when none is before; with none left the list is empty.
TEST_F(AdapterViewTest, RemoveAllVanishedSelectsAsItSays)
{
    const RemoveAllCase cases[] = {
        {"ccvc", 1, {caption(1), caption(2), caption(4)}, 1},  // selected stays
        {"cvcc", 2, {caption(1), caption(3), caption(4)}, 1},  // stays, one place further left
        {"cvvc", 2, {caption(1), caption(4)}, 0},  // the nearest before it
        {"ccvv", 3, {caption(1), caption(2)}, 1},  // the nearest before it, the last one
        {"vvcc", 1, {caption(3), caption(4)}, 0},  // none before: the nearest after it
        {"vcvc", 0, {caption(2), caption(4)}, 0},  // the first: the nearest after it
        {"vc", 0, {caption(2)}, 0},  // one tab left stays selected
        {"cv", 1, {caption(1)}, 0},
        {"vvv", 1, {}, -1},  // none left: the view cleared
        {"v", 0, {}, -1},
    };
    for (const RemoveAllCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tabs << " selected " << c.selected);
        start();
        const std::string tabs = c.tabs;
        for (std::size_t i = 0; i < tabs.size(); ++i)
            plug(Tabs[i]);
        cycle();
        probeRecords();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == 'v')
                unplug(Tabs[i].index);
        if (ifTable().rows.empty())
            retireAll();
        else
            cycle();
        form->TrafficTabs->SetTabIndex(c.selected);
        ASSERT_EQ(form->CurrentTraffic, record(c.selected));

        fromMenu(form->miRemoveVanished);
        EXPECT_EQ(tabCaptions(), c.left);
        EXPECT_EQ(form->TrafficTabs->TabIndex(), c.selectedAfter);
        EXPECT_EQ(liveRecords(), c.left.size());
        if (c.selectedAfter < 0) {
            EXPECT_EQ(form->CurrentTraffic, nullptr);
            for (TLabeledEdit* edit : valueEdits())
                EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
            continue;
        }
        ASSERT_EQ(form->CurrentTraffic, record(c.selectedAfter));
        EXPECT_TRUE(form->CurrentTraffic->Connected);
        // The view shows the record selected, at once.
        EXPECT_EQ(form->ledAdapterDescription->text().toStdString(),
                  std::string(form->CurrentTraffic->Description));
        EXPECT_TRUE(shown(form->BTNFreeze));
        EXPECT_FALSE(shown(form->RemoveInactiveButton));
        // The next cycle finds every record that is left, and makes none anew.
        cycle();
        EXPECT_EQ(tabCaptions(), c.left);
        EXPECT_EQ(form->CurrentTraffic, record(c.selectedAfter));
    }
}

// Offered exactly while a vanished record exists, whichever record is selected; Remove still only
// while the selected one has vanished.
TEST_F(AdapterViewTest, RemoveAllIsOfferedWhileOneHasVanished)
{
    EXPECT_FALSE(offered(form->miRemoveVanished)) << "an empty list";
    plug(A);
    plug(B);
    cycle();
    EXPECT_FALSE(offered(form->miRemoveVanished));
    unplug(B.index);
    cycle();
    EXPECT_EQ(form->CurrentTraffic, record(0));
    EXPECT_TRUE(offered(form->miRemoveVanished)) << "the selected one is connected";
    EXPECT_FALSE(offered(form->miRemoveInactive));
    form->TrafficTabs->SetTabIndex(1);
    EXPECT_TRUE(offered(form->miRemoveVanished));
    EXPECT_TRUE(offered(form->miRemoveInactive));
    fromMenu(form->miRemoveVanished);
    EXPECT_FALSE(offered(form->miRemoveVanished));
    EXPECT_TRUE(offered(form->miHardwareOnly));
}

// Off by default, kept in the settings file; on, an interface without hardware gets no record,
// vanished or not, and the records of the hardware keep counting.
TEST_F(AdapterViewTest, HardwareOnlyViewAndItsSetting)
{
    startWithSettings();
    EXPECT_FALSE(form->miHardwareOnly->isChecked());
    plugWide(A, true, 100);
    plugWide(B, false, 200);
    plugWide(C, false, 300);
    plugWide(D, true, 400);
    cycle();
    unplugWide(C.index);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3), caption(4)}));
    form->TrafficTabs->SetTabIndex(2);  // C, vanished and no hardware
    probeRecords();
    TTraffic* a = record(0);
    TTraffic* d = record(3);

    // On: B and C go at once; the selection as after a removal, the nearest before it.
    fromMenu(form->miHardwareOnly);
    EXPECT_TRUE(form->miHardwareOnly->isChecked());
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(4)}));
    EXPECT_EQ(form->CurrentTraffic, a);
    EXPECT_EQ(liveRecords(), 2);
    EXPECT_TRUE(settings::Settings(settingsPath()).hardwareOnly());
    row(A.index).dwInOctets += 1000;
    row(B.index).dwInOctets += 1000;
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(4)}));
    EXPECT_EQ(record(0), a);
    EXPECT_EQ(record(1), d);
    EXPECT_EQ(a->TotalIn, 1000u);

    // Kept across runs: a new window starts with the view on, and B never gets a record.
    startWithSettings();
    EXPECT_TRUE(form->miHardwareOnly->isChecked());
    plugWide(A, true);
    plugWide(B, false);
    plugWide(D, true);
    cycle();
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(4)}));

    // Off: B comes back at the next cycle, appended as a new record.
    fromMenu(form->miHardwareOnly);
    EXPECT_FALSE(form->miHardwareOnly->isChecked());
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(4)}));
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(4), caption(2)}));
    EXPECT_FALSE(settings::Settings(settingsPath()).hardwareOnly());
}

// A reading that cannot tell which interfaces are hardware changes no record in the
// hardware-only view: none is made, none retired. With the view off it is read as always.
TEST_F(AdapterViewTest, AReadingWithoutTheHardwareFlagChangesNothingInTheView)
{
    plugWide(A, true);
    plugWide(B, false);
    form->setHardwareOnly(true);
    cycle();
    EXPECT_EQ(tabCaptions(), QStringList{caption(1)});
    plugWide(C, true);
    for (int i = 0; i < 3; ++i)
        ifTable2().countersScript.push_back(ERROR_GEN_FAILURE);
    unplugWide(A.index);
    for (int i = 0; i < 3; ++i) {
        cycle();
        EXPECT_EQ(tabCaptions(), QStringList{caption(1)});
        EXPECT_TRUE(record(0)->Connected);
    }
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    EXPECT_FALSE(record(0)->Connected);

    form->setHardwareOnly(false);
    ifTable2().countersScript.push_back(ERROR_GEN_FAILURE);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3), caption(2)}));
}

// Windows lists each card's filter layers beside it, with the card's traffic: they get no tab in
// either view. Where the table lists them, a cycle whose counters could not be read cannot tell
// them and changes no tab.
TEST_F(AdapterViewTest, FilterLayersGetNoTab)
{
    ifTable2().listsFilterInterfaces = true;
    plugWide(A, true, 100);
    plugWide(B, true, 100, true);  // a filter layer on A
    plugWide(C, false, 300);
    plugWide(D, false, 300, true);  // a filter layer on C
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    form->setHardwareOnly(true);
    cycle();
    EXPECT_EQ(tabCaptions(), QStringList{caption(1)});
    form->setHardwareOnly(false);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));

    unplugWide(A.index);
    ifTable2().countersScript.push_back(ERROR_GEN_FAILURE);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    EXPECT_TRUE(record(0)->Connected);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    EXPECT_FALSE(record(0)->Connected);
}

}  // namespace

}  // namespace brisvale::testing
