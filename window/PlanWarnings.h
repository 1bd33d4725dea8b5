#pragma once
// The data plans' warnings: at 80 %, 90 % and 100 % of a cycle's limit a desktop notification
// names the adapter, its use and the days left, once per threshold and cycle. The warnings given
// are kept in the settings, so that a restart within the cycle does not repeat them; a new cycle
// and a raised limit arm them again (DataPlan.h).

#include <functional>
#include <vector>

#include <QString>

#include "Settings.h"
#include "TrafficHistory.h"

namespace brisvale::window {

// Shows a notification on the desktop: the notification service on Linux
// (org.freedesktop.Notifications on the session bus, or on the bus at the address), the tray's
// balloon on Windows. False when there is none to show it.
bool showDesktopNotice(const QString& title, const QString& text, const QString& busAddress = {});

class PlanWarnings {
public:
    using Notice = std::function<void(const QString& title, const QString& text)>;
    // The store must outlive the warnings.
    PlanWarnings(settings::Settings& store, Notice notice = defaultNotice());

    // Gives the warnings due for the plans' use in the tables (with what is not written yet) on
    // the day, and keeps them in the settings.
    void check(const std::vector<history::AdapterTables>& tables, int today);

    static Notice defaultNotice();

private:
    settings::Settings& store_;
    Notice notice_;
};

}  // namespace brisvale::window
