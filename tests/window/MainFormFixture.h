#pragma once
// The main window driven as a user drives it, on the scripted interface table: the fixture that
// the window's tests by concern share.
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

#include "BootClock.h"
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

namespace brisvale::testing {

using namespace std::chrono;

inline QString zh(const char* text)
{
    return QString::fromUtf8(text);
}

inline QString bytes(std::uint64_t amount)
{
    return QString::fromStdString(FormatBytes(amount));
}

struct Adapter {
    DWORD index;
    const char* description;
    BYTE lastOctet;  // of 10.0.0.x; 0 for an adapter without an IPv4 address
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousClock = SetLocalClock([this] { return clock; });
        previousBootClock = brisvale::traffic::setBootClock([this] { return sinceBoot; });
        start();
    }

    void TearDown() override
    {
        stop();
        brisvale::traffic::setBootClock(previousBootClock);
        SetLocalClock(previousClock);
    }

    // A fresh window on an empty interface table.
    void start()
    {
        brisvale::testing::resetPlatform();
        changes.clear();
        reports.clear();
        form = std::make_unique<TMainForm>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void stop()
    {
        form.reset();
        brisvale::testing::resetPlatform();
    }

    static MIB_IFROW& row(DWORD index)
    {
        for (MIB_IFROW& row : ifTable().rows)
            if (row.dwIndex == index)
                return row;
        throw std::logic_error("no such row");
    }

    static void plug(const Adapter& adapter, DWORD in = 0, DWORD out = 0, DWORD speed = 100000000)
    {
        MIB_IFROW row = brisvale::testing::makeIfRow(adapter.index, in, out, speed);
        brisvale::testing::setDescription(row, adapter.description);
        ifTable().rows.push_back(row);
        if (adapter.lastOctet != 0)
            addrTable().rows.push_back(
                brisvale::testing::makeAddrRow(adapter.index, 10, 0, 0, adapter.lastOctet));
    }

    static void unplug(DWORD index)
    {
        std::erase_if(ifTable().rows,
                      [index](const MIB_IFROW& row) { return row.dwIndex == index; });
    }

    static QString caption(BYTE lastOctet)
    {
        return QString::fromStdString(
            IPAddrToStr(brisvale::testing::makeAddrRow(0, 10, 0, 0, lastOctet).dwAddr));
    }

    void cycle() { form->TimerTimer(form->Timer); }

    // Every adapter gone at once. An empty table is no snapshot and changes no record, so the
    // records are retired here as a cycle retires them, and the view redrawn as a cycle ends.
    void retireAll()
    {
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            form->TrafficTabs->Object<TTraffic>(i)->SetDisconnected();
        form->RefreshDisplay();
    }

    QStringList tabCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            captions << form->TrafficTabs->Caption(i);
        return captions;
    }

    void clickTab(int index)
    {
        const QRect place = form->TrafficTabs->TabRect(index);
        ASSERT_FALSE(place.isEmpty()) << "tab " << index << " is not on show";
        QTest::mouseClick(form->TrafficTabs, Qt::LeftButton, {}, place.center());
    }

    // The way a user reaches the two buttons below the bar: back from the check box.
    void pressFromKeyboard(QPushButton* button)
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->cbOnTop->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), button) << "not reachable from the keyboard";
        QTest::keyClick(button, Qt::Key_Space);
    }

    // Counts the strip's change notifications and the tabs they were for.
    void watchChanges()
    {
        TTabChangeEvent original = form->TrafficTabs->OnChange;
        form->TrafficTabs->OnChange = [this, original](QObject* sender, int newTab, bool& allow) {
            changes.push_back(newTab);
            original(sender, newTab, allow);
        };
    }

    // Tracks every record in the list, so that the ledger tells how many of them live.
    void probeRecords()
    {
        for (int i = 0; i < form->TrafficTabs->Count(); ++i)
            ledger.track(form->TrafficTabs->Object<TTraffic>(i));
    }
    long liveRecords() const { return ledger.live(); }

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

    static bool shown(const QWidget* widget) { return !widget->isHidden(); }

    TTraffic* record(int tab) const { return form->TrafficTabs->Object<TTraffic>(tab); }

    // The mouse resting on the graph at x.
    void hover(int x)
    {
        brisvale::window::TrafficGraph* graph = form->tsGraph->TrafficGraph;
        const QPointF at(x, graph->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, graph->mapToGlobal(at), Qt::NoButton, {}, {});
        QApplication::sendEvent(graph, &move);
    }
    QString readOutAt(int ago)
    {
        hover(form->tsGraph->TrafficGraph->slotX(ago));
        return form->tsGraph->TrafficGraph->readOut();
    }

    void showPage(QWidget* page)
    {
        QTabBar* pages = form->pc->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {},
                          pages->tabRect(form->pc->indexOf(page)).center());
        ASSERT_EQ(form->pc->currentWidget(), page);
    }

    // A right click as the platform delivers it: the press, then the context menu event.
    static void rightClick(QWidget* widget, QPoint pos)
    {
        QTest::mousePress(widget, Qt::RightButton, {}, pos);
        QContextMenuEvent request(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &request);
        QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
    }
    void rightClickTab(int index)
    {
        const QRect place = form->TrafficTabs->TabRect(index);
        ASSERT_FALSE(place.isEmpty()) << "tab " << index << " is not on show";
        rightClick(form->TrafficTabs, place.center());
    }
    // Picks an item of the open menu with the mouse.
    void choose(QAction* item)
    {
        ASSERT_TRUE(form->pmCommands->isVisible());
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        QTest::mouseClick(form->pmCommands, Qt::LeftButton, {},
                          form->pmCommands->actionGeometry(item).center());
        EXPECT_FALSE(form->pmCommands->isVisible());
    }

    TDateTime clock = local_days{2024y / March / 5} + 10h + 20min + 30s;
    // The time since boot that paces the poll cycle: it stands still unless a test moves it, so
    // that every cycle counts as one however slowly the tests run.
    milliseconds sinceBoot = 3h;
    ReportCapture capture;
    QStringList& reports = capture.messages;
    std::unique_ptr<TMainForm> form;
    std::vector<int> changes;
    brisvale::testing::ReleaseLedger ledger;

private:
    LocalClockSource previousClock;
    brisvale::traffic::BootClockSource previousBootClock;
};

const Adapter A{5, "Adapter A", 1};
const Adapter B{2, "Adapter B", 2};
const Adapter C{9, "Adapter C", 3};
const Adapter D{7, "Adapter D", 4};

}  // namespace brisvale::testing
