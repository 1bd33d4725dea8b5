#include "ReadingCycle.h"

#include <algorithm>

#include "LocalDay.h"

namespace brisvale::cycle {

bool ReadingCycle::step(bool hardwareOnly)
{
    // A failed or torn read, or a table without rows, tells nothing about any interface.
    if (!reading_.read())
        return false;
    // A reading that cannot tell which interfaces are hardware counts nothing in that view:
    // counting the others for a cycle would give them history they are not to have.
    if (hardwareOnly && !reading_.keepHardwareOnly())
        return false;
    usable_ = true;
    if (history_ != nullptr)
        history_->feed(reading_);
    publish();
    return true;
}

void ReadingCycle::setBoard(metrics::Board* board)
{
    board_ = board;
    if (usable_)
        publish();
}

void ReadingCycle::setPlans(const std::vector<history::DataPlan>* plans)
{
    plans_ = plans;
    cyclesToPlans_ = 0;
    if (usable_)
        publish();
}

void ReadingCycle::readPlans()
{
    constexpr int CyclesBetweenReads = 30;
    if (--cyclesToPlans_ > 0)
        return;
    cyclesToPlans_ = CyclesBetweenReads;
    planFigures_.clear();
    if (plans_ == nullptr || plans_->empty() || history_ == nullptr)
        return;
    const std::optional<int> today = history::dayNumberOf(history_->today());
    if (!today)
        return;
    const std::vector<history::AdapterTables> tables = history_->allTables();
    for (const history::DataPlan& plan : *plans_) {
        const auto table = std::find_if(tables.begin(), tables.end(),
                                        [&](const auto& t) { return t.adapter == plan.adapter; });
        const std::vector<history::PeriodRow> none;
        const history::PlanUse use =
            history::planUse(plan, table != tables.end() ? table->days : none, *today);
        planFigures_.push_back({plan.adapter.name, plan.adapter.mac, use.used, plan.limit});
    }
}

void ReadingCycle::publish()
{
    if (board_ == nullptr)
        return;
    readPlans();
    metrics::Figures figures = metrics::figuresOf(reading_, history_);
    figures.plans = planFigures_;
    board_->publish(std::move(figures));
}

}  // namespace brisvale::cycle
