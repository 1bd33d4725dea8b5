// The program's tray icon on real tray hosts: an X server of the test's own (Xvfb) with a private
// D-Bus session bus, and either a StatusNotifierItem host (the watcher's side of the protocol,
// served here) or Debian's trayer (an XEmbed tray). The program runs in a network namespace of
// the test's own, whose loopback is the adapter on show: quiet unless the test sends over it.
//
// Over the StatusNotifierItem protocol the test reads the icon's tooltip and counts the pictures
// it is sent (NewIcon) over a stretch at rest and one under traffic; the counts are printed and
// kept as the test's properties. Needs root (the namespace); skips itself otherwise.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "NetNamespace.h"

namespace brisvale::testing {

// The host's side of the StatusNotifierItem protocol: items register here, and a host is said to
// be there, which is all an item asks before it shows itself.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        // An item may give its object path only; its bus name is then the caller's.
        const QString item = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        items_ << item;
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

// Counts what an item sends.
class ItemSignals : public QObject {
    Q_OBJECT
public:
    int icons = 0;
    int tips = 0;
    void reset() { icons = tips = 0; }
public slots:
    void newIcon() { ++icons; }
    void newToolTip() { ++tips; }
};

namespace {

using namespace std::chrono_literals;

// Seconds for each stretch that is counted (at rest, under traffic); a minute unless
// BRISVALE_TRAY_SECONDS says otherwise.
int stretchSeconds()
{
    const char* text = std::getenv("BRISVALE_TRAY_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

class TrayHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        for (const char* tool : {"Xvfb", "dbus-daemon"})
            if (QStandardPathsFind(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(net.created());
        ASSERT_TRUE(net.ip("link set lo up"));
        startX();
        startBus();
    }

    void TearDown() override
    {
        for (QProcess* process : {&program, &tray, &bus, &x}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    static QString QStandardPathsFind(const char* tool)
    {
        for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':')))
            if (QFileInfo(dir + QLatin1Char('/') + QString::fromLatin1(tool)).isExecutable())
                return dir;
        return {};
    }

    void startX()
    {
        // A display number free of any other X server's socket.
        for (int n = 90 + getpid() % 400;; ++n)
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                display = QStringLiteral(":%1").arg(n);
                break;
            }
        x.start(QStringLiteral("Xvfb"),
                {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                 QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
        ASSERT_TRUE(x.waitForStarted(5000));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 10000));
    }

    void startBus()
    {
        busAddress = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--address=") + busAddress});
        ASSERT_TRUE(bus.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo::exists(folder.filePath(QStringLiteral("bus"))); }, 10000));
    }

    // The program, in the namespace, on the test's display and bus, its folders the test's own.
    void startProgram()
    {
        for (const char* name : {"run", "data", "config"})
            ASSERT_TRUE(QDir(folder.path()).mkpath(QString::fromLatin1(name)));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // libxkbcommon hands strndup a keymap that is not terminated, as strndup allows; the
        // sanitized build's strict string checks would end the program over it.
        QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        sanitizer += (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) +
                     QStringLiteral("strict_string_checks=0");
        const QStringList environment = {
            QStringLiteral("ASAN_OPTIONS=") + sanitizer,
            QStringLiteral("DISPLAY=") + display,
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + busAddress,
            QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("XDG_RUNTIME_DIR=") + folder.filePath(QStringLiteral("run")),
            QStringLiteral("XDG_DATA_HOME=") + folder.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CONFIG_HOME=") + folder.filePath(QStringLiteral("config")),
        };
        QStringList arguments = {
            QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(net.name()),
            QStringLiteral("env"),   QStringLiteral("-u"),   QStringLiteral("WAYLAND_DISPLAY")};
        arguments << environment << QStringLiteral(BRISVALE_PROGRAM);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral("ip"), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // Sends over the namespace's loopback for the given time at rates that wander between about
    // 40 and 600 KB a second, as a download's do; returns when done.
    void traffic(std::chrono::seconds length)
    {
        std::atomic<bool> done = false;
        std::thread sender([&] {
            net.inside([&] {
                std::mt19937 random(7);
                std::uniform_int_distribution<int> burst(40, 600);
                while (!done) {
                    sendOverLoopback(burst(random) / 10, 1000);
                    std::this_thread::sleep_for(100ms);
                }
            });
        });
        QTest::qWait(static_cast<int>(std::chrono::milliseconds(length).count()));
        done = true;
        sender.join();
    }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-trayhost-XXXXXX")};
    NetNamespace net{"tray"};
    QString display;
    QString busAddress;
    QProcess x;
    QProcess bus;
    QProcess tray;
    QProcess program;
};

// What an item's ToolTip property holds: an icon name, icon pictures, a title and a text.
QString toolTipOf(const QDBusConnection& connection, const QString& item)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        item, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage reply = connection.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument tip = qvariant_cast<QDBusArgument>(
        qvariant_cast<QDBusVariant>(reply.arguments().first()).variant());
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title + QLatin1Char('\n') + text;
}

