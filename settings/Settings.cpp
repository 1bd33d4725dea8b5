#include "Settings.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>

namespace brisvale::settings {

namespace {

const QString HardwareOnlyKey = QStringLiteral("view/hardwareOnly");
const QString MetricsListenKey = QStringLiteral("metrics/listen");

}  // namespace

Settings::Settings(const QString& path) : path_(path), file_(path, QSettings::IniFormat)
{
    // A file that is there but cannot be opened reads as empty to QSettings, which would then
    // write the defaults over it: say so now rather than at the first change.
    const QFileInfo info(path_);
    if (file_.status() != QSettings::NoError || (info.exists() && !info.isReadable()) ||
        info.isDir()) {
        unreadable_ = true;
        complain(QStringLiteral("cannot be read"));
    }
    hardwareOnly_ = readBool(HardwareOnlyKey, false);
    if (!unreadable_)
        metricsListen_ = file_.value(MetricsListenKey).toString().trimmed();
}

void Settings::setHardwareOnly(bool on)
{
    hardwareOnly_ = on;
    write(HardwareOnlyKey, on);
}

// Only the words the store writes count; anything else keeps the default.
bool Settings::readBool(const QString& key, bool fallback)
{
    if (unreadable_ || !file_.contains(key))
        return fallback;
    const QString text = file_.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    complain(QStringLiteral("has a value that is neither true nor false for %1").arg(key));
    return fallback;
}

void Settings::write(const QString& key, const QVariant& value)
{
    if (unreadable_)
        return;
    // QSettings makes the file's folder itself, but says nothing when it cannot.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("cannot be written"));
        return;
    }
    file_.setValue(key, value);
    file_.sync();
    if (file_.status() != QSettings::NoError)
        complain(QStringLiteral("cannot be written"));
}

void Settings::complain(const QString& what)
{
    if (complained_)
        return;
    complained_ = true;
    const QString line =
        QStringLiteral("brisvale: the settings file %1 %2; the defaults stay in force\n")
            .arg(QDir::toNativeSeparators(path_), what);
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

}  // namespace brisvale::settings
