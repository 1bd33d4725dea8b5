// The poll cycle and the adapter list it keeps.
#include "MainFormFixture.h"

namespace brisvale::testing {
namespace {

// The first cycle gives each adapter a tab in the order its row was plugged, selects tab 0 and
// reports that one change.
TEST_F(MainFormTest, FirstCycleAddsOneTabPerAdapterInRowOrder)
{
    plug(A, 1000, 2000);
    plug(B);
    plug(C);
    // Started before the cycle so that the move to tab 0 is recorded.
    watchChanges();
    cycle();

    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3)}));
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_EQ(changes, std::vector<int>{0});
    EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(0));
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
    // With no earlier reading, the per-second figure and the totals start at 0.
    EXPECT_EQ(form->ledOctInSec->text(), bytes(0));
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(0));
    // plug gets no speed here, and the expected text is FormatBitRate(100000000).
    EXPECT_EQ(form->ledSpeed->text(), QString::fromStdString(FormatBitRate(100000000)));
    EXPECT_EQ(form->ledActiveFor->text(), QStringLiteral("00:00:00"));
    // zh gives the expected status, the one shown for a record that is both Connected and Running,
    // as the snapshot test below also checks.
    EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
    EXPECT_TRUE(form->Timer->Enabled());
    // The view never shows the address; only the tab does.
    for (TLabeledEdit* edit : valueEdits())
        EXPECT_FALSE(edit->text().contains(QStringLiteral("10.")));

    // After 1500 more bytes in, the next cycle shows 1500 a second and 1500 in total, counted from
    // the first reading.
    row(A.index).dwInOctets += 1500;
    cycle();
    EXPECT_EQ(form->ledOctInSec->text(), bytes(1500));
    EXPECT_EQ(form->ledTotalIN->text(), bytes(1500));
    // The index is already known, so the cycle updates its record rather than adding a tab.
    EXPECT_EQ(tabCaptions().size(), 3) << "no second record for a known index";
}

TEST_F(MainFormTest, TheTimerRunsCyclesByItself)
{
    plug(A);
    // With a 5 ms timer, the wait below sees a cycle run without any call to cycle().
    form->Timer->SetInterval(5);
    form->Timer->SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrafficTabs->Count() == 1; }, 2000));
    EXPECT_TRUE(form->Timer->Enabled());
}

// Adding an adapter puts the selection back on tab 0; a change is reported only when the selection
// was elsewhere.
TEST_F(MainFormTest, NewAdapterSendsTheSelectionBackToTheFirstTab)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    // selected is the tab clicked before D is plugged; expectedChanges holds the changes reported
    // after that.
    struct Case {
        int selected;
        std::vector<int> expectedChanges;
    };
    // With tab 2 selected, the new adapter moves the selection to 0, which is one change; with tab
    // 0 already selected, nothing is reported.
    for (const Case& test : {Case{2, {0}}, Case{0, {}}}) {
        SCOPED_TRACE(test.selected);
        start();
        plug(A);
        plug(B);
        plug(C);
        cycle();
        clickTab(test.selected);
        // Proves that the click reached the tab before the new adapter arrives.
        ASSERT_EQ(form->ledAdapterDescription->text(),
                  QString::fromLatin1(std::vector<Adapter>{A, B, C}[test.selected].description));
        // Started after the click, so only changes from D's cycle are recorded.
        watchChanges();
        plug(D);
        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3), caption(4)}));
        EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
        EXPECT_EQ(changes, test.expectedChanges);
        EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
        stop();
    }
}

// Clicking a tab shows its record and makes it current; clicking the tab already selected reports
// nothing.
TEST_F(MainFormTest, ClickingTabsChoosesTheRecordOnShow)
{
    plug(A);
    plug(B);
    cycle();
    watchChanges();
    clickTab(1);
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter B"));
    EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(1));
    clickTab(1);
    EXPECT_EQ(changes, std::vector<int>{1}) << "the selected tab sends no notification";
}

