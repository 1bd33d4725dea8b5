// The history page as a user sees it, over the scripted interface table and a real history file
// in a temporary folder: where it sits, the bottom bar on it, the adapter on show's days and
// months updated every cycle, counting that goes on while the record is frozen, the batch of a
// normal exit, and the one-line reason when there is no history.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "MainFormUnit.h"
#include "PlatformDouble.h"
#include "Settings.h"
#include "TrafficHistory.h"
#include "TrafficUnit.h"

namespace {

using namespace std::chrono;
using brisvale::testing::ifTable;

QString zh(const char* text)
{
    return QString::fromUtf8(text);
}

QString bytes(std::uint64_t amount)
{
    return QString::fromStdString(FormatBytes(amount));
}

class HistoryPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporary.isValid());
        folder = temporary.path().toStdU16String();
        brisvale::testing::resetPlatform();
    }
    void TearDown() override
    {
        form.reset();
        brisvale::testing::resetPlatform();
        std::filesystem::remove_all(folder);
    }

    brisvale::history::HistoryOptions options()
    {
        brisvale::history::HistoryOptions o;
        o.file = folder / "history.sqlite3";
        o.wallClock = [this] { return wall; };
        o.bootId = [] { return std::string("page-test"); };
        return o;
    }
    void start(std::unique_ptr<brisvale::history::TrafficHistory> history)
    {
        form = std::make_unique<TMainForm>(nullptr, std::move(history));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void start() { start(std::make_unique<brisvale::history::TrafficHistory>(options())); }

    static void plug(DWORD index, char16_t name)
    {
        MIB_IFROW row = brisvale::testing::makeIfRow(index);
        row.wszName[0] = u'e';
        row.wszName[1] = name;
        ifTable().rows.push_back(row);
    }
    static MIB_IFROW& row(DWORD index)
    {
        for (MIB_IFROW& row : ifTable().rows)
            if (row.dwIndex == index)
                return row;
        throw std::logic_error("no such row");
    }
    void cycle() { form->TimerTimer(form->Timer); }
    // A run of the window over adapter "ea" that receives the bytes and ends normally.
    void runThatReceives(DWORD received)
    {
        start();
        plug(1, u'a');
        cycle();
        row(1).dwInOctets += received;
        cycle();
        form.reset();
    }
    void showPage(QWidget* page)
    {
        QTabBar* tabs = form->pc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(form->pc->indexOf(page)).center());
        ASSERT_EQ(form->pc->currentWidget(), page);
    }
    QStringList tableRow(QTableWidget* table, int r)
    {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c)
            texts << (table->item(r, c) != nullptr ? table->item(r, c)->text() : QString());
        return texts;
    }

    QTemporaryDir temporary{QDir::tempPath() + "/brisvale-history-page-XXXXXX"};
    std::filesystem::path folder;
    system_clock::time_point wall = sys_days{2026y / December / 12} + hours(12);
    std::unique_ptr<TMainForm> form;
};

TEST_F(HistoryPageTest, SitsBeforeAboutWithTheBottomBar)
{
    start();
    const int history = form->pc->indexOf(form->tsHistory);
    EXPECT_EQ(history, form->pc->indexOf(form->tsAbout) - 1);
    EXPECT_EQ(form->pc->tabText(history), zh("历史"));
    showPage(form->tsHistory);
    EXPECT_TRUE(form->pnlBottom->isVisible());
    EXPECT_EQ(form->tsHistory->size(), form->tsTraffic->size());
    showPage(form->tsAbout);
    EXPECT_FALSE(form->pnlBottom->isVisible());
}

