#include "Settings.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>

namespace brisvale::settings {

namespace {

const QString HardwareOnlyKey = QStringLiteral("view/hardwareOnly");
const QString KeepInTrayKey = QStringLiteral("tray/keepOnClose");
const QString RememberKey = QStringLiteral("window/remember");
const QString XKey = QStringLiteral("window/x");
const QString YKey = QStringLiteral("window/y");
const QString OnTopKey = QStringLiteral("window/onTop");
const QString AdapterNameKey = QStringLiteral("window/adapterName");
const QString AdapterAddressKey = QStringLiteral("window/adapterAddress");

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
    keepInTray_ = readBool(KeepInTrayKey, false);
    rememberWindow_ = readBool(RememberKey, false);
    if (rememberWindow_)
        readWindow();
}

// What the window left; read only when it is to be remembered, so that a file written while the
// choice was on says nothing once it is off.
void Settings::readWindow()
{
    const std::optional<int> x = readInt(XKey);
    const std::optional<int> y = readInt(YKey);
    if (x && y)
        windowPosition_ = QPoint(*x, *y);
    onTop_ = readBool(OnTopKey, false);
    if (file_.contains(AdapterNameKey) || file_.contains(AdapterAddressKey))
        adapter_ = Adapter{file_.value(AdapterNameKey).toString(),
                           file_.value(AdapterAddressKey).toString()};
}

void Settings::setHardwareOnly(bool on)
{
    hardwareOnly_ = on;
    write(HardwareOnlyKey, on);
}

void Settings::setKeepInTray(bool on)
{
    keepInTray_ = on;
    write(KeepInTrayKey, on);
}

void Settings::setRememberWindow(bool on)
{
    rememberWindow_ = on;
    write(RememberKey, on);
}

void Settings::setWindowPosition(const QPoint& position)
{
    if (!rememberWindow_ || windowPosition_ == position)
        return;
    windowPosition_ = position;
    write(XKey, position.x());
    write(YKey, position.y());
}

void Settings::setOnTop(bool on)
{
    if (!rememberWindow_)
        return;
    onTop_ = on;
    write(OnTopKey, on);
}

void Settings::setAdapter(const Adapter& adapter)
{
    if (!rememberWindow_ || adapter_ == adapter)
        return;
    adapter_ = adapter;
    write(AdapterNameKey, adapter.name);
    write(AdapterAddressKey, adapter.address);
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

std::optional<int> Settings::readInt(const QString& key)
{
    if (unreadable_ || !file_.contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = file_.value(key).toString().trimmed().toInt(&ok);
    if (ok)
        return value;
    complain(QStringLiteral("has a value that is not a whole number for %1").arg(key));
    return std::nullopt;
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