TEST_F(MainFormTest, ValuesShowTheirStartAndKeepTheUsersSelectionFromCycleToCycle)
{
    const Adapter wide{3, "Red Hat, Inc. Virtio 1.0 network device with a long name (eth0)", 5};
    plug(wide);
    // 8 bytes of two digits each, with a separator between each pair, give 16 + 7 = 23 characters.
    row(wide.index).dwPhysAddrLen = 8;  // 23 characters: wider than the MAC edit
    cycle();
    // A second cycle checks that redrawing unchanged values still leaves each edit scrolled to its
    // start.
    cycle();
    for (const QLineEdit* edit : {static_cast<QLineEdit*>(form->ledAdapterDescription),
                                  static_cast<QLineEdit*>(form->ledMACAddress)})
        EXPECT_EQ(edit->cursorPosition(), 0)
            << edit->objectName().toStdString() << " shows its start";

    // A user's selection; the cycle must not reset the text under it.
    form->ledMACAddress->selectAll();
    cycle();
    EXPECT_EQ(form->ledMACAddress->selectedText(), form->ledMACAddress->text())
        << "selection survives";
}

// An adapter that vanishes keeps its record, disconnected; when its index comes back it gets no
// new record, and its traffic is no longer added.
TEST_F(MainFormTest, VanishedAdapterStaysDisconnectedEvenWhenItComesBack)
{
    plug(A);
    plug(B, 5000, 6000);
    cycle();
    row(B.index).dwInOctets += 700;
    cycle();
    clickTab(1);
    const QString figures = form->ledTotalIN->text();
    // B's 700 bytes since its first reading, the figure the record must keep.
    ASSERT_EQ(figures, bytes(700));

    unplug(B.index);
    // The record stays, and the view shows the disconnected status and hides the freeze, unfreeze
    // and clear buttons, leaving only the remove-inactive one.
    cycle();
    EXPECT_EQ(tabCaptions().size(), 2);
    EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
    EXPECT_FALSE(shown(form->BTNFreeze));
    EXPECT_FALSE(shown(form->BTNUnFreeze));
    EXPECT_FALSE(shown(form->ClearCountersButton));
    EXPECT_TRUE(shown(form->RemoveInactiveButton));
    const QString activeWhenGone = form->ledActiveFor->text();
    cycle();
    EXPECT_EQ(form->ledActiveFor->text(), activeWhenGone) << "a vanished adapter takes no samples";

    // The adapter returns with other figures; from here the active time moves again, but the 800
    // bytes added below change neither the total nor the per-second figure.
    plug(B, 9000, 9000);
    cycle();
    EXPECT_EQ(tabCaptions().size(), 2) << "no second record for an index that comes back";
    EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
    const QString activeBack = form->ledActiveFor->text();
    EXPECT_NE(activeBack, activeWhenGone);
    row(B.index).dwInOctets += 800;
    cycle();
    EXPECT_NE(form->ledActiveFor->text(), activeBack);
    EXPECT_EQ(form->ledTotalIN->text(), figures);
    EXPECT_EQ(form->ledOctInSec->text(), bytes(700));
}

