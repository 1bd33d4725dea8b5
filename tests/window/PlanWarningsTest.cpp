// The data plans' warnings reaching a notification service on a D-Bus bus of the test's own: one
// notification per threshold and cycle, naming the adapter, its use and the days left; none again
// after a restart within the cycle; kept in the settings.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include "Language.h"
#include "LocalDay.h"
#include "PlanWarnings.h"
#include "PrivateBus.h"
#include "Settings.h"
#include "TrafficUnit.h"

namespace brisvale::testing {
namespace {

// Keeps every Notify call, as a desktop's notification service gets it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The app name, summary and body are all the checks need; the other Notify arguments are taken
    // and dropped.
    struct Call {
        QString app;
        QString summary;
        QString body;
    };
    std::vector<Call> calls;

public slots:
    // The parameters follow the notification spec's Notify order: app name, id to replace, icon,
    // summary, body, actions, hints and timeout. The id returned is the call count, so the first
    // notice gets 1 and no id is 0.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int)
    {
        calls.push_back({app, summary, body});
        return static_cast<uint>(calls.size());
    }
};

// Each test gets its own dbus-daemon, temporary folder and settings file, so warnings kept by one
// test can't reach another.
class PlanWarningsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!privateBusAvailable())
            GTEST_SKIP() << "no dbus-daemon";
        // startPrivateBus runs the daemon in the daemon process and returns its address; an empty
        // address ends the test here.
        address = startPrivateBus(daemon);
        ASSERT_FALSE(address.isEmpty());
        history::DataPlan plan;
        plan.adapter = {"eth0", "02-0A-BC-3D-EF-01"};
        plan.limit = 1000;
        // With the cycle starting on the 14th and a limit of 1000 bytes, 810 bytes on the 13th is
        // 81 % on the cycle's last day, and the 14th opens a new cycle of 31 days.
        plan.startDay = 14;
        // Written before any check, so each check reads the plan from this file, and the warnings
        // it gives are kept back in it.
        settings::Settings(path()).setPlans({plan});
    }

    void TearDown() override
    {
        // Qt hands back the existing connection for a name already in use, so both names are
        // dropped before the next test starts a daemon at another address.
        QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
        QDBusConnection::disconnectFromBus(QStringLiteral("brisvale-notices"));
        // The notification server goes first, then its display, then the bus both depend on; a
        // process that isn't running is left alone.
        for (QProcess* process : {&server, &display, &daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // The stand-in service, which keeps every call.
    void serveStandIn()
    {
        // The connection is named "notices", one of the names TearDown disconnects.
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("notices"));
        ASSERT_TRUE(bus.isConnected());
        // ExportAllSlots makes Notify callable over the bus; the class info gives it the interface
        // name that senders use.
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
        // A sender can find the service only once it owns the well-known name.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    QString path() const { return folder.filePath(QStringLiteral("brisvale.conf")); }

    // The window's check, with the adapter's use today, in a program started anew each time.
    void check(std::uint64_t used, const char* today)
    {
        // Every call gets a fresh Settings and PlanWarnings, so only what the settings file holds
        // can stop a repeat, as after a restart.
        settings::Settings store(path());
        // Each notice goes out over the test's private bus; a failed send fails the test from
        // inside the callback.
        window::PlanWarnings warnings(store, [this](const QString& title, const QString& text) {
            ASSERT_TRUE(window::showDesktopNotice(title, text, address));
        });
        history::AdapterTables tables;
        tables.adapter = {"eth0", "02-0A-BC-3D-EF-01"};
        // One day's row, with today's use as its first figure and 0 as its second.
        tables.days = {{today, {used, 0}}};
        // dayNumberOf is dereferenced unchecked, so today must be a date it accepts.
        warnings.check({tables}, *history::dayNumberOf(today));
    }

    // QTemporaryDir fills in the X's and removes the folder, settings file included, when the
    // fixture is destroyed.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-warnings-XXXXXX")};
    QProcess daemon;
    QProcess display;
    QProcess server;
    QString address;
    // It lives as long as the fixture, past the point where TearDown has disconnected the bus that
    // exports it.
    FakeNotifications service;
};

TEST_F(PlanWarningsTest, OneNotificationPerThresholdAndCycleThatARestartDoesNotRepeat)
{
    serveStandIn();
    struct Step {
        std::uint64_t used;
        const char* today;
        std::size_t calls;  // in all, after the step
    };
    // The calls figure is the running total, so a step that sends nothing expects the same number
    // as the step before it.
    const Step steps[] = {
        {790, "2026-12-13", 0},  {810, "2026-12-13", 1},  // 80 %
        {820, "2026-12-13", 1},  // a restart in the cycle: no repeat
        {1100, "2026-12-13", 2},  // 90 % and 100 % at once: one notification
        {850, "2026-12-14", 3},  // a new cycle: 80 % again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.used);
        check(step.used, step.today);
        // Waits up to five seconds for the expected count, then 50 ms more, so a late extra notice
        // fails the check below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == step.calls; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(service.calls.size(), step.calls);
    }
    ASSERT_EQ(service.calls.size(), 3u);
    EXPECT_EQ(service.calls[0].app, QStringLiteral("Brisvale"));
    EXPECT_EQ(service.calls[0].summary, QString::fromUtf8("eth0: 已用流量套餐的 80 %"));
    const QString limit = QString::fromStdString(FormatBytes(1000));
    // The limit is formatted with FormatBytes, as the body shows it; the day count is 1 on the
    // 13th, the cycle's last day.
    EXPECT_EQ(service.calls[0].body, QString::fromUtf8("已用 810.00 B / %1, 剩余 1 天").arg(limit));
    // The jump to 110 % sends one notice, naming the highest threshold crossed, 100.
    EXPECT_EQ(service.calls[1].summary, QString::fromUtf8("eth0: 已用流量套餐的 100 %"));
    EXPECT_EQ(service.calls[2].body,
              QString::fromUtf8("已用 850.00 B / %1, 剩余 31 天").arg(limit));

    // The warnings given, in the settings.
    const history::DataPlan kept = settings::Settings(path()).plans().at(0);
    // warnedCycle holds the day number of the new cycle's first day, and warned holds only 80: the
    // thresholds warned of in the old cycle are gone.
    EXPECT_EQ(kept.warnedCycle, history::dayNumberOf("2026-12-14"));
    EXPECT_EQ(kept.warned, std::vector<int>{80});

    // And in English.
    ASSERT_TRUE(cli::useLanguage(cli::Language::English));
    // 950 is 95 %, past 90, which the new cycle hasn't warned of yet.
    check(950, "2026-12-14");
    cli::useLanguage(cli::Language::Chinese);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 4; }, 5000));
    EXPECT_EQ(service.calls[3].summary, QStringLiteral("eth0: 90 % of the data plan used"));
    EXPECT_EQ(service.calls[3].body,
              QStringLiteral("950.00 B of %1 used, 31 days left").arg(limit));
}

