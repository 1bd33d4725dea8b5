#include <QDir>
#include <QString>

#include "Settings.h"

namespace brisvale::settings {

// A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
QString defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!base.startsWith(QLatin1Char('/'))) {
        const QString home = qEnvironmentVariable("HOME");
        base = home.isEmpty() ? QDir::currentPath() : home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/brisvale/brisvale.conf");
}

}  // namespace brisvale::settings
