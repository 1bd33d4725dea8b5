/*
 * Reads and writes the program's settings through one QSettings INI file. The constructor reads
 * once; read() first decides whether the file is unreadable, and every reader after it checks that
 * flag, so the check must come first. readBool and readInt fall back to the default on a missing
 * or malformed value, and the plans array is checked entry by entry. Each setter sets its value in
 * memory before write(), which touches the file only while it is readable. Both write() and
 * setPlans() then go through sync(). complain() reports at most one problem per store.
 */
#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <QDir>
#include <QFileInfo>

#include "LocalDay.h"

namespace brisvale::settings {

namespace {

const QString HardwareOnlyKey = QStringLiteral("view/hardwareOnly");
const QString LanguageKey = QStringLiteral("ui/language");
const QString PlansGroup = QStringLiteral("plans");
const QString KeepInTrayKey = QStringLiteral("tray/keepOnClose");
const QString RememberKey = QStringLiteral("window/remember");
const QString XKey = QStringLiteral("window/x");
const QString YKey = QStringLiteral("window/y");
const QString OnTopKey = QStringLiteral("window/onTop");
const QString AdapterNameKey = QStringLiteral("window/adapterName");
const QString AdapterAddressKey = QStringLiteral("window/adapterAddress");
const QString MetricsListenKey = QStringLiteral("metrics/listen");

}  // namespace

Settings::Settings(const QString& path) : path_(path), file_(path, QSettings::IniFormat)
{
    read();
}

bool Settings::reload()
{
    // QSettings::sync also reads the file back in, so values another program wrote since the last
    // read come through before read() runs.
    file_.sync();
    // Cleared so that a file that has become readable again can be written. complained_ is not
    // cleared, so a second problem after a reload is not reported.
    unreadable_ = false;
    read();
    return !unreadable_;
}

void Settings::read()
{
    // A file that is there but cannot be opened reads as empty to QSettings, which would then
    // write the defaults over it: say so now rather than at the first change.
    const QFileInfo info(path_);
    // A path that names a folder, or a file without read permission, would otherwise read as an
    // empty file.
    if (file_.status() != QSettings::NoError || (info.exists() && !info.isReadable()) ||
        info.isDir()) {
        unreadable_ = true;
        complain(QStringLiteral("cannot be read"));
    }
    hardwareOnly_ = readBool(HardwareOnlyKey, false);
    // A language that is missing or not one of the two leaves language_ as it was, so the window
    // keeps its own default.
    if (!unreadable_ && file_.contains(LanguageKey)) {
        const QString name = file_.value(LanguageKey).toString().trimmed().toLower();
        if (name == QLatin1String("zh") || name == QLatin1String("en"))
            language_ = name;
        else
            complain(QStringLiteral("has a language that is neither zh nor en"));
    }
    keepInTray_ = readBool(KeepInTrayKey, false);
    rememberWindow_ = readBool(RememberKey, false);
    // Turning the choice on later reads nothing from the file: the window values stay as they were
    // in memory until a setter writes them.
    if (rememberWindow_)
        readWindow();
    if (!unreadable_)
        metricsListen_ = file_.value(MetricsListenKey).toString().trimmed();
    readPlans();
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

void Settings::readPlans()
{
    // Cleared first, so an unreadable file gives no plans at all rather than those from an earlier
    // read.
    plans_.clear();
    if (unreadable_)
        return;
    const int count = file_.beginReadArray(PlansGroup);
    for (int i = 0; i < count; ++i) {
        file_.setArrayIndex(i);
        history::DataPlan plan;
        plan.adapter.name = file_.value(QStringLiteral("adapter")).toString().toStdString();
        plan.adapter.mac = file_.value(QStringLiteral("mac")).toString().toStdString();
        bool limitRead = false;
        // The limit is kept as text and parsed as an unsigned 64-bit number, matching setPlans, so
        // a value such as 50000000000 survives. Text that does not parse, or 0, fails the check
        // below.
        plan.limit =
            file_.value(QStringLiteral("limit")).toString().trimmed().toULongLong(&limitRead);
        bool startRead = false;
        // A missing startDay counts as 1, the first of the month.
        plan.startDay =
            file_.value(QStringLiteral("startDay"), 1).toString().trimmed().toInt(&startRead);
        const QString receivedOnly =
            file_.value(QStringLiteral("receivedOnly"), QStringLiteral("false"))
                .toString()
                .trimmed()
                .toLower();
        // One bad entry is left out and the others are still read. Because complain() speaks only
        // once, the message names only the first bad entry, counted from 1.
        if (plan.adapter.name.empty() || !limitRead || plan.limit == 0 || !startRead ||
            plan.startDay < 1 || plan.startDay > 31 ||
            (receivedOnly != QLatin1String("true") && receivedOnly != QLatin1String("false"))) {
            complain(QStringLiteral("has a plan that cannot be read (plans %1)").arg(i + 1));
            continue;
        }
        plan.receivedOnly = receivedOnly == QLatin1String("true");
        const QString cycle = file_.value(QStringLiteral("warnedCycle")).toString().trimmed();
        const std::optional<int> cycleDay = history::dayNumberOf(cycle.toStdString());
        // The warnings count only for the cycle they were given in: with no readable cycle day,
        // the warned list stays empty.
        if (cycleDay) {
            plan.warnedCycle = cycleDay;
            const QVariant warned = file_.value(QStringLiteral("warned"));
            // The INI value may come back as a string list or as one comma-separated text. Both
            // give the same numbers.
            const QStringList thresholds = warned.typeId() == QMetaType::QStringList
                                               ? warned.toStringList()
                                               : warned.toString().split(u',');
            for (const QString& threshold : thresholds) {
                bool read = false;
                const int percent = threshold.trimmed().toInt(&read);
                // Only percentages listed in WarningThresholds are kept. Any other number is
                // dropped without a complaint.
                if (read && std::find(std::begin(history::WarningThresholds),
                                      std::end(history::WarningThresholds),
                                      percent) != std::end(history::WarningThresholds))
                    plan.warned.push_back(percent);
            }
        }
        plans_.push_back(std::move(plan));
    }
    file_.endArray();
}

void Settings::setPlans(const std::vector<history::DataPlan>& plans)
{
    // The plans hold for this run even when the file cannot be written.
    plans_ = plans;
    if (unreadable_)
        return;
    // The whole group goes first. Otherwise an entry written now without warnedCycle would keep
    // the warnedCycle and warned of the plan that had its index before.
    file_.remove(PlansGroup);
    file_.beginWriteArray(PlansGroup, static_cast<int>(plans.size()));
    for (int i = 0; i < static_cast<int>(plans.size()); ++i) {
        const history::DataPlan& plan = plans[static_cast<std::size_t>(i)];
        file_.setArrayIndex(i);
        file_.setValue(QStringLiteral("adapter"), QString::fromStdString(plan.adapter.name));
        file_.setValue(QStringLiteral("mac"), QString::fromStdString(plan.adapter.mac));
        // Written as text so that the full 64-bit range reads back through toULongLong.
        file_.setValue(QStringLiteral("limit"), QString::number(plan.limit));
        file_.setValue(QStringLiteral("startDay"), plan.startDay);
        file_.setValue(QStringLiteral("receivedOnly"), plan.receivedOnly);
        if (plan.warnedCycle) {
            file_.setValue(QStringLiteral("warnedCycle"),
                           QString::fromStdString(history::dayText(*plan.warnedCycle)));
            QStringList warned;
            for (const int percent : plan.warned)
                warned << QString::number(percent);
            file_.setValue(QStringLiteral("warned"), warned.join(u','));
        }
    }
    file_.endArray();
    // One sync after the whole array, rather than one per value.
    sync();
}

void Settings::setLanguage(const QString& name)
{
    language_ = name;
    write(LanguageKey, name);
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
    // An unchanged position writes nothing, so repeated calls with the same place cost no file
    // write.
    if (!rememberWindow_ || windowPosition_ == position)
        return;
    windowPosition_ = position;
    write(XKey, position.x());
    write(YKey, position.y());
}

void Settings::setOnTop(bool on)
{
    // While the choice is off, onTop() answers false whatever onTop_ holds.
    if (!rememberWindow_)
        return;
    onTop_ = on;
    write(OnTopKey, on);
}

void Settings::setAdapter(const Adapter& adapter)
{
    // The adapter is compared as a whole: name and address together.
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
    // Trimmed and lower-cased, so that " True " is read as true.
    const QString text = file_.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    complain(QStringLiteral("has a value that is neither true nor false for %1").arg(key));
    return fallback;
}

// The answer is empty when the key is missing, the file is unreadable or the text is not a whole
// number. readWindow keeps a position only when both coordinates are given.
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
    file_.setValue(key, value);
    sync();
}

void Settings::sync()
{
    // QSettings makes the file's folder itself, but says nothing when it cannot.
    const QString folder = QFileInfo(path_).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        complain(QStringLiteral("cannot be written"));
        return;
    }
    file_.sync();
    // The status after the sync tells whether the write reached the file.
    if (file_.status() != QSettings::NoError)
        complain(QStringLiteral("cannot be written"));
}

void Settings::complain(const QString& what)
{
    if (complained_)
        return;
    // Set before the message is written, so each store prints at most one line in its lifetime.
    complained_ = true;
    const QString line =
        QStringLiteral("brisvale: the settings file %1 %2; the defaults stay in force\n")
            .arg(QDir::toNativeSeparators(path_), what);
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

}  // namespace brisvale::settings
