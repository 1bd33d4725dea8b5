// The main window driven as a user drives it, on the scripted interface table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "DisplayText.h"
#include "ErrorReport.h"
#include "GlyphButton.h"
#include "IPHelper.h"
#include "LabeledEdit.h"
#include "LocalClock.h"
#include "MainFormUnit.h"
#include "PlatformDouble.h"
#include "ReleaseLedger.h"
#include "TabSet.h"
#include "TestSupport.h"
#include "Timer.h"
#include "TrafficGraph.h"
#include "TrafficUnit.h"
#include "URLLabel.h"

namespace {

using namespace std::chrono;
using brisvale::testing::addrTable;
using brisvale::testing::ifTable;

// Builds the QString from UTF-8, so Chinese captions written in the test source compare as the
// characters they spell.
QString zh(const char* text)
{
    return QString::fromUtf8(text);
}

// Formats through the same FormatBytes the window uses, so the expected texts follow the current
// number format and are never written out by hand.
QString bytes(std::uint64_t amount)
{
    return QString::fromStdString(FormatBytes(amount));
}

// One scripted adapter. Its index goes into both the interface row and the address row, and the
// description goes into the interface row.
struct Adapter {
    DWORD index;
    const char* description;
    BYTE lastOctet;  // of 10.0.0.x; 0 for an adapter without an IPv4 address
};

// Each test gets a newly built window, a local clock that stands still, captured error reports,
// recorded tab-change notifications and a ledger of records. Tests script the interface tables
// through the platform double and run poll cycles by hand.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window reads the local time through this source, so a test sets start times by
        // assigning the clock field. The previous source is kept so TearDown can put it back.
        previousClock = SetLocalClock([this] { return clock; });
        start();
    }

    void TearDown() override
    {
        // The window goes before the clock is restored, so its destruction still runs under the
        // fixture's clock.
        stop();
        SetLocalClock(previousClock);
    }

    // A fresh window on an empty interface table.
    void start()
    {
        // Clears every row and scripted answer left by an earlier case, so the new window's first
        // cycle sees only what this test plugs.
        brisvale::testing::resetPlatform();
        // Tests that call start() once per case in a loop rely on this clearing to check only
        // their own case's notifications and reports.
        changes.clear();
        reports.clear();
        form = std::make_unique<TMainForm>();
        form->show();
        // Waits until the window is exposed, so tab rectangles and click positions come from the
        // laid-out widgets. A failed wait fails the test but only returns from this helper.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void stop()
    {
        // The window is destroyed before the scripted tables are cleared, the reverse of start's
        // order. Tests that count live records after stop() depend on this destruction.
        form.reset();
        brisvale::testing::resetPlatform();
    }

    // Hands out a reference into the scripted table, so a test can raise the counters in place
    // between cycles. Tests fetch it anew each time rather than keep it across a plug. An index
    // that is not plugged throws logic_error, and that fails the test.
    static MIB_IFROW& row(DWORD index)
    {
        for (MIB_IFROW& row : ifTable().rows)
            if (row.dwIndex == index)
                return row;
        throw std::logic_error("no such row");
    }

    // Appends the row at the end of the table, so plug order is row order, and row order is tab
    // order. The default speed of 100000000 bps is the figure FirstCycle expects to see through
    // FormatBitRate.
    static void plug(const Adapter& adapter, DWORD in = 0, DWORD out = 0, DWORD speed = 100000000)
    {
        MIB_IFROW row = brisvale::testing::makeIfRow(adapter.index, in, out, speed);
        brisvale::testing::setDescription(row, adapter.description);
        ifTable().rows.push_back(row);
        // An adapter with a last octet of 0 gets no address row. Its tab then shows "!not_found!",
        // as AdapterWithoutAddressKeepsItsFirstCaption checks.
        if (adapter.lastOctet != 0)
            addrTable().rows.push_back(
                brisvale::testing::makeAddrRow(adapter.index, 10, 0, 0, adapter.lastOctet));
    }

    // Removes only the interface row; any address row for the index stays. A cycle takes an index
    // that is missing from a non-empty table as an adapter that has gone.
    static void unplug(DWORD index)
    {
        std::erase_if(ifTable().rows,
                      [index](const MIB_IFROW& row) { return row.dwIndex == index; });
    }

    // The expected tab caption comes from the same address-row builder and IPAddrToStr, so byte
    // order matches whatever the window shows. Only dwAddr is read, so the index 0 plays no part.
    static QString caption(BYTE lastOctet)
    {
        return QString::fromStdString(
            IPAddrToStr(brisvale::testing::makeAddrRow(0, 10, 0, 0, lastOctet).dwAddr));
    }

    // Calls the timer handler directly. Each call is exactly one poll, whatever the timer's
    // interval, so tests count cycles as the seconds the read-outs report.
    void cycle() { form->TimerTimer(form->Timer); }

    // Every adapter gone at once. An empty table is no snapshot and changes no record, so the
    // records are retired here as a cycle retires them, and the view redrawn as a cycle ends.
    void retireAll()
    {
        // SetDisconnected is what a cycle does to a record whose index is missing. RefreshDisplay
        // then redraws the view and the button states the way the end of a cycle does.
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            form->TrafficTabs->Object<TTraffic>(i)->SetDisconnected();
        form->RefreshDisplay();
    }

    QStringList tabCaptions() const
    {
        // Captions are read in tab order, so comparing them to a list checks both which records
        // exist and their order.
        QStringList captions;
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            captions << form->TrafficTabs->Caption(i);
        return captions;
    }

    void clickTab(int index)
    {
        // TabRect is empty for a tab that the strip does not show. The assertion stops the helper
        // before it clicks on nothing.
        const QRect place = form->TrafficTabs->TabRect(index);
        ASSERT_FALSE(place.isEmpty()) << "tab " << index << " is not on show";
        QTest::mouseClick(form->TrafficTabs, Qt::LeftButton, {}, place.center());
    }

    // The way a user reaches the two buttons below the bar: back from the check box.
    void pressFromKeyboard(QPushButton* button)
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Focus starts on cbOnTop because the two buttons sit wholly below the part of the bar
        // that shows. The keyboard is the only way a user can reach them.
        form->cbOnTop->setFocus(Qt::TabFocusReason);
        // By the focus order that KeyboardFocusFollowsTheLaidOutOrder checks, one Backtab from
        // cbOnTop reaches Remove and two reach Clear counters. The bound of three ends the loop
        // when the button has dropped out of the order, such as a hidden Remove, and the assertion
        // below then fails.
        for (int i = 0; i < 3 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), button) << "not reachable from the keyboard";
        // Space activates a focused push button, which runs its click handler as a mouse click
        // would.
        QTest::keyClick(button, Qt::Key_Space);
    }

    // Counts the strip's change notifications and the tabs they were for.
    void watchChanges()
    {
        // The existing handler is kept and called after recording, so the strip behaves as before.
        // Only notifications after this call are counted. Calling it twice would record each
        // change twice.
        TTabChangeEvent original = form->TrafficTabs->OnChange;
        form->TrafficTabs->OnChange = [this, original](QObject* sender, int newTab, bool& allow) {
            changes.push_back(newTab);
            original(sender, newTab, allow);
        };
    }

    // Tracks every record in the list, so that the ledger tells how many of them live.
    void probeRecords()
    {
        // Only records in the list at this moment are tracked; records created later are not
        // counted. Tests therefore call this after the cycle that created the records they care
        // about.
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            ledger.track(form->TrafficTabs->Object<TTraffic>(i));
    }
    // Counts tracked records that have not yet been released. Tests expect 0 after stop() or after
    // the list is emptied.
    long liveRecords() const { return ledger.live(); }

    // The thirteen value edits of the traffic page. The adapter's address is not among them; only
    // the tab caption shows it.
    QList<TLabeledEdit*> valueEdits() const
    {
        return {form->ledAdapterDescription,
                form->ledMACAddress,
                form->ledSpeed,
                form->ledStartedAt,
                form->ledActiveFor,
                form->ledOctInSec,
                form->ledPeakINSec,
                form->ledAvgINSec,
                form->ledTotalIN,
                form->ledOctOUTSec,
                form->ledPeakOUTSec,
                form->ledAvgOUTSec,
                form->ledTotalOUT};
    }

    // isHidden reads the widget's own state, unlike isVisible, which also depends on its
    // ancestors. A button on the hidden About page, or below the bar's visible area, still counts
    // as shown here.
    static bool shown(const QWidget* widget) { return !widget->isHidden(); }

    // The record a tab holds, read through the strip's object slot.
    TTraffic* record(int tab) const { return form->TrafficTabs->Object<TTraffic>(tab); }

    // The mouse resting on the graph at x.
    void hover(int x)
    {
        TTrafficGraph* graph = form->tsGraph->TrafficGraph;
        // Only x selects a slot, so the pointer goes to the vertical middle of the graph.
        const QPointF at(x, graph->height() / 2.0);
        // No button is held and no modifiers are set, so the graph sees a pure hover move.
        QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, {}, {});
        QApplication::sendEvent(graph, &move);
    }
    QString readOutAt(int ago)
    {
        // SlotX maps "cycles ago" to the x of that slot. ReadOut then gives the text for the slot
        // under the pointer, or an empty text where there is none.
        hover(form->tsGraph->TrafficGraph->SlotX(ago));
        return form->tsGraph->TrafficGraph->ReadOut();
    }

    void showPage(QWidget* page)
    {
        QTabBar* pages = form->pc->tabBar();
        // Clicks the page's tab in the page control's own tab bar, the way a user switches pages.
        QTest::mouseClick(pages, Qt::LeftButton, {},
                          pages->tabRect(form->pc->indexOf(page)).center());
        // Fails the test if the click landed off the tab and the page did not change.
        ASSERT_EQ(form->pc->currentWidget(), page);
    }

    // A right click as the platform delivers it: the press, then the context menu event.
    static void rightClick(QWidget* widget, QPoint pos)
    {
        QTest::mousePress(widget, Qt::RightButton, {}, pos);
        // The context menu event carries both the local and the global position, so a handler can
        // place the menu at the pointer. It is sent between press and release, in the order the
        // pointer's own events come.
        QContextMenuEvent request(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &request);
        QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
    }
    void rightClickTab(int index)
    {
        // The same visibility guard as clickTab, so the right click falls on the tab's centre.
        const QRect place = form->TrafficTabs->TabRect(index);
        ASSERT_FALSE(place.isEmpty()) << "tab " << index << " is not on show";
        rightClick(form->TrafficTabs, place.center());
    }
    // Picks an item of the open menu with the mouse.
    void choose(QAction* item)
    {
        ASSERT_TRUE(form->pmCommands->isVisible());
        // A hidden or disabled item cannot be picked by a user. The assertion names it through
        // objectName when the test expects otherwise.
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        // Clicks the centre of the item's own geometry inside the open menu.
        QTest::mouseClick(form->pmCommands, Qt::LeftButton, {},
                          form->pmCommands->actionGeometry(item).center());
        // A triggered item closes the menu. If it stayed open, the click missed the item.
        EXPECT_FALSE(form->pmCommands->isVisible());
    }

    // A fixed local time. It moves only when a test adds to it, so start times and durations can
    // be predicted.
    TDateTime clock = local_days{2024y / March / 5} + 10h + 20min + 30s;
    ReportCapture capture;
    // A reference to the capture's message list, so tests compare the reports directly.
    QStringList& reports = capture.messages;
    // The window under test. It is rebuilt by start() and released by stop(), or by a test that
    // takes over its ownership.
    std::unique_ptr<TMainForm> form;
    // The tab indices passed to the strip's change handler since watchChanges was called.
    std::vector<int> changes;
    // Tracks records and tells how many of them have not yet been released.
    brisvale::testing::ReleaseLedger ledger;

