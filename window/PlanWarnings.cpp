/*
 * Checks each stored data plan against its adapter's daily table and posts a notice for each
 * warning due. It writes the plans back only when checking changed one. The notice defaults to a
 * desktop notification.
 */
#include "PlanWarnings.h"

#include <algorithm>

#include <QCoreApplication>

#include "DisplayText.h"
#include "LocalDay.h"
#include "TrafficUnit.h"

namespace brisvale::window {

using history::AdapterTables;
using history::DataPlan;

PlanWarnings::PlanWarnings(settings::Settings& store, Notice notice)
    : store_(store), notice_(std::move(notice))
{
}

PlanWarnings::Notice PlanWarnings::defaultNotice()
{
    return [](const QString& title, const QString& text) { showDesktopNotice(title, text); };
}

void PlanWarnings::check(const std::vector<AdapterTables>& tables, int today)
{
    // With no plans, the reload and the table search are skipped altogether.
    if (store_.plans().empty())
        return;
    // What another program wrote meanwhile (a new plan, a new limit) counts, and stays.
    store_.reload();
    std::vector<DataPlan> plans = store_.plans();
    bool changed = false;
    for (DataPlan& plan : plans) {
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const AdapterTables& t) {
            return t.adapter == plan.adapter;
        });
        // A plan whose adapter has no table this time is left as it stands.
        if (table == tables.end())
            continue;
        const history::PlanUse use = history::planUse(plan, table->days, today);
        // warningDue may change the plan; comparing it with this copy tells whether the settings
        // need writing.
        const DataPlan before = plan;
        const std::optional<int> due = history::warningDue(plan, use);
        changed = changed || plan != before;
        if (!due)
            continue;
        const QString adapter = SystemText(plan.adapter.name);
        // In the second text, %n takes the days left and chooses the plural form.
        const QString title = QCoreApplication::translate("PlanWarnings", "%1: 已用流量套餐的 %2 %")
                                  .arg(adapter)
                                  .arg(*due);
        const QString text =
            QCoreApplication::translate("PlanWarnings", "已用 %1 / %2, 剩余 %n 天", nullptr,
                                        use.daysLeft)
                .arg(SystemText(FormatBytes(use.used)), SystemText(FormatBytes(plan.limit)));
        notice_(title, text);
    }
    if (changed)
        store_.setPlans(plans);
}

}  // namespace brisvale::window
