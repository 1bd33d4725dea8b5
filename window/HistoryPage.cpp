/*
 * Lays out the history page by hand and fills it from a TrafficHistory for the interface index
 * that ShowRecord last received. ShowRecord, SetPlans and showEvent all lead to refresh, which
 * reads only while the page is visible. refresh shows the history's message, passes the adapter's
 * tables to showPlan, then fills the month edits and the two tables. showPlan shows or hides the
 * plan line and bar and calls alignPage when that flips, since the tables start lower under a
 * plan. Each writer compares text before setting it, so unchanged widgets are left alone.
 */
#include "HistoryPage.h"

#include <algorithm>

#include <QHeaderView>
#include <QPalette>

#include "Components.h"
#include "DisplayText.h"
#include "LocalDay.h"
#include "TrafficHistory.h"
#include "TrafficUnit.h"

namespace {

using brisvale::history::PeriodRow;

constexpr int Margin = 8;
constexpr int AdapterTop = 3;
constexpr int MessageTop = 19;
constexpr int LineHeight = 16;
// The month's three edits, their labels above them.
constexpr int MonthTop = 52;
constexpr int MonthEditWidth = 110;
constexpr int MonthEditHeight = 19;
constexpr int MonthEditStep = 120;
constexpr int TablesTop = 78;
// The plan's line and bar, above the tables when shown.
constexpr int PlanHeight = 34;
constexpr int PlanBarHeight = 13;
constexpr int TablesGap = 6;
// The days' table takes this share of the height the two tables have.
constexpr double DaysShare = 0.55;
constexpr int RowHeight = 17;

// Four read-only columns: period, download, upload, total. With no selection it still takes focus
// by Tab or click, as FocusOrder lists it.
QTableWidget* periodTable(QWidget* parent, const char* name)
{
    auto* table = named(new QTableWidget(0, 4, parent), name);
    table->setFont(sansSerif11());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::StrongFocus);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->setWordWrap(false);
    return table;
}

// Writes only the cells whose text changes, so that a table that is read every second keeps its
// scroll position and does not repaint what stayed.
void fillTable(QTableWidget* table, const std::vector<PeriodRow>& rows)
{
    // Rows added by setRowCount have no items yet, which is why a missing item is made below;
    // shrinking deletes the surplus rows' items.
    if (table->rowCount() != static_cast<int>(rows.size()))
        table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const PeriodRow& row = rows[static_cast<std::size_t>(r)];
        const QString texts[] = {
            QString::fromStdString(row.period), SystemText(FormatBytes(row.bytes.rx)),
            SystemText(FormatBytes(row.bytes.tx)), SystemText(FormatBytes(row.bytes.total()))};
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* item = table->item(r, c);
            // Alignment and colour are set once, when the cell's item is made; later calls only
            // touch its text.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter);
                if (c == 1)
                    item->setForeground(Red);
                else if (c == 2)
                    item->setForeground(Blue);
                table->setItem(r, c, item);
            }
            if (item->text() != texts[c])
                item->setText(texts[c]);
        }
    }
}

}  // namespace