// A cycle that gets no snapshot changes no record; the next one samples as usual, carrying the
// traffic since the last reading.
TEST_F(MainFormTest, CycleWithoutASnapshotChangesNoRecord)
{
    using Answer = brisvale::testing::ScriptedAnswer<MIB_IFROW>;
    using brisvale::testing::IfTableDouble;
    // The byte size of a two-row table, for A's and B's rows.
    const ULONG twoRows = IfTableDouble::sizeFor(2);
    struct Case {
        const char* name;
        std::vector<Answer> script;
    };
    // Each script leaves the cycle without a snapshot: an error from the size query, a size query
    // answering NO_ERROR, an error from the fill, a fill asking for room for three rows, and a
    // fill that comes back empty.
    const Case cases[] = {
        {"first call fails", {{ERROR_GEN_FAILURE, {}, {}, {}}}},
        {"first call answers NO_ERROR", {{NO_ERROR, {}, {}, {}}}},
        {"fill call fails",
         {{ERROR_INSUFFICIENT_BUFFER, twoRows, {}, {}}, {ERROR_GEN_FAILURE, {}, {}, {}}}},
        {"table grew between the calls",
         {{ERROR_INSUFFICIENT_BUFFER, twoRows, {}, {}},
          {ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(3), {}, {}}}},
        {"empty table",
         {{ERROR_INSUFFICIENT_BUFFER, IfTableDouble::sizeFor(0), {}, {}},
          {NO_ERROR, {}, std::vector<MIB_IFROW>{}, {}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // start() and stop() bracket each case; two cycles give A a per-second figure of 300 to
        // compare against.
        start();
        plug(A, 1000, 2000);
        plug(B, 5000, 6000);
        cycle();
        row(A.index).dwInOctets += 300;
        cycle();

        struct Figures {
            DWORD secondsActive, inPerSec, lastIn, lastOut;
            std::uint64_t totalIn, totalOut;
            bool found;
        };
        // The figures a cycle writes on a record, taken before and after the cycle that fails.
        auto figures = [](const TTraffic* r) {
            return Figures{r->SecondsActive, r->InPerSec, r->LastInOctets, r->LastOutOctets,
                           r->TotalIn,       r->TotalOut, r->Found};
        };
        std::vector<Figures> before;
        before.reserve(2);
        for (int i = 0; i < 2; ++i)
            before.push_back(figures(form->TrafficTabs->Object<TTraffic>(i)));

        // Traffic and a new adapter that arrive during the failed cycle; the next good cycle must
        // account for them.
        row(A.index).dwInOctets += 400;
        row(B.index).dwOutOctets += 700;
        plug(C);  // gets its record from the next snapshot, not from this cycle
        for (const Answer& answer : test.script)
            ifTable().script.push_back(answer);
        // Cleared so that the call count below covers this cycle only.
        ifTable().calls.clear();
        form->StatusText->clear();  // the redraw writes it again
        cycle();

        // As many calls as scripted answers: the cycle stops at the first bad answer and makes no
        // retry.
        EXPECT_EQ(ifTable().calls.size(), test.script.size());
        ASSERT_EQ(tabCaptions(), (QStringList{caption(1), caption(2)}));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const TTraffic* record = form->TrafficTabs->Object<TTraffic>(i);
            EXPECT_TRUE(record->Connected);
            EXPECT_TRUE(record->Running);
            const Figures now = figures(record);
            EXPECT_EQ(now.secondsActive, before[i].secondsActive);
            EXPECT_EQ(now.inPerSec, before[i].inPerSec);
            EXPECT_EQ(now.lastIn, before[i].lastIn);
            EXPECT_EQ(now.lastOut, before[i].lastOut);
            EXPECT_EQ(now.totalIn, before[i].totalIn);
            EXPECT_EQ(now.totalOut, before[i].totalOut);
            EXPECT_EQ(now.found, before[i].found);
        }
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        // The view still shows 300, from the last good sample.
        EXPECT_EQ(form->ledOctInSec->text(), bytes(300));
        EXPECT_TRUE(form->Timer->Enabled());

        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3)}));
        const TTraffic* a = form->TrafficTabs->Object<TTraffic>(0);
        const TTraffic* b = form->TrafficTabs->Object<TTraffic>(1);
        // 400 is only A's traffic since its last reading, and the total is 300 + 400 = 700;
        // SecondsActive of 2 shows that the failed cycle added no second.
        EXPECT_EQ(a->InPerSec, 400u);
        EXPECT_EQ(a->TotalIn, 700u);
        EXPECT_EQ(a->SecondsActive, 2u);
        // B's 700 bytes out, made during the failed cycle, are carried over in the same way.
        EXPECT_EQ(b->OutPerSec, 700u);
        EXPECT_EQ(b->TotalOut, 700u);
        EXPECT_EQ(form->ledOctInSec->text(), bytes(400));
        EXPECT_EQ(form->ledTotalIN->text(), bytes(700));
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        stop();
    }
}

// Totals are kept beyond what a 32-bit row counter can hold.
TEST_F(MainFormTest, TotalsPast4GiBShowWhole)
{
    plug(A);
    cycle();
    for (int i = 0; i < 2; ++i) {
        // The second add carries the counter past 2^32, yet each sample still counts the full 3
        // GiB.
        row(A.index).dwInOctets += 0xC0000000u;  // 3 GiB a cycle; the counter wraps
        row(A.index).dwOutOctets += 0xC0000000u;
        cycle();
    }
    // Only the out counter moves in the third sample: 2 GiB more, for 3 + 3 + 2 = 8 GiB.
    row(A.index).dwOutOctets += 0x80000000u;
    cycle();
    // Beyond 32 bits: 6 GiB, not the 2 GiB left over modulo 2^32.
    EXPECT_EQ(form->ledTotalIN->text(), bytes(std::uint64_t{6} << 30));
    // The expected figures divide each direction by the samples it moved in: in moved in two of
    // the three, and 6 GiB over two is 3 GiB.
    EXPECT_EQ(form->ledAvgINSec->text(), bytes(std::uint64_t{3} << 30));
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(std::uint64_t{8} << 30));
    EXPECT_EQ(form->ledAvgOUTSec->text(), bytes(0xAAAAAAAAu));  // 8 GiB over three samples
}

