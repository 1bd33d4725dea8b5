// Notifications as the tray's balloon, from an icon of their own while the program has none.
#include <QApplication>
#include <QSystemTrayIcon>

#include "PlanWarnings.h"

namespace brisvale::window {

bool showDesktopNotice(const QString& title, const QString& text, const QString&)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    static QSystemTrayIcon* icon = [] {
        auto* made = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        made->setToolTip(QStringLiteral("Brisvale"));
        return made;
    }();
    icon->show();
    icon->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

}  // namespace brisvale::window
