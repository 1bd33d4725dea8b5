#pragma once
// The history page: for the adapter on show, what it received and sent this month, on each of
// the last 31 days and in each of the last 12 months, from the traffic history's file and what
// the history holds in memory; the adapter's data plan, when it has one; and the one-line reason
// when there is no history.

#include <optional>
#include <vector>

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

#include "DataPlan.h"
#include "IPHLPAPI.h"
#include "LabeledEdit.h"
#include "Page.h"

namespace brisvale::history {
class TrafficHistory;
struct AdapterTables;
}  // namespace brisvale::history

class THistoryPage : public TPage {
    Q_OBJECT
public:
    // The history may be none (the page then says so); it must outlive the page.
    THistoryPage(QWidget* parent, const brisvale::history::TrafficHistory* history);

    // The adapter on show: its name, hardware address and description.
    QLabel* lblHistoryAdapter;
    QLabel* lblHistoryMessage;
    TLabeledEdit* ledMonthIn;
    TLabeledEdit* ledMonthOut;
    TLabeledEdit* ledMonthTotal;
    // The data plan's cycle, days left and allowance, and its use as a bar; shown only for an
    // adapter with a plan.
    QLabel* lblPlan;
    QProgressBar* pbPlan;
    QTableWidget* gridDays;
    QTableWidget* gridMonths;

    // Reads the history again while the page shows; it is read again whenever it comes to show.
    void ShowRecord(const TTraffic* record) override;
    std::vector<QWidget*> FocusOrder() const override;

    // The captions of the tables' columns: date, month, download, upload, total.
    void SetColumnCaptions(const QString& date, const QString& month, const QString& in,
                           const QString& out, const QString& total);
    // The data plans, which must outlive the page; none: no plan shows.
    void SetPlans(const std::vector<brisvale::history::DataPlan>* plans);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showPlan(const brisvale::history::AdapterTables* tables);
    void alignPage();

    const brisvale::history::TrafficHistory* history;
    std::optional<DWORD> shownIndex;
    const std::vector<brisvale::history::DataPlan>* plans = nullptr;
};