private:
    // The local clock source in place before SetUp, put back by TearDown.
    LocalClockSource previousClock;
};

// The indices are not in ascending order. A tab order that matches plug order therefore shows that
// rows, not indices, decide it. The last octets 1 to 4 make caption(1) to caption(4).
const Adapter A{5, "Adapter A", 1};
const Adapter B{2, "Adapter B", 2};
const Adapter C{9, "Adapter C", 3};
const Adapter D{7, "Adapter D", 4};

// ---- Layout and start-up ----

TEST_F(MainFormTest, ComponentsStandWhereTheLayoutPutsThem)
{
    // The geometry figures below are pixels measured with Linux fonts.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    struct Place {
        const char* name;
        const char* parent;
        QRect geometry;
    };
    // Each entry holds a name, its expected parent and its geometry relative to that parent.
    const Place places[] = {
        {"pnlMain", "MainForm", {0, 0, 491, 335}},
        {"pc", "pnlMain", {5, 5, 481, 325}},
        {"pnlBottom", "MainForm", {0, 335, 491, 46}},
        {"TrafficTabs", "tsTraffic", {0, 275, 473, 21}},
        {"GroupBox", "tsTraffic", {0, 0, 473, 275}},
        {"ledAdapterDescription", "GroupBox", {8, 32, 272, 20}},
        {"ledMACAddress", "GroupBox", {286, 32, 103, 20}},
        {"ledSpeed", "GroupBox", {393, 32, 73, 19}},
        {"gbTime", "GroupBox", {8, 60, 457, 61}},
        {"ledStartedAt", "gbTime", {8, 32, 141, 19}},
        {"ledActiveFor", "gbTime", {156, 32, 113, 19}},
        {"gbIN", "GroupBox", {8, 124, 457, 61}},
        {"ledOctInSec", "gbIN", {8, 32, 85, 19}},
        {"ledPeakINSec", "gbIN", {96, 32, 85, 19}},
        {"ledAvgINSec", "gbIN", {184, 32, 85, 19}},
        {"ledTotalIN", "gbIN", {276, 32, 65, 19}},
        {"gbOUT", "GroupBox", {8, 188, 457, 61}},
        {"ledOctOUTSec", "gbOUT", {8, 32, 85, 19}},
        {"ledPeakOUTSec", "gbOUT", {96, 32, 85, 19}},
        {"ledAvgOUTSec", "gbOUT", {184, 32, 85, 19}},
        {"ledTotalOUT", "gbOUT", {276, 32, 65, 19}},
        {"StatusText", "GroupBox", {2, 255, 469, 18}},
        {"Image1", "tsAbout", {216, 32, 32, 32}},
        {"Label2", "tsAbout", {207, 94, 44, 14}},
        {"RzURLLabel4", "tsAbout", {181, 113, 161, 13}},
        {"Label6", "tsAbout", {88, 138, 88, 13}},
        {"BTNFreeze", "pnlBottom", {9, 6, 80, 32}},
        {"BTNUnFreeze", "pnlBottom", {97, 6, 88, 32}},
        {"cbOnTop", "pnlBottom", {259, 8, 134, 30}},
        {"BTNExit", "pnlBottom", {404, 6, 81, 32}},
        {"ClearCountersButton", "pnlBottom", {152, 46, 89, 35}},
        {"RemoveInactiveButton", "pnlBottom", {244, 46, 65, 35}},
    };
    for (const Place& place : places) {
        // Names the widget in every failure message within this iteration.
        SCOPED_TRACE(place.name);
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(place.name));
        // Stops the test at a missing widget rather than dereferencing null below.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(place.parent));
        EXPECT_EQ(widget->geometry(), place.geometry);
    }
    // 381 is the main panel's 335 plus the bottom panel's 46.
    EXPECT_EQ(form->size(), QSize(491, 381));
    // Equal minimum and maximum sizes fix the window's size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window must not be resizable";
    // The strip lies at y 275 and is 21 pixels high, so the page is 296 pixels tall.
    EXPECT_EQ(form->tsTraffic->size(), QSize(473, 296));
    // QRect::right() is x + width - 1, so adding 1 gives the pixel just past the label.
    EXPECT_EQ(form->Label5->geometry().right() + 1, 176);
    // The mail link grows from its laid-out width when its address needs more.
    EXPECT_EQ(form->RzURLLabel1->pos(), QPoint(180, 137));
    // The link keeps its laid-out width of 119 unless its size hint asks for more.
    EXPECT_EQ(form->RzURLLabel1->width(), std::max(119, form->RzURLLabel1->sizeHint().width()));
    EXPECT_EQ(form->Label1->pos(), QPoint(152, 74));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // A tool window with a close button but no minimise or maximise buttons.
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brisvale"));
    const QList<QSize> iconSizes = form->windowIcon().availableSizes();
    // Both icon sizes must be present: 16 for the title bar and 32 for larger views.
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)));
    EXPECT_EQ(form->Image1->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(form->RzURLLabel1->Target(), QStringLiteral("mailto:brisvale@brisvale.example"));
    // Each glyph button carries a 16-by-16 picture for its enabled state and another for its
    // disabled state.
    for (TRzBitBtn* button : {form->BTNFreeze, form->BTNUnFreeze, form->BTNExit}) {
        EXPECT_EQ(button->EnabledPicture().size(), QSize(16, 16));
        EXPECT_EQ(button->DisabledPicture().size(), QSize(16, 16));
    }
}