// The widgets start with empty geometry; alignPage at the end places them. The plan's line and bar
// start hidden, so the tables begin at TablesTop.
THistoryPage::THistoryPage(QWidget* parent, const brisvale::history::TrafficHistory* history)
    : TPage(parent, "tsHistory"), history(history)
{
    lblHistoryAdapter = plainLabel(this, "lblHistoryAdapter", QRect(), QString());
    lblHistoryMessage = plainLabel(this, "lblHistoryMessage", QRect(), QString());
    QPalette message = lblHistoryMessage->palette();
    message.setColor(QPalette::WindowText, Red);
    lblHistoryMessage->setPalette(message);

    ledMonthIn = valueEdit(this, "ledMonthIn", QRect(), "This month: download");
    ledMonthOut = valueEdit(this, "ledMonthOut", QRect(), "upload");
    ledMonthTotal = valueEdit(this, "ledMonthTotal", QRect(), "total");
    for (TLabeledEdit* edit : {ledMonthIn, ledMonthOut, ledMonthTotal})
        edit->setFont(sansSerif11());
    setTextColor(ledMonthIn, Red);
    setTextColor(ledMonthOut, Blue);

    lblPlan = plainLabel(this, "lblPlan", QRect(), QString());
    lblPlan->setFont(sansSerif11());
    pbPlan = named(new QProgressBar(this), "pbPlan");
    pbPlan->setFont(sansSerif11());
    // Tenths of a percent: showPlan sets percent × 10, so 37.25 % gives 372.
    pbPlan->setRange(0, 1000);
    pbPlan->setTextVisible(true);
    lblPlan->hide();
    pbPlan->hide();

    gridDays = periodTable(this, "gridDays");
    gridMonths = periodTable(this, "gridMonths");
    SetColumnCaptions(QStringLiteral("Date"), QStringLiteral("Month"), QStringLiteral("Download"),
                      QStringLiteral("Upload"), QStringLiteral("Total"));
    alignPage();
}

void THistoryPage::SetColumnCaptions(const QString& date, const QString& month, const QString& in,
                                     const QString& out, const QString& total)
{
    gridDays->setHorizontalHeaderLabels({date, in, out, total});
    gridMonths->setHorizontalHeaderLabels({month, in, out, total});
}

// While hidden, nothing is read; the next showEvent reads with the new plans.
void THistoryPage::SetPlans(const std::vector<brisvale::history::DataPlan>* plans)
{
    this->plans = plans;
    if (isVisible())
        refresh();
}

void THistoryPage::showPlan(const brisvale::history::AdapterTables* tables)
{
    using namespace brisvale::history;
    const DataPlan* plan = nullptr;
    // There is no break, so the last plan for the adapter wins. No tables, or no plans, leaves the
    // plan hidden.
    if (tables != nullptr && plans != nullptr)
        for (const DataPlan& candidate : *plans)
            if (candidate.adapter == tables->adapter)
                plan = &candidate;
    // The plan shows only when a plan matched and the history's today has a day number.
    const std::optional<int> today = plan != nullptr ? dayNumberOf(history->today()) : std::nullopt;
    const bool shown = today.has_value();
    if (shown) {
        const PlanUse use = planUse(*plan, tables->days, *today);
        // %n takes the plural form from daysLeft.
        const QString line = tr("套餐 %1 至 %2, 剩余 %n 天, 每天 %3", nullptr, use.daysLeft)
                                 .arg(QString::fromStdString(dayText(use.cycle.first)),
                                      QString::fromStdString(dayText(use.cycle.last)),
                                      SystemText(FormatBytes(use.allowancePerDay)));
        if (lblPlan->text() != line)
            lblPlan->setText(line);
        // Use beyond the limit fills the bar, while the text still gives the real percent.
        pbPlan->setValue(static_cast<int>(std::min(use.percent, 100.0) * 10));
        pbPlan->setFormat(tr("已用 %1 / %2 (%3 %)")
                              .arg(SystemText(FormatBytes(use.used)),
                                   SystemText(FormatBytes(plan->limit)),
                                   QString::number(use.percent, 'f', 1)));
    }
    // isVisibleTo ignores whether the page itself is shown, so the explicit state is compared even
    // while hidden; the page is laid out again only when the plan appears or goes.
    if (lblPlan->isVisibleTo(this) != shown) {
        lblPlan->setVisible(shown);
        pbPlan->setVisible(shown);
        alignPage();
    }
}

void THistoryPage::ShowRecord(const TTraffic* record)
{
    // A null record clears shownIndex, and refresh then shows empty fields.
    shownIndex = record != nullptr ? std::optional<DWORD>(record->InterfaceIndex) : std::nullopt;
    // Reading the file costs a query: only for a page that someone can see.
    if (isVisible())
        refresh();
}