// A real notification server, Debian's dunst on an Xvfb display of the test's own: the warning
// is in its history once closed.
TEST_F(PlanWarningsTest, AWarningReachesARealNotificationServer)
{
    // Skipped unless dunst, dunstctl and Xvfb are all installed.
    for (const char* tool : {"dunst", "dunstctl", "Xvfb"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "no " << tool;
    // With -displayfd 1, Xvfb picks a free display and writes its number to standard output, which
    // is read back below; -nolisten tcp keeps it off the network.
    display.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.canReadLine(); }, 10000));
    const QString number = QString::fromUtf8(display.readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // dunst draws on that display and takes the private bus as its session bus, so it answers
    // where showDesktopNotice sends.
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    server.setProcessEnvironment(environment);
    // Output is merged so that, if the start fails, the assertion below shows dunst's messages.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // A config path that doesn't exist keeps any user configuration out of the test.
    server.start(QStringLiteral("dunst"),
                 {QStringLiteral("-config"), QStringLiteral("/nonexistent")});
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("notices"));
    // Waits until dunst owns the notification name on the private bus.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return bus.interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.Notifications"));
        },
        10000))
        << server.readAll().toStdString();

    // 81 % on the cycle's last day: one 80 % warning.
    check(810, "2026-12-13");
    // Runs dunstctl with dunst's environment, so it controls this dunst and not the desktop's.
    const auto dunstctl = [&](const QString& command) {
        QProcess control;
        control.setProcessEnvironment(environment);
        control.start(QStringLiteral("dunstctl"), {command});
        control.waitForFinished(10000);
        return QString::fromUtf8(control.readAllStandardOutput());
    };
    QString history;
    // close-all moves shown notices into the history; the loop repeats until the notice, which may
    // arrive late, is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dunstctl(QStringLiteral("close-all"));
            history = dunstctl(QStringLiteral("history"));
            return history.contains(QStringLiteral("eth0"));
        },
        10000))
        << history.toStdString();
    EXPECT_TRUE(history.contains(QString::fromUtf8("eth0: 已用流量套餐的 80 %")))
        << history.toStdString();
    EXPECT_TRUE(history.contains(QString::fromUtf8("剩余 1 天"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("Brisvale"))) << history.toStdString();
}

TEST_F(PlanWarningsTest, WithoutANotificationServiceNothingIsSent)
{
    // With the daemon stopped and a socket path that doesn't exist, no connection can be made, and
    // showDesktopNotice reports false.
    daemon.kill();
    daemon.waitForFinished();
    EXPECT_FALSE(window::showDesktopNotice(QStringLiteral("t"), QStringLiteral("x"),
                                           QStringLiteral("unix:path=/nonexistent/bus")));
}

}  // namespace
}  // namespace brisvale::testing

#include "PlanWarningsTest.moc"
