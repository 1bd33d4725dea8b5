// `brisvale --history` as a shell runs it: its status says whether the tables reached the output
// whole, and a failure comes with one line on standard error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "PlatformDouble.h"
#include "TrafficHistory.h"

namespace brisvale::testing {
namespace {

#ifdef BRISVALE_PROGRAM
class HistoryCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/brisvale-history-command-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        history::HistoryOptions options;
        options.file = folder / "brisvale" / "history.sqlite3";
        options.bootId = [] { return std::string("boot"); };
        history::TrafficHistory history(options);
        history.feed(std::vector{makeIfRow(2, 0, 0)});
        history.feed(std::vector{makeIfRow(2, 5000, 700)});
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs `brisvale --history` with its standard output in the file; its status and what it
    // wrote on standard error.
    std::pair<int, std::string> run(const QString& output)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(output);
        program.start(QStringLiteral(BRISVALE_PROGRAM), {QStringLiteral("--history")});
        if (!program.waitForFinished(10000) || program.exitStatus() != QProcess::NormalExit)
            return {-1, {}};
        return {program.exitCode(), program.readAllStandardError().toStdString()};
    }

    std::filesystem::path folder;
};

TEST_F(HistoryCommand, TablesThatCannotBeWrittenEndWithAFailure)
{
    const QString out = QString::fromStdString(folder / "out.txt");
    EXPECT_EQ(run(out), (std::pair<int, std::string>{0, ""}));

    const auto [full, fullError] = run(QStringLiteral("/dev/full"));
    EXPECT_EQ(full, 1);
    EXPECT_EQ(fullError, "brisvale: cannot write the history: No space left on device\n");
}
#endif

}  // namespace
}  // namespace brisvale::testing