TEST_F(MainFormTest, StartsEmptyWithTheBarShownAndTheTimerRunning)
{
    EXPECT_EQ(form->TrafficTabs->Count(), 0);
    // With no tabs, the strip's index is -1, not 0.
    EXPECT_EQ(form->TrafficTabs->TabIndex(), -1);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    for (TLabeledEdit* edit : valueEdits())
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_TRUE(form->StatusText->text().isEmpty());
    EXPECT_TRUE(form->pnlBottom->isVisible());
    EXPECT_EQ(form->pc->currentWidget(), form->tsTraffic);
    EXPECT_TRUE(form->Timer->Enabled());
    // One cycle a second. The graph read-outs count in seconds on that basis.
    EXPECT_EQ(form->Timer->Interval(), 1000);
    EXPECT_FALSE(form->cbOnTop->isChecked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    for (QPushButton* button :
         {static_cast<QPushButton*>(form->BTNFreeze), static_cast<QPushButton*>(form->BTNUnFreeze),
          form->ClearCountersButton, form->RemoveInactiveButton}) {
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    }
    // Present, but wholly below what the bar shows.
    for (QPushButton* button : {form->ClearCountersButton, form->RemoveInactiveButton})
        EXPECT_GE(button->y(), form->pnlBottom->height());
    // Building and showing the window makes no table call; the first poll waits for the timer.
    EXPECT_TRUE(ifTable().calls.empty()) << "no cycle before the first tick";
    // The tooltip test elsewhere shows that the description edit gets a hint only when its text is
    // too wide, so with no text no widget may have one.
    for (QWidget* widget : form->findChildren<QWidget*>())
        EXPECT_TRUE(widget->toolTip().isEmpty())
            << widget->objectName().toStdString() << " has a hint";
}

TEST_F(MainFormTest, ShowsChineseCaptionsAndNoEnglishLayoutText)
{
    struct Caption {
        QString shown;
        const char* expected;
    };
    // Each pair holds the text on show and the expected UTF-8 caption. The two buttons below the
    // bar keep English captions.
    const Caption captions[] = {
        {form->BTNFreeze->text(), "暂停"},
        {form->BTNUnFreeze->text(), "继续"},
        {form->BTNExit->text(), "退出"},
        {form->cbOnTop->text(), "总在最前"},
        {form->pc->tabText(0), "流量监控"},
        {form->pc->tabText(1), "流量图"},
        {form->pc->tabText(2), "历史"},
        {form->pc->tabText(3), "关于"},
        {form->miFreeze->text(), "暂停"},
        {form->miUnFreeze->text(), "继续"},
        {form->miClearCounters->text(), "清除计数"},
        {form->miRemoveInactive->text(), "移除"},
        {form->ledAdapterDescription->EditLabel()->text(), "适配器描述"},
        {form->ledMACAddress->EditLabel()->text(), "MAC地址"},
        {form->ledSpeed->EditLabel()->text(), "速度"},
        {form->gbTime->title(), "时间"},
        {form->ledStartedAt->EditLabel()->text(), "开始时间:"},
        {form->ledActiveFor->EditLabel()->text(), "持续时间:"},
        {form->gbIN->title(), "下载"},
        {form->gbOUT->title(), "上传"},
        {form->ledOctInSec->EditLabel()->text(), "当前流量/秒"},
        {form->ledPeakINSec->EditLabel()->text(), "峰值流量/秒"},
        {form->ledAvgINSec->EditLabel()->text(), "平均流量/秒"},
        {form->ledTotalIN->EditLabel()->text(), "累计"},
        {form->ledOctOUTSec->EditLabel()->text(), "当前流量/秒"},
        {form->ledPeakOUTSec->EditLabel()->text(), "峰值流量/秒"},
        {form->ledAvgOUTSec->EditLabel()->text(), "平均流量/秒"},
        {form->ledTotalOUT->EditLabel()->text(), "累计"},
        {form->tsHistory->ledMonthIn->EditLabel()->text(), "本月下载"},
        {form->tsHistory->ledMonthOut->EditLabel()->text(), "本月上传"},
        {form->tsHistory->ledMonthTotal->EditLabel()->text(), "本月合计"},
        {form->tsHistory->gridDays->horizontalHeaderItem(0)->text(), "日期"},
        {form->tsHistory->gridMonths->horizontalHeaderItem(0)->text(), "月份"},
        {form->tsHistory->gridDays->horizontalHeaderItem(1)->text(), "下载"},
        {form->tsHistory->gridDays->horizontalHeaderItem(2)->text(), "上传"},
        {form->tsHistory->gridMonths->horizontalHeaderItem(3)->text(), "合计"},
        {form->Label1->text(), "Brisvale"},
        {form->Label2->text(), "(Ver 2.4)"},
        {form->Label5->text(), "主页:"},
        {form->Label6->text(), "邮箱:"},
        {form->RzURLLabel4->text(), "https://brisvale.example/zh/"},
        {form->RzURLLabel4->Target(), "https://brisvale.example/zh/"},
        {form->RzURLLabel1->text(), "brisvale@brisvale.example"},
        {form->ClearCountersButton->text(), "Clear counters"},
        {form->RemoveInactiveButton->text(), "Remove"},
        {form->windowTitle(), "Brisvale"},
    };
    // zh decodes the expected caption, so the comparison is by characters.
    for (const Caption& caption : captions)
        EXPECT_EQ(caption.shown, zh(caption.expected));

    // Every text the window holds, wherever it is.
    QStringList texts;
    // Gathers every text the window holds: labels, buttons, group boxes, pages, menu items, table
    // headers and tab captions.
    for (auto* label : form->findChildren<QLabel*>())
        texts << label->text();
    for (auto* button : form->findChildren<QAbstractButton*>())
        texts << button->text();
    for (auto* box : form->findChildren<QGroupBox*>())
        texts << box->title();
    for (int i = 0; i < form->pc->count(); ++i)
        texts << form->pc->tabText(i);
    for (const QAction* item : form->pmCommands->actions())
        texts << item->text();
    for (auto* table : form->findChildren<QTableWidget*>())
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->horizontalHeaderItem(c)->text();
    texts << tabCaptions();
    // English texts that must appear nowhere in the window. This includes the bare digits 1 to 3
    // as whole texts.
    const char* layoutTexts[] = {"Freeze",
                                 "UnFreeze",
                                 "Exit",
                                 "Stay On Top",
                                 "Traffic monitor",
                                 "About...",
                                 "Adapter description",
                                 "MAC Address",
                                 "Speed",
                                 "Time:",
                                 "Started at",
                                 "Duration",
                                 "IN (download)",
                                 "OUT (upload)",
                                 "Traffic / second",
                                 "Peak / second",
                                 "Average / second",
                                 "TOTAL",
                                 "HomePage:",
                                 "EMail:",
                                 "StatusText",
                                 "https://brisvale.example/",
                                 "1",
                                 "2",
                                 "3",
                                 "Traffic graph",
                                 "History",
                                 "This month: download",
                                 "upload",
                                 "total",
                                 "Date",
                                 "Month",
                                 "Download",
                                 "Upload",
                                 "Total"};
    // Each text is compared whole, so an English word inside a longer text is not flagged.
    for (const char* english : layoutTexts)
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
}

TEST_F(MainFormTest, AboutPageHidesTheBarAndGrowsThePages)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    QTabBar* pages = form->pc->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {},
                      pages->tabRect(form->pc->indexOf(form->tsAbout)).center());
    ASSERT_EQ(form->pc->currentWidget(), form->tsAbout);
    EXPECT_FALSE(form->pnlBottom->isVisible());
    // Without the bar, the main panel takes the full 381 pixels (335 plus 46). The page control
    // and the page each grow by the same 46.
    EXPECT_EQ(form->pnlMain->geometry(), QRect(0, 0, 491, 381));
    EXPECT_EQ(form->pc->geometry(), QRect(5, 5, 481, 371));
    EXPECT_EQ(form->tsAbout->size(), QSize(473, 296 + 46));

    // Back on the first page, the bar returns and every size drops back to the laid-out figures.
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(0).center());
    ASSERT_EQ(form->pc->currentWidget(), form->tsTraffic);
    EXPECT_TRUE(form->pnlBottom->isVisible());
    EXPECT_EQ(form->pc->geometry(), QRect(5, 5, 481, 325));
    EXPECT_EQ(form->tsTraffic->size(), QSize(473, 296));
    // The strip keeps its place at the bottom of the traffic page after the page has changed size
    // twice.
    EXPECT_EQ(form->TrafficTabs->geometry(), QRect(0, 275, 473, 21));
}

TEST_F(MainFormTest, StayOnTopFollowsTheCheckBox)
{
    // Three clicks check on, off and on again, so each direction of the change is seen at least
    // once.
    for (bool expected : {true, false, true}) {
        // On the box itself.
        QTest::mouseClick(form->cbOnTop, Qt::LeftButton, {},
                          QPoint(8, form->cbOnTop->height() / 2));
        EXPECT_EQ(form->cbOnTop->isChecked(), expected);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
        // Setting the on-top flag must keep the tool flag. Qt hides a window whose flags change,
        // so the window must be shown again afterwards.
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(MainFormTest, HomePageLinkOpensTheChinesePage)
{
    QList<QUrl> opened;
    // The opener records the URL and reports success, so no browser starts. The previous opener is
    // put back before the checks.
    const UrlOpener previous = TRzURLLabel::SetOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QTest::mouseClick(form->pc->tabBar(), Qt::LeftButton, {},
                      form->pc->tabBar()->tabRect(form->pc->indexOf(form->tsAbout)).center());
    // The links are on the About page, which must be on show for the clicks to reach them.
    ASSERT_TRUE(form->RzURLLabel4->isVisible());
    QTest::mouseClick(form->RzURLLabel4, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form->RzURLLabel1, Qt::LeftButton, {}, QPoint(5, 5));
    TRzURLLabel::SetOpener(previous);
    // The home page link opens its target and the mail link opens its mailto target, in click
    // order.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://brisvale.example/zh/")),
                                   QUrl(QStringLiteral("mailto:brisvale@brisvale.example"))}));
}

