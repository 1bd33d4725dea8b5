// The sleep announcement on a D-Bus bus of the test's own, with a stand-in for logind on it: the
// delay inhibitor taken, the history's batch written when sleep is announced, the inhibitor let
// go then and taken again after the wake-up; and nothing said where there is nothing to watch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "HistoryFixture.h"
#include "PrivateBus.h"
#include "SleepWatch.h"

namespace brisvale::testing {
namespace {

const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");

// Hands out the write end of a pipe for each inhibitor and keeps the read end: once every copy
// of the write end is closed (the holder's included), the read end reports the hang-up.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Inhibition {
        QStringList arguments;
        int readEnd;
    };

    ~FakeLogind() override
    {
        for (const Inhibition& inhibition : inhibitions)
            close(inhibition.readEnd);
    }

    bool released(std::size_t which) const
    {
        pollfd end{inhibitions.at(which).readEnd, POLLIN, 0};
        return poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
    }

    std::vector<Inhibition> inhibitions;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return {};
        inhibitions.push_back({{what, who, why, mode}, ends[0]});
        QDBusUnixFileDescriptor handed(ends[1]);  // a copy of its own
        close(ends[1]);
        return handed;
    }
};

// Catches every message Qt would print.
class MessageCapture {
public:
    MessageCapture() { previous_ = qInstallMessageHandler(&MessageCapture::note); }
    ~MessageCapture() { qInstallMessageHandler(previous_); }
    static QStringList& messages()
    {
        static QStringList caught;
        return caught;
    }

private:
    static void note(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        messages() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

class SleepWatchTest : public HistoryTest {
protected:
    void SetUp() override
    {
        if (!privateBusAvailable())
            GTEST_SKIP() << "no dbus-daemon";
        address = startPrivateBus(daemon);
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        if (logindUp) {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
            logindUp = false;
        }
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    void startLogind()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"));
        ASSERT_TRUE(bus.isConnected());
        logindUp = true;
        ASSERT_TRUE(bus.registerObject(Path, &logind, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    void announce(bool sleep)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(Path, Manager, QStringLiteral("PrepareForSleep"));
        signal << sleep;
        ASSERT_TRUE(QDBusConnection(QStringLiteral("fake-logind")).send(signal));
    }

    QProcess daemon;
    QString address;
    FakeLogind logind;
    bool logindUp = false;
};

TEST_F(SleepWatchTest, HoldsAnInhibitorWritesTheBatchOnSleepAndLetsGoUntilTheWakeUp)
{
    startLogind();
    auto history = open();
    cycle(*history, {adapterRow(4, u"eth0", MacA, 0, 0)});
    cycle(*history, {adapterRow(4, u"eth0", MacA, 1000, 2000)});
    ASSERT_TRUE(readDays(file()).empty()) << "no batch before the minute is up";

    int batches = 0;
    auto watch = std::make_unique<window::SleepWatch>(
        [&] {
            ++batches;
            history->flush();
        },
        address);
    ASSERT_TRUE(watch->watching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->inhibiting(); }, 10000));
    ASSERT_EQ(logind.inhibitions.size(), 1u);
    EXPECT_EQ(logind.inhibitions[0].arguments.value(0), QStringLiteral("sleep"));
    EXPECT_EQ(logind.inhibitions[0].arguments.value(1), QStringLiteral("Brisvale"));
    EXPECT_FALSE(logind.inhibitions[0].arguments.value(2).isEmpty()) << "the reason shown";
    EXPECT_EQ(logind.inhibitions[0].arguments.value(3), QStringLiteral("delay"));
    EXPECT_FALSE(logind.released(0));

    announce(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches == 1; }, 10000));
    const std::vector<DayRow> days = readDays(file());
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].rx, 1000u);
    EXPECT_EQ(days[0].tx, 2000u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logind.released(0); }, 10000))
        << "the inhibitor still held after the batch: the system would wait out its delay";
    EXPECT_FALSE(watch->inhibiting());

    announce(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->inhibiting(); }, 10000));
    ASSERT_EQ(logind.inhibitions.size(), 2u);
    EXPECT_FALSE(logind.released(1));
    EXPECT_EQ(batches, 1) << "the wake-up writes nothing";

    // The next sleep again, then the watch ends with the program and holds nothing.
    announce(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches == 2; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logind.released(1); }, 10000));
    announce(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logind.inhibitions.size() == 3; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->inhibiting(); }, 10000));
    watch.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return logind.released(2); }, 10000));
}

// No bus at the address, no system bus at all (a container), a bus without logind: the watch
// does nothing, says nothing, and the program runs on.
TEST_F(SleepWatchTest, NothingToWatchIsHarmless)
{
    const QString nowhere =
        QStringLiteral("unix:path=") + QString::fromStdString((dir.path() / "no-bus").string());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.toUtf8());
    struct Case {
        const char* name;
        QString address;
        bool watching;
    };
    for (const Case& c :
         {Case{"no bus at the address", nowhere, false}, Case{"no system bus", QString(), false},
          Case{"a bus without logind", address, true}}) {
        SCOPED_TRACE(c.name);
        MessageCapture capture;
        MessageCapture::messages().clear();
        int batches = 0;
        {
            window::SleepWatch watch([&] { ++batches; }, c.address);
            EXPECT_EQ(watch.watching(), c.watching);
            // Time for an answer to the inhibitor's call, if one comes.
            QTest::qWait(300);
            EXPECT_FALSE(watch.inhibiting());
        }
        EXPECT_EQ(batches, 0);
        EXPECT_TRUE(MessageCapture::messages().isEmpty())
            << MessageCapture::messages().join(QLatin1Char('\n')).toStdString();
    }
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace brisvale::testing

#include "SleepWatchTest.moc"
