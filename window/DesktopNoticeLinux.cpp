// Notifications through the desktop's notification service on the session bus. The call is sent
// without waiting for the answer: a slow or absent service never holds up the window.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "PlanWarnings.h"

namespace brisvale::window {

bool showDesktopNotice(const QString& title, const QString& text, const QString& busAddress)
{
    const QDBusConnection bus =
        busAddress.isEmpty()
            ? QDBusConnection::sessionBus()
            : QDBusConnection::connectToBus(busAddress, QStringLiteral("brisvale-notices"));
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    notify << QStringLiteral("Brisvale") << 0u << QStringLiteral("example.brisvale.Brisvale")
           << title << text << QStringList()
           << QVariantMap{{QStringLiteral("desktop-entry"),
                           QStringLiteral("example.brisvale.Brisvale")},
                          {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}}
           << -1;
    return bus.send(notify);
}

}  // namespace brisvale::window