// Figures that stand still are not formatted anew each cycle; a change of the number format
// still reaches them, and another adapter's equal figures show the same texts.
TEST_F(MainFormTest, FiguresThatStandStillFollowTheNumberFormat)
{
    // Puts the number format back when the test ends, including when an assertion ends it early.
    struct Restore {
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    // The second separator is the decimal one: 1500 / 1024 = 1.4648 shows as 1.46 KB here, and as
    // 1,46 KB once it is a comma.
    FormatSettings() = TFormatSettings{",", "."};
    // A speed of 1000000000, shown as 1.00 Gbps.
    plug(A, 0, 0, 1000000000);
    plug(B, 0, 0, 1000000000);
    cycle();
    row(A.index).dwInOctets += 1500;
    row(B.index).dwInOctets += 3000;
    cycle();
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1.46 KB"));
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("1.00 Gbps"));

    FormatSettings() = TFormatSettings{".", ","};
    // No traffic this cycle, so the figures stand still, yet they all take the new comma.
    cycle();
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1,46 KB"));
    EXPECT_EQ(form->ledPeakINSec->text(), QStringLiteral("1,46 KB"));
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("1,00 Gbps"));
    // B's 3000 bytes show as 3000 / 1024 = 2,93 KB, and its untouched out total shows in the new
    // format; back on A, A's own texts return.
    clickTab(1);
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("2,93 KB"));
    EXPECT_EQ(form->ledPeakINSec->text(), QStringLiteral("2,93 KB"));
    EXPECT_EQ(form->ledTotalOUT->text(), QStringLiteral("0,00 B"));
    clickTab(0);
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1,46 KB"));
}

// An adapter with no address row gets "!not_found!" as its caption; an address row for its index
// that turns up later doesn't replace it.
TEST_F(MainFormTest, AdapterWithoutAddressKeepsItsFirstCaption)
{
    plug({3, "No address", 0});
    cycle();
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("!not_found!")});
    addrTable().rows.push_back(brisvale::testing::makeAddrRow(3, 10, 0, 0, 9));
    cycle();
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("!not_found!")});
}

TEST_F(MainFormTest, ManyAdaptersGetOneTabEachInRowOrder)
{
    // 2000 adapters, whose indices fall from 2000 to 1 in row order.
    constexpr DWORD Count = 2000;
    for (DWORD i = 0; i < Count; ++i) {
        MIB_IFROW row = brisvale::testing::makeIfRow(Count - i, i, i);
        ifTable().rows.push_back(row);
        // The last two address bytes are i / 250 and i % 250 + 1, so no two of the 2000 addresses
        // are alike and none ends in 0.
        addrTable().rows.push_back(brisvale::testing::makeAddrRow(
            Count - i, 10, 1, static_cast<BYTE>(i / 250), static_cast<BYTE>(i % 250 + 1)));
    }
    cycle();
    ASSERT_EQ(form->TrafficTabs->Count(), static_cast<int>(Count));
    // Every 199th tab holds the index of the row at that place, so tabs follow row order, not
    // index order.
    for (DWORD i = 0; i < Count; i += 199)
        EXPECT_EQ(form->TrafficTabs->Object<TTraffic>(static_cast<int>(i))->InterfaceIndex,
                  Count - i);
    // Index 1000 is row i = 1000, so its record is tab 2000 - 1000 = 1000; that record stays,
    // disconnected, while the first one stays connected.
    unplug(1000);
    cycle();
    EXPECT_EQ(form->TrafficTabs->Count(), static_cast<int>(Count));
    EXPECT_FALSE(form->TrafficTabs->Object<TTraffic>(static_cast<int>(Count - 1000))->Connected);
    EXPECT_TRUE(form->TrafficTabs->Object<TTraffic>(0)->Connected);
}

TEST_F(MainFormTest, CyclesStayRightWhenATabGoesBehindTheWindowsBack)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    // The tab at 1 is deleted without the form knowing; the next cycle puts caption(2) back at the
    // end, and the cycle after that adds nothing more.
    form->TrafficTabs->Delete(1);
    cycle();
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3), caption(2)}));
    cycle();
    EXPECT_EQ(tabCaptions().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form->TrafficTabs->Object<TTraffic>(i)->Connected);
}

}  // namespace
}  // namespace brisvale::testing