TEST_F(TrayHost, StatusNotifierItemShowsTheFiguresAndChangesOnlyWithThem)
{
    QDBusConnection connection =
        QDBusConnection::connectToBus(busAddress, QStringLiteral("brisvale-watcher"));
    ASSERT_TRUE(connection.isConnected());
    Watcher watcher;
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                          QDBusConnection::ExportAllContents));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

    startProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 20000))
        << "the program's icon never registered";
    const QString item = watcher.items().first();
    ItemSignals sent;
    for (const auto& [name, slot] :
         {std::pair{"NewIcon", SLOT(newIcon())}, std::pair{"NewToolTip", SLOT(newToolTip())}})
        ASSERT_TRUE(connection.connect(item, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                       QString::fromLatin1(name), &sent, slot));

    // The first cycles make the record and show it; what follows on a quiet loopback is rest.
    QTest::qWait(4000);
    const QString quiet = toolTipOf(connection, item);
    EXPECT_TRUE(quiet.startsWith(QStringLiteral("lo"))) << quiet.toStdString();
    EXPECT_TRUE(quiet.contains(QString::fromUtf8("下载 0.00 B/秒"))) << quiet.toStdString();

    const int seconds = stretchSeconds();
    sent.reset();
    QTest::qWait(seconds * 1000);
    const int iconsAtRest = sent.icons;
    const int tipsAtRest = sent.tips;

    sent.reset();
    traffic(std::chrono::seconds(seconds));
    const int iconsUnderTraffic = sent.icons;
    const int tipsUnderTraffic = sent.tips;
    const QString busy = toolTipOf(connection, item);

    std::printf("tray icon over StatusNotifierItem, %d s at rest: %d pictures, %d tooltips; "
                "%d s under traffic: %d pictures, %d tooltips\n",
                seconds, iconsAtRest, tipsAtRest, seconds, iconsUnderTraffic, tipsUnderTraffic);
    RecordProperty("iconsAtRest", iconsAtRest);
    RecordProperty("iconsUnderTraffic", iconsUnderTraffic);
    RecordProperty("tipsUnderTraffic", tipsUnderTraffic);

    EXPECT_EQ(iconsAtRest, 0);
    EXPECT_EQ(tipsAtRest, 0);
    EXPECT_GT(iconsUnderTraffic, 0);
    // At most one picture a cycle, one tooltip every two seconds.
    EXPECT_LE(iconsUnderTraffic, seconds + 1);
    EXPECT_LE(tipsUnderTraffic, seconds / 2 + 1);
    EXPECT_GT(tipsUnderTraffic, 0);
    EXPECT_FALSE(busy.contains(QString::fromUtf8("下载 0.00 B/秒"))) << busy.toStdString();
    EXPECT_TRUE(busy.contains(QString::fromUtf8("今日 下载"))) << busy.toStdString();
}

// trayer embeds the icon's window in its own: the icon is there once the program runs.
TEST_F(TrayHost, XEmbedTrayHoldsTheIcon)
{
    if (QStandardPathsFind("trayer").isEmpty())
        GTEST_SKIP() << "trayer is not installed";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tray.setProcessEnvironment(environment);
    tray.start(QStringLiteral("trayer"), {});
    ASSERT_TRUE(tray.waitForStarted(5000));
    const auto treeOf = [&] {
        QProcess info;
        info.setProcessEnvironment(environment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        info.waitForFinished(10000);
        return QString::fromLocal8Bit(info.readAllStandardOutput());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return treeOf().contains(QStringLiteral("panel")); }, 10000))
        << treeOf().toStdString();
    const QString before = treeOf();

    startProgram();
    // The icon's window, 'brisvale' by its class, lies in trayer's: deeper than any top level.
    const auto embedded = [&] {
        for (const QString& line : treeOf().split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("\"brisvale\"")) &&
                line.startsWith(QStringLiteral("           ")))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(embedded, 20000)) << before.toStdString() << "\n---\n"
                                                  << treeOf().toStdString();
}

}  // namespace
}  // namespace brisvale::testing

#include "TrayHostTest.moc"