TEST_F(HistoryPageTest, ShowsTheAdapterOnShowNewestFirstAndUpdatesEveryCycle)
{
    start();
    plug(1, u'a');
    plug(2, u'b');
    cycle();
    row(1).dwInOctets += 3000;
    row(1).dwOutOctets += 1000;
    row(2).dwInOctets += 77;
    cycle();
    wall += hours(24);
    row(1).dwInOctets += 5000;
    cycle();
    showPage(form->tsHistory);

    THistoryPage* page = form->tsHistory;
    EXPECT_EQ(page->lblHistoryMessage->text(), QString());
    EXPECT_EQ(page->lblHistoryAdapter->text(), QStringLiteral("ea"));
    EXPECT_EQ(page->ledMonthIn->text(), bytes(8000));
    EXPECT_EQ(page->ledMonthOut->text(), bytes(1000));
    EXPECT_EQ(page->ledMonthTotal->text(), bytes(9000));
    ASSERT_EQ(page->gridDays->rowCount(), 2);
    EXPECT_EQ(tableRow(page->gridDays, 0),
              (QStringList{"2026-12-13", bytes(5000), bytes(0), bytes(5000)}));
    EXPECT_EQ(tableRow(page->gridDays, 1),
              (QStringList{"2026-12-12", bytes(3000), bytes(1000), bytes(4000)}));
    ASSERT_EQ(page->gridMonths->rowCount(), 1);
    EXPECT_EQ(tableRow(page->gridMonths, 0),
              (QStringList{"2026-12", bytes(8000), bytes(1000), bytes(9000)}));

    // Today's row follows every cycle, also while the record on show is frozen.
    QTest::mouseClick(form->BTNFreeze, Qt::LeftButton);
    ASSERT_FALSE(form->CurrentTraffic->Running);
    row(1).dwInOctets += 1024;
    cycle();
    EXPECT_EQ(tableRow(page->gridDays, 0),
              (QStringList{"2026-12-13", bytes(6024), bytes(0), bytes(6024)}));
    EXPECT_EQ(page->ledMonthIn->text(), bytes(9024));

    // The other adapter's tables when its tab is selected.
    form->TrafficTabs->SetTabIndex(1);
    EXPECT_EQ(page->lblHistoryAdapter->text(), QStringLiteral("eb"));
    EXPECT_EQ(page->ledMonthIn->text(), bytes(77));
}

// Where the cycle's reading has 64-bit counters, the history counts them: past 4 GiB whole, and
// a reading below the last one as a counter that started again. Where the reading has none, the
// history counts the rows' 32-bit counters of the same reading; it never asks the platform for
// another table.
struct CounterSource {
    const char* name;
    DWORD countersAnswer;  // GetIfTableCounters' answer in every cycle
    ULONG64 in;  // what the history counts in the three cycles
    ULONG64 out;
};

class HistoryCountersTest : public HistoryPageTest,
                            public ::testing::WithParamInterface<CounterSource> {};

TEST_P(HistoryCountersTest, CountsTheReadingsCounters)
{
    using brisvale::testing::ifTable2;
    constexpr ULONG64 GiB = ULONG64{1} << 30;
    const CounterSource& source = GetParam();
    if (source.countersAnswer != NO_ERROR)
        ifTable2().countersScript.assign(3, source.countersAnswer);
    start();
    plug(1, u'a');
    MIB_IF_ROW2 wide = brisvale::testing::makeIfRow2(1, 5 * GiB, 7);
    ifTable2().rows.push_back(wide);
    cycle();
    // The 32-bit row says otherwise: where the 64-bit counters are read, it is not what counts.
    row(1).dwInOctets += 100;
    ifTable2().rows[0].InOctets += 6 * GiB;
    ifTable2().rows[0].OutOctets += 10;
    cycle();
    ifTable2().rows[0].InOctets = GiB;  // the device was made anew and counted since
    cycle();
    showPage(form->tsHistory);

    THistoryPage* page = form->tsHistory;
    EXPECT_EQ(page->lblHistoryAdapter->text(), QStringLiteral("ea"));
    EXPECT_EQ(page->ledMonthIn->text(), bytes(source.in));
    EXPECT_EQ(page->ledMonthOut->text(), bytes(source.out));
    // The counters are asked for once a cycle, the whole table never.
    EXPECT_EQ(ifTable2().countersCalls, 3u);
    EXPECT_EQ(ifTable2().tableCalls, 0u);
    EXPECT_EQ(ifTable2().tablesOut, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, HistoryCountersTest,
                         ::testing::Values(CounterSource{"SixtyFourBitFromTheReading", NO_ERROR,
                                                         7 * (ULONG64{1} << 30), 10},
                                           CounterSource{"ThirtyTwoBitWhereThePlatformHasNone",
                                                         ERROR_NOT_SUPPORTED, 100, 0},
                                           CounterSource{"ThirtyTwoBitForRowsNotAtTheirPlace",
                                                         ERROR_INVALID_DATA, 100, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryPageTest, ANormalExitWritesTheLastBatch)
{
    runThatReceives(4096);
    const brisvale::history::TrafficHistory reader([this] {
        auto o = options();
        o.readOnly = true;
        return o;
    }());
    const auto tables = reader.allTables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables.front().monthTotal, (brisvale::history::Amount{4096, 0}));
}

TEST_F(HistoryPageTest, SaysWhyThereIsNoHistoryAndTheWindowGoesOn)
{
    std::filesystem::create_directories(folder / "history.sqlite3");
    start();
    plug(1, u'a');
    cycle();
    row(1).dwInOctets += 100;
    cycle();
    showPage(form->tsHistory);
    const QString message = form->tsHistory->lblHistoryMessage->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("History is off: cannot open ")))
        << message.toStdString();
    EXPECT_EQ(form->tsHistory->gridDays->rowCount(), 0);
    EXPECT_TRUE(form->Timer->Enabled());
    EXPECT_EQ(form->CurrentTraffic->TotalIn, 100u);
}

