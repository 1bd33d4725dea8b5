// Notifications through the desktop's notification service on the session bus.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

#include "PlanWarnings.h"

namespace brisvale::window {

bool showDesktopNotice(const QString& title, const QString& text)
{
    QDBusInterface service(QStringLiteral("org.freedesktop.Notifications"),
                           QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"),
                           QDBusConnection::sessionBus());
    if (!service.isValid())
        return false;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    const QDBusReply<uint> reply = service.call(
        QStringLiteral("Notify"), QStringLiteral("Brisvale"), 0u,
        QStringLiteral("example.brisvale.Brisvale"), title, text, QStringList(),
        QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("example.brisvale.Brisvale")},
                    {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)}},
        -1);
    return reply.isValid();
}

}  // namespace brisvale::window
