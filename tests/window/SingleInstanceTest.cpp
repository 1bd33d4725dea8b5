// One window per user, session and history, with the program itself as the second start: it
// shows the first window and ends with 0, while its command-line options still answer. The
// runtime, data and config folders are the test's own, so no other run of the program is met.

#include <filesystem>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "MainFormUnit.h"
#include "SingleInstance.h"
#include "TrafficHistory.h"
#include "TrayIcon.h"

namespace brisvale::testing {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"run", "data", "config"})
            ASSERT_TRUE(QDir(folder.path()).mkpath(QString::fromLatin1(name)));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           folder.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           folder.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           folder.filePath(QStringLiteral("config")));
        // The test's own name for the first instance, as the program makes it from its
        // environment.
        saved = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("XDG_DATA_HOME")};
        qputenv("XDG_RUNTIME_DIR", environment.value(QStringLiteral("XDG_RUNTIME_DIR")).toUtf8());
        qputenv("XDG_DATA_HOME", environment.value(QStringLiteral("XDG_DATA_HOME")).toUtf8());
        name = window::instanceServerName(
            QString::fromStdString(history::defaultHistoryFile().parent_path().string()));
    }

    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", saved.first);
        qputenv("XDG_DATA_HOME", saved.second);
    }

    // Runs the program with the arguments, the event loop turning meanwhile (the first instance
    // answers from it); its exit code, or -1 when it did not end within the time.
    int run(const QStringList& arguments, QByteArray* out = nullptr, int ms = 15000)
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(BRISVALE_PROGRAM), arguments);
        if (!program.waitForStarted(5000))
            return -1;
        const bool ended =
            QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, ms);
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
            return -1;
        }
        if (out != nullptr)
            *out = program.readAllStandardOutput();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-instance-XXXXXX")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::pair<QByteArray, QByteArray> saved;
    QString name;
};

TEST_F(SingleInstanceTest, TheSocketIsTheUsersOwn)
{
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(name.startsWith(folder.filePath(QStringLiteral("run/brisvale-"))))
        << name.toStdString();
    // Another display or another history is another instance.
    const QString other = window::instanceServerName(folder.filePath(QStringLiteral("elsewhere")));
    EXPECT_NE(other, name);
    // Without a runtime folder of the user's, never a fixed name in the temporary folder.
    qputenv("XDG_RUNTIME_DIR", "");
    const QString fallback = window::instanceServerName(folder.path());
    EXPECT_FALSE(fallback.startsWith(QStringLiteral("/tmp/brisvale"))) << fallback.toStdString();
}

// The first window here, hidden; the program started again shows it and ends with 0.
TEST_F(SingleInstanceTest, ASecondStartShowsTheFirstWindowAndEnds)
{
    window::SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions())
        << "others may connect";
    TMainForm form;
    auto* tray = new window::TrayIcon(&form);
    QObject::connect(&first, &window::SingleInstance::showRequested, tray,
                     [tray] { tray->showWindow(); });
    ASSERT_FALSE(form.isVisible());

    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));

    // The options are no window: they answer in the second process as ever.
    QByteArray out;
    EXPECT_EQ(run({QStringLiteral("--help")}, &out), 0);
    EXPECT_TRUE(out.contains("--history")) << out.toStdString();
    out.clear();
    EXPECT_EQ(run({QStringLiteral("--adapters")}, &out), 0);
    EXPECT_FALSE(out.isEmpty());
    EXPECT_EQ(run({QStringLiteral("--version")}), 0);
}

// A socket left by a program that ended without removing it (killed, say) does not stop the
// next one: it starts its window and listens in its place.
TEST_F(SingleInstanceTest, ALeftOverSocketIsTakenOver)
{
    {
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(name));
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        // Closed without removing the file, as a killed program leaves it.
        QFile::copy(name, name + QStringLiteral(".kept"));
    }
    {
        window::SingleInstance ghost(name);
        ASSERT_TRUE(ghost.claim());
    }
    // The ghost's server is gone; a file may or may not remain. Either way a new start leads.
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(BRISVALE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    EXPECT_FALSE(program.waitForFinished(3000)) << "the first start ended: " << program.exitCode();
    // Now it leads: another start finds it and ends with 0.
    EXPECT_EQ(run({}), 0);
    program.terminate();
    program.waitForFinished(5000);
}

}  // namespace
}  // namespace brisvale::testing
