#include <QDir>
#include <QString>

#include "Settings.h"

namespace brisvale::settings {

// %APPDATA%: this user's settings, roamed with the profile.
QString defaultPath()
{
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::currentPath();
    return QDir::toNativeSeparators(base + QStringLiteral("/Brisvale/brisvale.ini"));
}

}  // namespace brisvale::settings