TEST_F(MainFormTest, KeyboardFocusFollowsTheLaidOutOrder)
{
    form->activateWindow();
    // Tab keys move focus only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<QWidget*> order = {form->ledAdapterDescription,
                                   form->ledMACAddress,
                                   form->ledOctInSec,
                                   form->ledAvgINSec,
                                   form->ledPeakINSec,
                                   form->ledTotalIN,
                                   form->ledOctOUTSec,
                                   form->ledAvgOUTSec,
                                   form->ledPeakOUTSec,
                                   form->ledTotalOUT,
                                   form->ledStartedAt,
                                   form->ledActiveFor,
                                   form->ledSpeed};
    // The strip joins the order only if its focus policy takes Tab focus.
    if (form->TrafficTabs->focusPolicy() & Qt::TabFocus)
        order.push_back(form->TrafficTabs);
    // The buttons below the bar follow the edits, and UnFreeze comes last.
    order.insert(order.end(), {form->ClearCountersButton, form->RemoveInactiveButton, form->cbOnTop,
                               form->BTNFreeze, form->BTNExit, form->BTNUnFreeze});
    // Puts focus on the first widget and presses Tab from each widget in turn. A failure names the
    // widget that Tab left.
    const auto walk = [&](const std::vector<QWidget*>& expected) {
        expected.front()->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected[i])
                << "after " << expected[i - 1]->objectName().toStdString();
        }
    };
    walk(order);

    // With a connected, running record on show the Remove button is hidden and the resume
    // button disabled: both drop out of the order.
    plug(A);
    cycle();
    // A connected, running record hides Remove and disables UnFreeze, and neither takes focus, so
    // both leave the expected order.
    std::erase(order, form->RemoveInactiveButton);
    std::erase(order, form->BTNUnFreeze);
    walk(order);
}

// ---- Poll cycle and adapter list ----

TEST_F(MainFormTest, FirstCycleAddsOneTabPerAdapterInRowOrder)
{
    // A starts at 1000 in and 2000 out. The first reading is only a baseline, so the per-second
    // and total figures below are 0.
    plug(A, 1000, 2000);
    plug(B);
    plug(C);
    watchChanges();
    cycle();

    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3)}));
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    // Exactly one notification, for tab 0, when the first cycle selects the first record.
    EXPECT_EQ(changes, std::vector<int>{0});
    EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(0));
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
    EXPECT_EQ(form->ledOctInSec->text(), bytes(0));
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(0));
    EXPECT_EQ(form->ledSpeed->text(), QString::fromStdString(FormatBitRate(100000000)));
    EXPECT_EQ(form->ledActiveFor->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
    EXPECT_TRUE(form->Timer->Enabled());
    // The view never shows the address; only the tab does.
    for (TLabeledEdit* edit : valueEdits())
        EXPECT_FALSE(edit->text().contains(QStringLiteral("10.")));

    // 1500 more octets in over one cycle show as 1500 a second and a total of 1500.
    row(A.index).dwInOctets += 1500;
    cycle();
    EXPECT_EQ(form->ledOctInSec->text(), bytes(1500));
    EXPECT_EQ(form->ledTotalIN->text(), bytes(1500));
    // A known index updates its own record; no tab is added.
    EXPECT_EQ(tabCaptions().size(), 3) << "no second record for a known index";
}

TEST_F(MainFormTest, TheTimerRunsCyclesByItself)
{
    plug(A);
    // A 5 ms interval lets real ticks run within the wait, without any call to cycle().
    form->Timer->SetInterval(5);
    form->Timer->SetEnabled(true);
    // Waits up to two seconds for the first tick to add A's tab.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TrafficTabs->Count() == 1; }, 2000));
    EXPECT_TRUE(form->Timer->Enabled());
}

TEST_F(MainFormTest, NewAdapterSendsTheSelectionBackToTheFirstTab)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    struct Case {
        int selected;
        std::vector<int> expectedChanges;
    };
    // Selected tab 2 leads to one change back to 0. Selected tab 0 leads to none, because the
    // strip sends nothing for the tab already selected.
    for (const Case& test : {Case{2, {0}}, Case{0, {}}}) {
        SCOPED_TRACE(test.selected);
        // Each case builds a new window, replacing the one from SetUp or from the previous case.
        start();
        plug(A);
        plug(B);
        plug(C);
        cycle();
        clickTab(test.selected);
        // Checks that the click really moved the view to the chosen adapter before the new adapter
        // arrives.
        ASSERT_EQ(form->ledAdapterDescription->text(),
                  QString::fromLatin1(std::vector<Adapter>{A, B, C}[test.selected].description));
        // Watching starts after the click, so only the change caused by D's arrival is counted.
        watchChanges();
        plug(D);
        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3), caption(4)}));
        EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
        EXPECT_EQ(changes, test.expectedChanges);
        EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
        // Releases the window at the end of each case, so the next start() is the only one alive.
        stop();
    }
}

TEST_F(MainFormTest, ClickingTabsChoosesTheRecordOnShow)
{
    plug(A);
    plug(B);
    cycle();
    watchChanges();
    clickTab(1);
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter B"));
    EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(1));
    // A second click on the selected tab changes nothing.
    clickTab(1);
    EXPECT_EQ(changes, std::vector<int>{1}) << "the selected tab sends no notification";
}

TEST_F(MainFormTest, ValuesShowTheirStartAndKeepTheUsersSelectionFromCycleToCycle)
{
    const Adapter wide{3, "Red Hat, Inc. Virtio 1.0 network device with a long name (eth0)", 5};
    plug(wide);
    // Eight bytes of MAC address make 23 characters: 16 hex digits and 7 separators.
    row(wide.index).dwPhysAddrLen = 8;  // 23 characters: wider than the MAC edit
    cycle();
    // The second cycle writes the texts again, and the edits must still show their first
    // character.
    cycle();
    for (const QLineEdit* edit : {static_cast<QLineEdit*>(form->ledAdapterDescription),
                                  static_cast<QLineEdit*>(form->ledMACAddress)})
        EXPECT_EQ(edit->cursorPosition(), 0)
            << edit->objectName().toStdString() << " shows its start";

    // The whole MAC text is selected; a cycle that writes the same text must keep the selection.
    form->ledMACAddress->selectAll();
    cycle();
    EXPECT_EQ(form->ledMACAddress->selectedText(), form->ledMACAddress->text())
        << "selection survives";
}

TEST_F(MainFormTest, VanishedAdapterStaysDisconnectedEvenWhenItComesBack)
{
    plug(A);
    // B's counters start at 5000 and 6000. The first cycle takes these as the baseline, so only
    // the 700 added later counts.
    plug(B, 5000, 6000);
    cycle();
    row(B.index).dwInOctets += 700;
    cycle();
    clickTab(1);
    const QString figures = form->ledTotalIN->text();
    ASSERT_EQ(figures, bytes(700));

    // With B's row gone but A's left, the table is still a snapshot, and the cycle marks B
    // disconnected.
    unplug(B.index);
    cycle();
    EXPECT_EQ(tabCaptions().size(), 2);
    EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
    // A disconnected record hides Freeze, UnFreeze and Clear counters and shows Remove.
    EXPECT_FALSE(shown(form->BTNFreeze));
    EXPECT_FALSE(shown(form->BTNUnFreeze));
    EXPECT_FALSE(shown(form->ClearCountersButton));
    EXPECT_TRUE(shown(form->RemoveInactiveButton));
    const QString activeWhenGone = form->ledActiveFor->text();
    // A cycle with B still gone leaves the active time where it stopped.
    cycle();
    EXPECT_EQ(form->ledActiveFor->text(), activeWhenGone) << "a vanished adapter takes no samples";

    // The index comes back with higher counters. It keeps its old, disconnected record, and the
    // active time moves again.
    plug(B, 9000, 9000);
    cycle();
    EXPECT_EQ(tabCaptions().size(), 2) << "no second record for an index that comes back";
    EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
    const QString activeBack = form->ledActiveFor->text();
    EXPECT_NE(activeBack, activeWhenGone);
    // 800 more octets reach B's row, yet the total stays at 700 and the per-second figure at the
    // last 700 a second.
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
    // The buffer size the first call reports for a table of two rows.
    const ULONG twoRows = IfTableDouble::sizeFor(2);
    struct Case {
        const char* name;
        std::vector<Answer> script;
    };
    // Each script makes the cycle end without a snapshot: a failed size query, a success with
    // nothing to fill, a failed fill, a table that grew between the calls, and a table with no
    // rows.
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
        // A new window per case, with A and B as baseline records.
        start();
        plug(A, 1000, 2000);
        plug(B, 5000, 6000);
        cycle();
        // A takes 300 in during the second cycle; the figures are recorded after it.
        row(A.index).dwInOctets += 300;
        cycle();

        struct Figures {
            DWORD secondsActive, inPerSec, lastIn, lastOut;
            std::uint64_t totalIn, totalOut;
            bool found;
        };
        // The figures a sample would change, copied so that they can be compared after the failing
        // cycle.
        auto figures = [](const TTraffic* r) {
            return Figures{r->SecondsActive, r->InPerSec, r->LastInOctets, r->LastOutOctets,
                           r->TotalIn,       r->TotalOut, r->Found};
        };
        std::vector<Figures> before;
        before.reserve(2);
        for (int i = 0; i < 2; ++i)
            before.push_back(figures(form->TrafficTabs->Object<TTraffic>(i)));

        // Traffic that the failing cycle must not take. The next good cycle must carry it.
        row(A.index).dwInOctets += 400;
        row(B.index).dwOutOctets += 700;
        plug(C);  // gets its record from the next snapshot, not from this cycle
        // The scripted answers are used in order by the next table calls. Calls past the script
        // read the rows as usual.
        for (const Answer& answer : test.script)
            ifTable().script.push_back(answer);
        // Cleared so that the count below covers only the failing cycle.
        ifTable().calls.clear();
        form->StatusText->clear();  // the redraw writes it again
        cycle();

        // The cycle makes exactly the scripted number of calls and stops there.
        EXPECT_EQ(ifTable().calls.size(), test.script.size());
        // Fatal, because the loop below reads tabs 0 and 1. C must not have a tab yet.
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
        // The redraw still writes the status and A's last per-second figure of 300.
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        EXPECT_EQ(form->ledOctInSec->text(), bytes(300));
        EXPECT_TRUE(form->Timer->Enabled());

        // A good cycle follows. A carries the 400 from the failed cycle, making a total of 300 +
        // 400 = 700 over two samples. B carries its 700 out, and C gets its tab.
        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2), caption(3)}));
        const TTraffic* a = form->TrafficTabs->Object<TTraffic>(0);
        const TTraffic* b = form->TrafficTabs->Object<TTraffic>(1);
        EXPECT_EQ(a->InPerSec, 400u);
        EXPECT_EQ(a->TotalIn, 700u);
        EXPECT_EQ(a->SecondsActive, 2u);
        EXPECT_EQ(b->OutPerSec, 700u);
        EXPECT_EQ(b->TotalOut, 700u);
        EXPECT_EQ(form->ledOctInSec->text(), bytes(400));
        EXPECT_EQ(form->ledTotalIN->text(), bytes(700));
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        stop();
    }
}

