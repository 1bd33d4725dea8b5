#pragma once
// The poll cycle's part that does not depend on a window: one reading of the interface table a
// cycle, handed to the traffic history and, when there is one, to the metrics board. The window
// and `--serve` run the same cycle: whatever shows the figures, the history counts them alike.

#include <vector>

#include "DataPlan.h"
#include "Figures.h"
#include "TableReading.h"
#include "TrafficHistory.h"

namespace brisvale::cycle {

class ReadingCycle {
public:
    // The history, when given, must outlive the cycle; so must the board.
    explicit ReadingCycle(history::TrafficHistory* history = nullptr) : history_(history) {}

    // Takes this cycle's reading. With hardwareOnly, only the rows of interfaces with hardware
    // behind them are kept. True when the reading is this cycle's to use: it was taken and, for
    // hardwareOnly, could tell which interfaces are hardware. Only then is it counted in the
    // history (whatever the caller does with its records) and published on the board. A failed
    // reading tells nothing about any interface: the board keeps the last figures.
    bool step(bool hardwareOnly = false);

    // The last reading; its rows mean something only within the cycle that took them.
    const adapters::TableReading& reading() const { return reading_; }

    // Publishes every usable reading's figures from now on (none: stop); publishes at once the
    // last usable one's, if any.
    void setBoard(metrics::Board* board);

    // The data plans whose cycles the board shows, which must outlive the cycle (none: no plan).
    // Their use is read from the history's days every half minute of cycles, and at once after
    // this call.
    void setPlans(const std::vector<history::DataPlan>* plans);

private:
    void publish();
    void readPlans();

    history::TrafficHistory* history_;
    metrics::Board* board_ = nullptr;
    // Kept so that a steady cycle reuses its storage instead of obtaining and zeroing megabytes
    // anew at thousands of interfaces.
    adapters::TableReading reading_;
    bool usable_ = false;
    const std::vector<history::DataPlan>* plans_ = nullptr;
    std::vector<metrics::PlanFigures> planFigures_;
    int cyclesToPlans_ = 0;
};

}  // namespace brisvale::cycle
