#pragma once
// A D-Bus bus of a test's own: Debian's dbus-daemon, started for the test on a process the test
// keeps and ends.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace brisvale::testing {

inline bool privateBusAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

// Starts the daemon on the process and answers the bus's address; empty when it did not start.
inline QString startPrivateBus(QProcess& daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address")});
    if (!daemon.waitForStarted() || !QTest::qWaitFor([&] { return daemon.canReadLine(); }, 10000))
        return {};
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

}  // namespace brisvale::testing