void THistoryPage::refresh()
{
    // Read first: a file that cannot be read completely shows no tables, and the message why.
    std::optional<brisvale::history::AdapterTables> tables;
    if (history != nullptr && shownIndex)
        tables = history->tablesFor(*shownIndex);
    // The message shows whether or not tables came back; a null history gets a fixed text.
    const QString why = history != nullptr ? QString::fromStdString(history->message())
                                           : QStringLiteral("History is off");
    if (lblHistoryMessage->text() != why)
        lblHistoryMessage->setText(why);

    // Called before the early return, so losing the tables also hides the plan.
    showPlan(tables ? &*tables : nullptr);
    if (!tables) {
        lblHistoryAdapter->clear();
        for (TLabeledEdit* edit : {ledMonthIn, ledMonthOut, ledMonthTotal})
            edit->clear();
        gridDays->setRowCount(0);
        gridMonths->setRowCount(0);
        return;
    }
    // Name, then the hardware address and description, each after four spaces when not empty:
    // "eth0", "" and "Wired" give "eth0    Wired".
    std::string adapter = tables->adapter.name;
    for (const std::string& part : {tables->adapter.mac, tables->description})
        if (!part.empty())
            adapter += "    " + part;
    const QString adapterText = SystemText(adapter);
    if (lblHistoryAdapter->text() != adapterText)
        lblHistoryAdapter->setText(adapterText);
    writeValue(ledMonthIn, SystemText(FormatBytes(tables->monthTotal.rx)));
    writeValue(ledMonthOut, SystemText(FormatBytes(tables->monthTotal.tx)));
    writeValue(ledMonthTotal, SystemText(FormatBytes(tables->monthTotal.total())));
    fillTable(gridDays, tables->days);
    fillTable(gridMonths, tables->months);
}

// The main form chains these after the page control, in this order.
std::vector<QWidget*> THistoryPage::FocusOrder() const
{
    return {ledMonthIn, ledMonthOut, ledMonthTotal, gridDays, gridMonths};
}

void THistoryPage::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Catches up on every ShowRecord and SetPlans skipped while the page was hidden.
    refresh();
}

void THistoryPage::resizeEvent(QResizeEvent* event)
{
    TPage::resizeEvent(event);
    alignPage();
}

void THistoryPage::alignPage()
{
    const int width = this->width() - 2 * Margin;
    lblHistoryAdapter->setGeometry(Margin, AdapterTop, width, LineHeight);
    lblHistoryMessage->setGeometry(Margin, MessageTop, width, LineHeight);
    ledMonthIn->setGeometry(Margin, MonthTop, MonthEditWidth, MonthEditHeight);
    ledMonthOut->setGeometry(Margin + MonthEditStep, MonthTop, MonthEditWidth, MonthEditHeight);
    ledMonthTotal->setGeometry(Margin + 2 * MonthEditStep, MonthTop, MonthEditWidth,
                               MonthEditHeight);
    const bool planShown = lblPlan->isVisibleTo(this);
    // Placed even while hidden, so they sit right once showPlan shows them.
    lblPlan->setGeometry(Margin, TablesTop, width, LineHeight);
    pbPlan->setGeometry(Margin, TablesTop + LineHeight + 2, width, PlanBarHeight);
    // Under a plan the tables start at 78 + 34 = 112; the bar spans 96 to 109.
    const int tablesTop = TablesTop + (planShown ? PlanHeight : 0);
    // Never negative on a page shorter than the fixed parts.
    const int tablesHeight = std::max(0, height() - tablesTop - Margin - TablesGap);
    // Height 300 without a plan: 300 − 78 − 8 − 6 = 208 for both tables, days int(208 × 0.55) =
    // 114, months 94 starting at 78 + 114 + 6 = 198, ending 8 px above the bottom.
    const int daysHeight = static_cast<int>(tablesHeight * DaysShare);
    gridDays->setGeometry(Margin, tablesTop, width, daysHeight);
    gridMonths->setGeometry(Margin, tablesTop + daysHeight + TablesGap, width,
                            tablesHeight - daysHeight);
}