TEST_F(MainFormTest, TotalsPast4GiBShowWhole)
{
    plug(A);
    cycle();
    for (int i = 0; i < 2; ++i) {
        // 0xC0000000 is 3 GiB. Two additions wrap the 32-bit counter, which then reads 6 GiB
        // modulo 4 GiB, or 2 GiB.
        row(A.index).dwInOctets += 0xC0000000u;  // 3 GiB a cycle; the counter wraps
        row(A.index).dwOutOctets += 0xC0000000u;
        cycle();
    }
    // Out gets 2 GiB more than in, for 3 + 3 + 2 = 8 GiB in all.
    row(A.index).dwOutOctets += 0x80000000u;
    cycle();
    // Beyond 32 bits: 6 GiB, not the 2 GiB left over modulo 2^32.
    EXPECT_EQ(form->ledTotalIN->text(), bytes(std::uint64_t{6} << 30));
    EXPECT_EQ(form->ledAvgINSec->text(), bytes(std::uint64_t{3} << 30));
    // 8 GiB over three samples is 8589934592 / 3, which truncates to 2863311530, that is
    // 0xAAAAAAAA.
    EXPECT_EQ(form->ledTotalOUT->text(), bytes(std::uint64_t{8} << 30));
    EXPECT_EQ(form->ledAvgOUTSec->text(), bytes(0xAAAAAAAAu));  // 8 GiB over three samples
}

// Figures that stand still are not formatted anew each cycle; a change of the number format
// still reaches them, and another adapter's equal figures show the same texts.
TEST_F(MainFormTest, FiguresThatStandStillFollowTheNumberFormat)
{
    struct Restore {
        // Restores the global number format when the test ends, even after a fatal assertion
        // returns early.
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    // As the texts below show, the second member is the decimal separator.
    FormatSettings() = TFormatSettings{",", "."};
    plug(A, 0, 0, 1000000000);
    plug(B, 0, 0, 1000000000);
    cycle();
    row(A.index).dwInOctets += 1500;
    row(B.index).dwInOctets += 3000;
    cycle();
    // 1500 bytes are 1500 / 1024 = 1.46 KB.
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1.46 KB"));
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("1.00 Gbps"));

    FormatSettings() = TFormatSettings{".", ","};
    // No figure of A changes in this cycle, yet every text must follow the new separator.
    cycle();
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1,46 KB"));
    EXPECT_EQ(form->ledPeakINSec->text(), QStringLiteral("1,46 KB"));
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("1,00 Gbps"));
    clickTab(1);
    // B's 3000 bytes are 3000 / 1024 = 2.93 KB, shown with the new separator.
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("2,93 KB"));
    EXPECT_EQ(form->ledPeakINSec->text(), QStringLiteral("2,93 KB"));
    EXPECT_EQ(form->ledTotalOUT->text(), QStringLiteral("0,00 B"));
    // Going back to A shows its own figures again, not B's.
    clickTab(0);
    EXPECT_EQ(form->ledTotalIN->text(), QStringLiteral("1,46 KB"));
}

TEST_F(MainFormTest, AdapterWithoutAddressKeepsItsFirstCaption)
{
    plug({3, "No address", 0});
    cycle();
    // An adapter without an address row gets this caption.
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("!not_found!")});
    addrTable().rows.push_back(brisvale::testing::makeAddrRow(3, 10, 0, 0, 9));
    cycle();
    // An address that appears later does not change a caption already given.
    EXPECT_EQ(tabCaptions(), QStringList{QStringLiteral("!not_found!")});
}

TEST_F(MainFormTest, ManyAdaptersGetOneTabEachInRowOrder)
{
    // Two thousand rows, well beyond the few a window usually shows.
    constexpr DWORD Count = 2000;
    for (DWORD i = 0; i < Count; ++i) {
        // Indices run from 2000 down to 1, against row order, and each row's counters equal its
        // position i.
        MIB_IFROW row = brisvale::testing::makeIfRow(Count - i, i, i);
        ifTable().rows.push_back(row);
        // Addresses 10.1.(i/250).(i%250+1) are all different, and the last octet stays within 1 to
        // 250.
        addrTable().rows.push_back(brisvale::testing::makeAddrRow(
            Count - i, 10, 1, static_cast<BYTE>(i / 250), static_cast<BYTE>(i % 250 + 1)));
    }
    cycle();
    ASSERT_EQ(form->TrafficTabs->Count(), static_cast<int>(Count));
    // Every 199th tab holds the index of the row at the same position.
    for (DWORD i = 0; i < Count; i += 199)
        EXPECT_EQ(form->TrafficTabs->Object<TTraffic>(static_cast<int>(i))->InterfaceIndex,
                  Count - i);
    // Index 1000 is in row 1000, so its tab is tab 2000 - 1000 = 1000.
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
    // Deletes B's tab directly. The next cycle finds B's index in no tab and adds it as a new last
    // tab.
    form->TrafficTabs->Delete(1);
    cycle();
    // Captions go from 1, 2, 3 to 1, 3, 2.
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3), caption(2)}));
    cycle();
    // Another cycle adds no tab, and every record stays connected.
    EXPECT_EQ(tabCaptions().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form->TrafficTabs->Object<TTraffic>(i)->Connected);
}

// ---- Commands ----

TEST_F(MainFormTest, CommandsBeforeTheFirstCycleDoNothing)
{
    // With no record selected, each command does nothing.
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
    // Commands on an empty list report no error.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(MainFormTest, FreezeAndResumeSwitchTheButtonsAtOnceAndTheStatusAtTheNextCycle)
{
    plug(A);
    cycle();
    row(A.index).dwInOctets += 100;
    cycle();
    // A connected, running record enables Freeze and disables UnFreeze.
    ASSERT_TRUE(form->BTNFreeze->isEnabled());
    ASSERT_FALSE(form->BTNUnFreeze->isEnabled());
    EXPECT_TRUE(shown(form->ClearCountersButton));
    EXPECT_FALSE(shown(form->RemoveInactiveButton));

    // The buttons change at the click, but the status waits for the next cycle's redraw.
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    EXPECT_FALSE(form->BTNFreeze->isEnabled());
    EXPECT_TRUE(form->BTNUnFreeze->isEnabled());
    EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
    // 5000 octets come in while frozen; the total stays at 100.
    row(A.index).dwInOctets += 5000;
    cycle();
    EXPECT_EQ(form->StatusText->text(), zh("连接, 不运行"));
    EXPECT_EQ(form->ledTotalIN->text(), bytes(100));
    // A frozen but connected record keeps both buttons shown.
    EXPECT_TRUE(shown(form->BTNFreeze));
    EXPECT_TRUE(shown(form->BTNUnFreeze));

    QTest::mouseClick(form->BTNUnFreeze, Qt::LeftButton);
    EXPECT_TRUE(form->BTNFreeze->isEnabled());
    EXPECT_FALSE(form->BTNUnFreeze->isEnabled());
    // Resuming also leaves the status alone until the next cycle.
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
    // The clock moves an hour first, so the new start time differs from the first.
    clock += 1h;
    pressFromKeyboard(form->ClearCountersButton);
    // All zeros and the new start show at once, without a cycle.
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
    struct Case {
        int removed;
        QStringList left;
        int selected;
    };
    // Each case gives the tab removed, the captions left and the tab selected afterwards, as the
    // comments state.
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
        // The records are tracked while all four exist, so the ledger sees the removed one
        // released.
        probeRecords();
        // An empty table is no snapshot, so retireAll marks the records disconnected as a cycle
        // would.
        ifTable().rows.clear();
        retireAll();
        // Tab 0 is already selected after the cycle.
        if (test.removed != 0)
            clickTab(test.removed);
        pressFromKeyboard(form->RemoveInactiveButton);
        EXPECT_EQ(tabCaptions(), test.left);
        EXPECT_EQ(form->TrafficTabs->TabIndex(), test.selected);
        EXPECT_EQ(form->CurrentTraffic, form->TrafficTabs->Object<TTraffic>(test.selected));
        // The selected record's own address matches the selected caption.
        EXPECT_EQ(SystemText(form->CurrentTraffic->IPAddress), test.left[test.selected]);
        // Exactly one of the four records is released.
        EXPECT_EQ(liveRecords(), 3);
        EXPECT_EQ(form->StatusText->text(), zh("不连接, 不运行"));
        stop();
        // Stopping the window releases the three that remain.
        EXPECT_EQ(liveRecords(), 0);
    }
}