// Another program changes the file under the window so that it cannot be read: the page shows no
// tables rather than the part it could read, and says why.
TEST_F(HistoryPageTest, AFileThatCannotBeReadShowsNoTablesAndSaysWhy)
{
    runThatReceives(4096);
    start();
    cycle();
    showPage(form->tsHistory);
    ASSERT_EQ(form->tsHistory->ledMonthIn->text(), bytes(4096));

    sqlite3* other = nullptr;
    ASSERT_EQ(
        sqlite3_open(reinterpret_cast<const char*>((folder / "history.sqlite3").u8string().c_str()),
                     &other),
        SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "ALTER TABLE days RENAME TO kept_days", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);
    cycle();
    const QString message = form->tsHistory->lblHistoryMessage->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("History cannot be read: ")))
        << message.toStdString();
    EXPECT_EQ(form->tsHistory->gridDays->rowCount(), 0);
    EXPECT_EQ(form->tsHistory->ledMonthIn->text(), QString());
}

TEST_F(HistoryPageTest, AWindowWithoutHistorySaysSo)
{
    start(nullptr);
    plug(1, u'a');
    cycle();
    showPage(form->tsHistory);
    EXPECT_EQ(form->tsHistory->lblHistoryMessage->text(), QStringLiteral("History is off"));
    EXPECT_EQ(form->tsHistory->gridDays->rowCount(), 0);
}

}  // namespace

namespace {

// The adapter's data plan above its tables, its use counting today's traffic at once; and a plan
// set or removed by another program (brisvale --plan) shows or goes without a restart.
TEST_F(HistoryPageTest, ShowsTheAdaptersDataPlanAndFollowsTheSettingsFile)
{
    const QString settingsPath = temporary.filePath(QStringLiteral("brisvale.conf"));
    form = std::make_unique<TMainForm>(
        nullptr, std::make_unique<brisvale::history::TrafficHistory>(options()),
        std::make_unique<brisvale::settings::Settings>(settingsPath));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    plug(1, u'a');
    cycle();
    row(1).dwInOctets += 3000;
    cycle();
    showPage(form->tsHistory);
    THistoryPage* page = form->tsHistory;
    EXPECT_FALSE(page->lblPlan->isVisible());
    const int tablesTop = page->gridDays->y();

    brisvale::history::DataPlan plan;
    plan.adapter = form->History->allTables().at(0).adapter;
    plan.limit = 10000;
    brisvale::settings::Settings(settingsPath).setPlans({plan});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            cycle();
            return page->lblPlan->isVisible();
        },
        5000));
    // 2026-12-12: the cycle of December, 20 days left with today.
    EXPECT_EQ(page->lblPlan->text(),
              zh("套餐 2026-12-01 至 2026-12-31, 剩余 20 天, 每天 %1").arg(bytes(7000 / 20)));
    EXPECT_EQ(page->pbPlan->value(), 300);
    EXPECT_EQ(page->pbPlan->text(), zh("已用 %1 / %2 (30.0 %)").arg(bytes(3000), bytes(10000)));
    EXPECT_GT(page->gridDays->y(), page->pbPlan->geometry().bottom());
    EXPECT_GT(page->gridDays->y(), tablesTop);

    row(1).dwInOctets += 2000;
    cycle();
    EXPECT_EQ(page->pbPlan->value(), 500);

    brisvale::settings::Settings(settingsPath).setPlans({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            cycle();
            return !page->lblPlan->isVisible();
        },
        5000));
    EXPECT_EQ(page->gridDays->y(), tablesTop);
}

}  // namespace