TEST_F(MainFormTest, RemoveLeavingFewerThanTwoTabsEmptiesTheList)
{
    // Removing from two tabs, or from one, leaves fewer than two.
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
        // With two tabs, B is selected before the removal.
        if (adapters == 2)
            clickTab(1);
        pressFromKeyboard(form->RemoveInactiveButton);
        EXPECT_EQ(form->TrafficTabs->Count(), 0);
        EXPECT_EQ(form->TrafficTabs->TabIndex(), -1);
        EXPECT_EQ(form->CurrentTraffic, nullptr);
        // Removing empties the list and releases both records, not only the removed one.
        EXPECT_EQ(liveRecords(), 0);
        for (TLabeledEdit* edit : valueEdits())
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
        EXPECT_TRUE(form->StatusText->text().isEmpty());
        // The buttons keep their last states because no redraw sets them.
        EXPECT_TRUE(shown(form->RemoveInactiveButton)) << "the buttons keep their last states";
        pressFromKeyboard(form->RemoveInactiveButton);  // nothing selected: nothing happens

        // The adapters come back as fresh records.
        plug(A, 777, 0);
        plug(B, 888, 0);
        watchChanges();
        cycle();
        EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(2)}));
        EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
        // The first tab of the new list is selected with one notification.
        EXPECT_EQ(changes, std::vector<int>{0});
        EXPECT_EQ(form->StatusText->text(), zh("连接, 运行"));
        EXPECT_EQ(form->ledTotalIN->text(), bytes(0));
        stop();
    }
}

TEST_F(MainFormTest, RemovedAdapterComesBackAsANewLastTab)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    // B goes missing from the table, and the next cycle marks it disconnected.
    unplug(B.index);
    cycle();
    // B's tab is selected, then removed.
    clickTab(1);
    pressFromKeyboard(form->RemoveInactiveButton);
    plug(B);
    cycle();
    // B comes back as a new record at the end. The selection returns to tab 0, as it does for any
    // new adapter.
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
    // The handler itself, called on a connected record, only redraws; both tabs remain.
    form->RemoveInactiveButtonClick(form->RemoveInactiveButton);
    EXPECT_EQ(tabCaptions().size(), 2);
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter A"));
}

// ---- Detail view ----

// The speed on show is the adapter's receive speed from the cycle's own reading of the 64-bit
// counters, and the 32-bit one (which stops at 4.29 Gbps) where that reading has none. No page
// asks the platform again.
TEST_F(MainFormTest, SpeedComesFromTheCyclesSixtyFourBitReading)
{
    using brisvale::testing::ifTable2;
    struct Restore {
        // Restores the global number format when the test ends.
        TFormatSettings saved = FormatSettings();
        ~Restore() { FormatSettings() = saved; }
    } restore;
    FormatSettings() = TFormatSettings{",", "."};
    // A 32-bit speed of 0xFFFFFFFF bps, 4294967295, shows as 4.29 Gbps: the fallback figure below.
    plug(A, 0, 0, 0xFFFFFFFF);
    plug(B, 0, 0, 100000000);
    // A's 64-bit row has a 10 Gbps receive speed and a 1 Gbps transmit speed.
    MIB_IF_ROW2 wide = brisvale::testing::makeIfRow2(A.index, 0, 0, 10'000'000'000);
    wide.TransmitLinkSpeed = 1'000'000'000;  // the receive speed is the one shown
    ifTable2().rows.push_back(wide);
    ifTable2().rows.push_back(brisvale::testing::makeIfRow2(B.index, 0, 0, 100'000'000'000));

    struct Case {
        const char* what;
        DWORD result;  // of the cycle's 64-bit reading
        const char* shown;
    };
    cycle();
    // The first cycle already shows the 64-bit figure.
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("10.00 Gbps"));
    const Case cases[] = {
        {"64-bit reading", NO_ERROR, "10.00 Gbps"},
        {"rows changed under it", ERROR_INVALID_DATA, "4.29 Gbps"},
        {"reading failed", ERROR_GEN_FAILURE, "4.29 Gbps"},
        {"reading again", NO_ERROR, "10.00 Gbps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds exactly one counters reading to the count.
        const std::size_t before = ifTable2().countersCalls;
        // A failing result is scripted for the next reading only; NO_ERROR cases leave the script
        // empty.
        if (c.result != NO_ERROR)
            ifTable2().countersScript.push_back(c.result);
        cycle();
        EXPECT_EQ(form->ledSpeed->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(ifTable2().countersCalls, before + 1) << "one reading per cycle";
    }
    // No cycle reads the whole 64-bit table.
    EXPECT_EQ(ifTable2().tableCalls, 0u) << "the whole 64-bit table read for one speed";
    EXPECT_TRUE(ifTable2().entryCalls.empty()) << "a page asked the platform again";

    clickTab(1);
    // B's 64-bit row gives 100 Gbps.
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("100.00 Gbps"));

    // Frozen, the speed stands still with the rest of the record's figures.
    form->BTNFreezeClick(form->BTNFreeze);
    // B's receive speed changes to 25 Gbps while B is frozen.
    ifTable2().rows[1].ReceiveLinkSpeed = 25'000'000'000;
    cycle();
    // Frozen, the speed shown stays at 100 Gbps.
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("100.00 Gbps"));
    form->BTNUnFreezeClick(form->BTNUnFreeze);
    cycle();
    // After resuming, one cycle takes up the new speed.
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("25.00 Gbps"));

    // A departed adapter keeps the last speed its reading gave.
    unplug(B.index);
    cycle();
    // After B's row has gone, its record still shows the last speed it read.
    form->RefreshDisplay();
    EXPECT_EQ(form->ledSpeed->text(), QStringLiteral("25.00 Gbps"));
}

// A text exactly `width` pixels wide in the font, made of printable ASCII without blanks.
QString textOfWidth(const QFont& font, int width)
{
    // Measures in the given font, since the edit's own width is measured in that font.
    const QFontMetrics metrics(font);
    QString base;
    // Adds 'm' while two more 'm' still fall short of the width. The two characters tried below
    // then close the remaining gap.
    while (metrics.horizontalAdvance(base + QStringLiteral("mm")) < width)
        base += QLatin1Char('m');
    // Tries every ordered pair of printable, non-blank ASCII characters (33 to 126). It returns
    // the first text of exactly the width, or an empty text if none fits.
    for (char first = 33; first < 127; ++first)
        for (char second = 33; second < 127; ++second) {
            QString text = base + QLatin1Char(first) + QLatin1Char(second);
            if (metrics.horizontalAdvance(text) == width)
                return text;
        }
    return {};
}

QString plainTextOf(const QString& toolTip)
{
    // The tooltip may be rich text. Reading it as HTML and taking the plain text gives back the
    // description as written.
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

TEST_F(MainFormTest, DescriptionGetsATooltipOnlyWhenWiderThanItsEdit)
{
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP()
            << "Windows' fonts measure otherwise than Linux's, whose pixels these figures hold";
    // The description edit, whose width decides whether a hint is needed.
    TLabeledEdit* edit = form->ledAdapterDescription;
    // A flat one-pixel border on each side.
    const int client = edit->width() - 2;
    struct Case {
        QString text;
        bool hint;
    };
    // The cases are a text exactly as wide as the edit's inner width (no hint), a text one pixel
    // wider (hint), markup characters in front of a fitting text (wider, so hint), and an empty
    // text.
    const Case cases[] = {
        {textOfWidth(form->font(), client), false},
        {textOfWidth(form->font(), client + 1), true},
        {QStringLiteral("<b>x</b> &amp; ") + textOfWidth(form->font(), client), true},
        {QString(), false},
    };
    // Pre-incremented per case, so the adapters get indices 101 to 104, each a new last tab.
    DWORD index = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        // Only the fourth case may be empty. This also catches textOfWidth finding no text of the
        // exact width.
        ASSERT_TRUE(test.text.isEmpty() == (&test == &cases[3]));
        // Holds the UTF-8 bytes while plug reads them through the raw pointer.
        const QByteArray description = test.text.toUtf8();
        plug({++index, description.constData(), 0});
        cycle();
        clickTab(form->TrafficTabs->Count() - 1);
        ASSERT_EQ(edit->text(), test.text);
        // The Hint property holds the whole description, whether or not a tooltip is set.
        EXPECT_EQ(edit->property("Hint").toString(), test.text);
        EXPECT_EQ(edit->toolTip().isEmpty(), !test.hint);
        if (!test.hint)
            continue;
        // The markup case must show its characters as written, not as formatting.
        EXPECT_EQ(plainTextOf(edit->toolTip()), test.text);
        // What the tooltip itself shows when the mouse rests on the edit.
        QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &rest);
        // Qt shows tooltips in a top-level QTipLabel; it is found by class name.
        auto* tip = qobject_cast<QLabel*>([] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->inherits("QTipLabel"))
                    return widget;
            return static_cast<QWidget*>(nullptr);
        }());
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(plainTextOf(tip->text()), test.text);
        // Hides the tip, so the next case's check finds only its own tooltip.
        QToolTip::hideText();
    }
}

TEST_F(MainFormTest, StartTimeShowsTheDateAloneAtMidnight)
{
    // Skipped on Windows because the time format there comes from the Windows user's settings.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP() << "the time format is the Windows user's, not the one this case sets";
    const local_days day = local_days{2024y / March / 5};
    // Half a second past midnight: the start time shows only the date.
    clock = day + 500ms;
    plug(A);
    cycle();
    const QString date = QLocale::system().toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    EXPECT_EQ(form->ledStartedAt->text(), date);

    // Clearing at midnight plus 1.5 s shows the date, a space and a time with 0:00:01. The half
    // second is dropped.
    clock = day + 1s + 500ms;
    pressFromKeyboard(form->ClearCountersButton);
    const QString withTime = form->ledStartedAt->text();
    EXPECT_TRUE(withTime.startsWith(date + QLatin1Char(' '))) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral("0:00:01"))) << withTime.toStdString();
}

// ---- Graph page ----

TEST_F(MainFormTest, GraphShowsTheLastThreeHundredCyclesOfTheRecordOnShow)
{
    plug(A);
    cycle();
    // Cycle k brings k * 10 bytes in and k bytes out.
    constexpr DWORD Cycles = 310;
    for (DWORD k = 1; k <= Cycles; ++k) {
        row(A.index).dwInOctets += 10 * k;
        row(A.index).dwOutOctets += k;
        cycle();
    }
    ASSERT_EQ(record(0)->Samples.Size(), TSampleRing::Capacity);
    showPage(form->tsGraph);
    // The bar, with its commands, stays visible on the graph page.
    EXPECT_TRUE(form->pnlBottom->isVisible()) << "the commands act on the record on show here too";
    EXPECT_EQ(form->tsGraph->TrafficGraph->Title(), QStringLiteral("Adapter A  ") + caption(1));
    EXPECT_TRUE(form->tsGraph->TrafficGraph->Hint().isEmpty());
    struct Case {
        int ago;
        DWORD k;
    };
    // Slot "ago" holds cycle k = 310 - ago, with k * 10 in and k out. Ago 299 is cycle 11.
    for (const Case& test :
         {Case{0, Cycles}, Case{1, Cycles - 1}, Case{150, Cycles - 150}, Case{299, Cycles - 299}}) {
        SCOPED_TRACE(test.ago);
        EXPECT_EQ(readOutAt(test.ago), QString::number(test.ago) + zh(" 秒前  下载 ") +
                                           bytes(10ULL * test.k) + zh("  上传 ") + bytes(test.k));
    }
    // Twenty pixels right of the newest slot there is no sample.
    hover(form->tsGraph->TrafficGraph->SlotX(0) + 20);
    EXPECT_TRUE(form->tsGraph->TrafficGraph->ReadOut().isEmpty()) << "right of the newest cycle";
    QEvent leave(QEvent::Leave);
    // A read-out is made first, so the Leave event has something to clear.
    readOutAt(5);
    QApplication::sendEvent(form->tsGraph->TrafficGraph, &leave);
    EXPECT_TRUE(form->tsGraph->TrafficGraph->ReadOut().isEmpty());
}

TEST_F(MainFormTest, GraphLineStopsWhileFrozenOrDisconnected)
{
    plug(A);
    plug(B);
    cycle();
    // Adds 1000 in to each adapter whose row is in the table, then runs a cycle.
    const auto traffic = [&](int cycles) {
        for (int i = 0; i < cycles; ++i) {
            for (const Adapter& adapter : {A, B})
                if (std::any_of(ifTable().rows.begin(), ifTable().rows.end(),
                                [&](const MIB_IFROW& r) { return r.dwIndex == adapter.index; }))
                    row(adapter.index).dwInOctets += 1000;
            cycle();
        }
    };
    traffic(2);
    // Freeze acts on the record on show, which is A on tab 0.
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    traffic(3);
    QTest::mouseClick(form->BTNUnFreeze, Qt::LeftButton);
    traffic(2);
    // Two cycles without B, then B's row comes back for two more.
    unplug(B.index);
    traffic(2);
    plug(B);
    traffic(2);

    // Newest first: t = sample taken, - = gap.
    const auto pattern = [](const TTraffic* traffic) {
        std::string marks;
        for (std::size_t ago = 0; ago < traffic->Samples.Size(); ++ago)
            marks += traffic->Samples.Back(ago).Taken ? 't' : '-';
        return marks;
    };
    // Counting back from the newest: A's last six cycles took samples, the three frozen ones left
    // gaps, and the two first took samples. That is eleven marks for the eleven cycles after the
    // baseline.
    EXPECT_EQ(pattern(record(0)), "tttttt---tt") << "A: frozen for three cycles";
    // B took seven samples (two, three frozen-for-A, two), then had four gaps: two gone and two
    // back but still disconnected.
    EXPECT_EQ(pattern(record(1)), "----ttttttt") << "B: gone, and still disconnected once back";

    showPage(form->tsGraph);
    // Ago 9 is A's oldest sample, 1000 in.
    EXPECT_EQ(readOutAt(9), zh("9 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
    EXPECT_EQ(readOutAt(7), zh("7 秒前  无数据"));
    // Ago 5 is the first sample after resuming: three frozen cycles plus one, 4 × 1000.
    EXPECT_EQ(readOutAt(5), zh("5 秒前  下载 ") + bytes(4000) + zh("  上传 ") + bytes(0))
        << "the first sample after resuming carries what came in while frozen";
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
    showPage(form->tsTraffic);
    clickTab(1);
    showPage(form->tsGraph);
    // B's newest four slots are gaps; ago 4 is its last sample before it went.
    EXPECT_EQ(readOutAt(3), zh("3 秒前  无数据"));
    EXPECT_EQ(readOutAt(4), zh("4 秒前  下载 ") + bytes(1000) + zh("  上传 ") + bytes(0));
}

TEST_F(MainFormTest, ClearCountersEmptiesTheGraphAndItFillsAgain)
{
    plug(A);
    cycle();
    row(A.index).dwInOctets += 5000;
    cycle();
    showPage(form->tsGraph);
    ASSERT_FALSE(readOutAt(0).isEmpty());
    // A right click on the graph opens no menu.
    rightClick(form->tsGraph->TrafficGraph, QPoint(50, 50));
    EXPECT_FALSE(form->pmCommands->isVisible()) << "the graph itself has no menu";
    showPage(form->tsTraffic);
    // The command menu is opened from the traffic page's group box.
    rightClick(form->GroupBox, QPoint(5, 5));
    choose(form->miClearCounters);
    // Clearing empties the record's sample ring.
    EXPECT_EQ(record(0)->Samples.Size(), 0u);
    showPage(form->tsGraph);
    EXPECT_TRUE(readOutAt(0).isEmpty());
    // The title stays, because the record is still on show.
    EXPECT_EQ(form->tsGraph->TrafficGraph->Title(), QStringLiteral("Adapter A  ") + caption(1));
    row(A.index).dwInOctets += 700;
    cycle();
    // The next cycle's sample is the 700 since the last reading, with no new baseline.
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(700) + zh("  上传 ") + bytes(0));
}

TEST_F(MainFormTest, GraphFollowsTheSelectedAdapterAndShowsAHintWithoutOne)
{
    TTrafficGraph* graph = form->tsGraph->TrafficGraph;
    showPage(form->tsGraph);
    // With no record on show, the graph shows a hint, no title and no scale.
    EXPECT_FALSE(graph->Hint().isEmpty());
    EXPECT_TRUE(graph->Title().isEmpty());
    EXPECT_TRUE(graph->ScaleLabels().isEmpty());
    EXPECT_TRUE(readOutAt(0).isEmpty());

    plug(A);
    plug(B);
    cycle();
    // Different figures for A and B make the read-out tell which record is on show.
    row(A.index).dwInOctets += 111;
    row(B.index).dwInOctets += 222;
    cycle();
    EXPECT_TRUE(graph->Hint().isEmpty());
    EXPECT_EQ(graph->Title(), QStringLiteral("Adapter A  ") + caption(1));
    showPage(form->tsTraffic);
    clickTab(1);
    showPage(form->tsGraph);
    EXPECT_EQ(graph->Title(), QStringLiteral("Adapter B  ") + caption(2));
    // B's only sample is its 222 in.
    EXPECT_EQ(readOutAt(0), zh("0 秒前  下载 ") + bytes(222) + zh("  上传 ") + bytes(0));

    // B goes and is removed: no record is left on show.
    unplug(B.index);
    cycle();
    // Removing B from a list of two empties it, so no record is on show.
    form->RemoveInactiveButtonClick(form->RemoveInactiveButton);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    EXPECT_FALSE(graph->Hint().isEmpty());
    EXPECT_TRUE(graph->Title().isEmpty());
    EXPECT_TRUE(readOutAt(0).isEmpty());
}

TEST_F(MainFormTest, GraphScaleFollowsTheLargestFigureInFormatBytesSteps)
{
    struct Case {
        DWORD in;
        DWORD out;
        DWORD step;
    };
    // The labels are five lines, from 0 to 4 × step. The step is the smallest one whose top line
    // covers the larger figure: 4096 fits 4 × 1024 exactly, and 4097 needs 2048.
    const Case cases[] = {
        {0, 0, 1024},  // an idle adapter: the smallest scale
        {4096, 10, 1024},  // exactly the top line
        {4097, 0, 2048},  // a byte more: the next step
        {100, 5 * 1024 * 1024, 2 * 1024 * 1024},  // the larger of the two figures counts
        {300000, 0, 100 * 1024},
        {0xFFFFFFFF, 0, 1024 * 1024 * 1024},  // the largest figure there is
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.in + test.out);
        // A new window per case, so each graph scales from one sample.
        start();
        plug(A);
        cycle();
        row(A.index).dwInOctets += test.in;
        row(A.index).dwOutOctets += test.out;
        cycle();
        QStringList expected;
        // Computed in 64 bits and capped at 0xFFFFFFFF, since the top line for a 1 GiB step is 4
        // GiB, one past the largest DWORD.
        for (std::uint64_t line = 0; line <= 4; ++line)
            expected << bytes(
                static_cast<DWORD>(std::min<std::uint64_t>(line * test.step, 0xFFFFFFFF)));
        EXPECT_EQ(form->tsGraph->TrafficGraph->ScaleLabels(), expected);
    }
}

// ---- Context menu ----

TEST_F(MainFormTest, ContextMenuOffersTheCommandsAsTheirButtonsShowThem)
{
    struct Expected {
        // What each command item should show, and whether it should be enabled, for the state
        // under test.
        bool freezeShown, freezeEnabled, unFreezeShown, unFreezeEnabled, clearShown, removeShown;
    };
    const auto check = [&](const Expected& expected) {
        // The same menu must come from the group box, the status text and a box inside the group.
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
            // Closed before the next view opens it again.
            form->pmCommands->hide();
        }
    };
    {
        SCOPED_TRACE("before the first cycle: as laid out");
        // Before any cycle, every item keeps its laid-out state: shown and enabled.
        check({true, true, true, true, true, true});
    }
    plug(A);
    cycle();
    {
        SCOPED_TRACE("connected and running");
        // Connected and running: UnFreeze is disabled and Remove is hidden.
        check({true, true, true, false, true, false});
    }
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    {
        SCOPED_TRACE("frozen");
        // Frozen: Freeze is disabled and UnFreeze enabled.
        check({true, false, true, true, true, false});
    }
    // The menu is left open across the next cycle.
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
    // Counts from here, after the first cycle's selection of tab 0.
    watchChanges();

    rightClickTab(1);
    // A right click on tab 1 selects it with one notification.
    EXPECT_EQ(changes, std::vector<int>{1}) << "a right click selects the tab as a click does";
    EXPECT_EQ(form->CurrentTraffic, record(1));
    EXPECT_EQ(form->ledAdapterDescription->text(), QStringLiteral("Adapter B"));
    // The menu's Freeze stops B and switches the buttons as a click on Freeze does.
    choose(form->miFreeze);
    EXPECT_FALSE(record(1)->Running);
    EXPECT_FALSE(form->BTNFreeze->isEnabled());
    EXPECT_TRUE(form->BTNUnFreeze->isEnabled());

    rightClickTab(1);
    // A second right click on the selected tab sends no notification.
    EXPECT_EQ(changes, std::vector<int>{1}) << "the selected tab sends no notification";
    choose(form->miUnFreeze);
    EXPECT_TRUE(record(1)->Running);

    row(B.index).dwInOctets += 4000;
    cycle();
    // The clock moves an hour, so the cleared start time is new.
    clock += 1h;
    rightClick(form->GroupBox, QPoint(5, 5));
    choose(form->miClearCounters);
    EXPECT_EQ(form->ledTotalIN->text(), bytes(0));
    EXPECT_EQ(form->ledStartedAt->text(), DateTimeText(clock));

    // B goes missing, and the next cycle marks it disconnected, which shows Remove.
    unplug(B.index);
    cycle();
    rightClickTab(1);
    choose(form->miRemoveInactive);
    // B's tab is gone, and the tab before it is selected.
    EXPECT_EQ(tabCaptions(), (QStringList{caption(1), caption(3)}));
    EXPECT_EQ(form->TrafficTabs->TabIndex(), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(MainFormTest, ContextMenuKeysOpenTheMenuWhereTheBarShows)
{
    plug(A);
    cycle();
    form->activateWindow();
    // Key events reach only the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    struct Case {
        QWidget* page;
        QKeyCombination keys;
        bool opens;
    };
    // Shift+F10 and the Menu key open the command menu on the traffic and graph pages, where the
    // bar shows. On the About page the bar is hidden, and no menu opens.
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
        if (test.page == form->tsTraffic)
            form->ledMACAddress->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.get(), test.keys.key(), test.keys.keyboardModifiers());
        EXPECT_EQ(form->pmCommands->isVisible(), test.opens);
        if (test.opens) {
            // The opened menu offers Freeze for the connected, running record.
            EXPECT_TRUE(form->miFreeze->isVisible() && form->miFreeze->isEnabled());
        }
        form->pmCommands->hide();
    }
}

// ---- Closing and failures ----

TEST_F(MainFormTest, ClosingReleasesEveryRecordOnceAndStopsTheTicks)
{
    for (const Adapter& adapter : {A, B, C})
        plug(adapter);
    cycle();
    probeRecords();
    // One live record per adapter.
    ASSERT_EQ(liveRecords(), 3);

    // The fixture gives up ownership, so only the window's own deletion on close frees it. The
    // QPointer turns null when that happens.
    QPointer<TMainForm> window = form.release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A 1 ms interval keeps ticks coming while the window closes.
    window->Timer->SetInterval(1);
    QTest::mouseClick(window->BTNExit, Qt::LeftButton);
    // Waits up to two seconds for the deletion that closing starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    // Every record is released once the window is gone.
    EXPECT_EQ(liveRecords(), 0);
}

TEST_F(MainFormTest, NoTickRunsOnceDestructionHasBegun)
{
    plug(A);
    cycle();
    probeRecords();
    const std::size_t calls = ifTable().calls.size();
    // Runs the destruction handler without deleting the window, so the timer can be started again
    // below.
    form->FormDestroy(form.get());
    EXPECT_EQ(liveRecords(), 0);
    // The handler releases the records and leaves no record on show.
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    form->Timer->SetInterval(1);
    form->Timer->SetEnabled(true);
    // Thirty milliseconds give a 1 ms timer many chances to tick.
    QTest::qWait(30);
    // No tick reaches the interface table after destruction has begun.
    EXPECT_EQ(ifTable().calls.size(), calls);
}

TEST_F(MainFormTest, ErrorInACycleReachesTheReportAndStopsTheTimer)
{
    struct Case {
        // The count of GetIpAddrTable calls starts at 0.
        int failingAddressCall;  // GetIpAddrTable call that runs out of memory
        int tabsLeft;
    };
    // The first record's address lookup, or the second's once the first is in the list.
    for (const Case& test : {Case{0, 0}, Case{2, 1}}) {
        SCOPED_TRACE(test.failingAddressCall);
        start();
        plug(A);
        plug(B);
        // Throws bad_alloc before the chosen address call. Every other call is answered from the
        // scripted rows.
        addrTable().beforeCall = [&](std::size_t call) {
            if (call == static_cast<std::size_t>(test.failingAddressCall))
                throw std::bad_alloc();
        };
        // Calls the timer's own event, which runs the cycle through the path that reports errors.
        form->Timer->OnTimer(form->Timer);
        // The report holds the exception's what() text.
        EXPECT_EQ(reports, QStringList{QString::fromLatin1(std::bad_alloc().what())});
        EXPECT_FALSE(form->Timer->Enabled());
        // With call 0, no record gets into the list. With call 2, A's record is already in the
        // list when the error comes.
        EXPECT_EQ(form->TrafficTabs->Count(), test.tabsLeft);
        // Tracks the records left, so stop() can be seen releasing them.
        probeRecords();
        // Removed before stop, so no later address call throws.
        addrTable().beforeCall = nullptr;
        stop();
        EXPECT_EQ(liveRecords(), 0);
        reports.clear();
    }
}

TEST_F(MainFormTest, ErrorFromTheRealTickIsReportedAndNoFurtherCycleRuns)
{
    plug(A);
    // Every interface table call now throws before it is recorded.
    ifTable().beforeCall = [](std::size_t) { throw std::runtime_error("table gone"); };
    form->Timer->SetInterval(1);
    form->Timer->SetEnabled(true);
    // Waits up to two seconds for the first real tick's report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 2000));
    // Gives the 1 ms timer time for further ticks, which must not run.
    QTest::qWait(20);
    // Exactly one report: the first failure stopped the timer.
    EXPECT_EQ(reports, QStringList{QStringLiteral("table gone")});
    // The throw comes before a call is recorded, as the zero count shows.
    EXPECT_EQ(ifTable().calls.size(), 0u);
    EXPECT_FALSE(form->Timer->Enabled());
}

}  // namespace
