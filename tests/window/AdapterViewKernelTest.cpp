// The window on the real kernel, inside a network namespace of its own, with its history in a file
// of the test's own: while dummy and veth interfaces come and go, the readings on file never
// exceed the live interfaces plus those gone since the last batch, and the records the window
// holds stay bounded by removing the vanished ones; and in the hardware-only view no virtual
// interface (loopback, dummy, veth) gets a tab or a row of history.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "MainFormUnit.h"
#include "NetNamespace.h"
#include "Settings.h"
#include "TabSet.h"
#include "Timer.h"
#include "TrafficHistory.h"

namespace {

using brisvale::testing::NetNamespace;
using brisvale::testing::ThreadInNamespace;

// One value of the file, or -1 when it cannot be read.
long long queryFile(const std::filesystem::path& file, const char* sql)
{
    long long value = -1;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return value;
}

// The interface readings kept on file; each takes 29 bytes of the blob.
long long readingsOnFile(const std::filesystem::path& file)
{
    return queryFile(file,
                     "SELECT coalesce(sum(length(readings)), 0) / 29 FROM interface_counters");
}

// Runs "ip -n <space> -batch -" on the commands, one a line; true when all of them succeeded.
bool runBatch(const std::string& space, const std::string& commands)
{
    FILE* pipe = popen(("ip -n " + space + " -batch -").c_str(), "w");
    if (pipe == nullptr)
        return false;
    const bool written = std::fputs(commands.c_str(), pipe) >= 0;
    return pclose(pipe) == 0 && written;
}

class AdapterViewKernel : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string obstacle = brisvale::testing::namespaceObstacle(); !obstacle.empty())
            GTEST_SKIP() << obstacle;
        ASSERT_TRUE(folder.isValid());
        ns = std::make_unique<NetNamespace>("view");
        ASSERT_TRUE(ns->created());
        ASSERT_TRUE(ns->ip("link set lo up"));
        inside = std::make_unique<ThreadInNamespace>(ns->name());
        ASSERT_TRUE(inside->entered());
        // Some kernels (a container's, say) come without the dummy driver; veth is everywhere.
        dummies = brisvale::testing::shell("ip -n " + ns->name() +
                                           " link add hprobe type dummy 2>/dev/null") == 0 &&
                  ns->ip("link del hprobe");
    }

    void TearDown() override
    {
        form.reset();
        inside.reset();
        ns.reset();
    }

    std::filesystem::path historyFile() const
    {
        return folder.filePath(QStringLiteral("history.sqlite3")).toStdString();
    }

    // A window of the namespace, its history batched after every cycle so the file follows.
    void open()
    {
        brisvale::history::HistoryOptions options;
        options.file = historyFile();
        options.batchInterval = std::chrono::seconds(0);
        form = std::make_unique<TMainForm>(
            nullptr, std::make_unique<brisvale::history::TrafficHistory>(options),
            std::make_unique<brisvale::settings::Settings>(
                folder.filePath(QStringLiteral("brisvale.conf"))));
        form->Timer->SetEnabled(false);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void cycle()
    {
        form->TimerTimer(form->Timer);
        form->Timer->SetEnabled(false);  // ticks come from the test alone
    }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/brisvale-view-kernel-XXXXXX")};
    std::unique_ptr<NetNamespace> ns;
    std::unique_ptr<ThreadInNamespace> inside;
    std::unique_ptr<TMainForm> form;
    bool dummies = false;
};

// Generation g makes its dummies and veth pairs and deletes those of generation g - 1; a cycle
// (and its batch) follows each, with traffic on the loopback so that every batch has something to
// write. Every few generations the vanished records are removed at once.
TEST_F(AdapterViewKernel, ChurnKeepsTheFileAndTheRecordsBounded)
{
    constexpr int Generations = 40;
    const int Dummies = dummies ? 12 : 0;
    const int Pairs = dummies ? 6 : 12;
    const int PerGeneration = Dummies + 2 * Pairs;
    constexpr int RemoveEvery = 5;
    open();
    const auto commands = [&](const char* verb, int generation) {
        std::string text;
        const std::string g = std::to_string(generation);
        for (int k = 0; k < Dummies; ++k)
            text += std::string("link ") + verb + " hd" + g + "_" + std::to_string(k) +
                    (verb[0] == 'a' ? " type dummy\n" : "\n");
        for (int k = 0; k < Pairs; ++k)
            text +=
                std::string("link ") + verb + " hv" + g + "_" + std::to_string(k) +
                (verb[0] == 'a' ? " type veth peer name hp" + g + "_" + std::to_string(k) : "") +
                "\n";
        return text;
    };
    long long most = 0;
    for (int g = 0; g < Generations; ++g) {
        SCOPED_TRACE(g);
        std::string batch = commands("add", g);
        if (g > 0)
            batch += commands("del", g - 1);
        ASSERT_TRUE(runBatch(ns->name(), batch));
        brisvale::testing::sendOverLoopback(4, 1000);
        cycle();
        // The batch of this cycle holds this cycle's interfaces, and none has gone since.
        const long long live = 1 + PerGeneration;
        const long long readings = readingsOnFile(historyFile());
        if (g > 0) {
            EXPECT_GT(readings, 0) << "no batch since the first cycle";
        }
        EXPECT_LE(readings, live);
        most = std::max(most, readings);
        // The records: those live, and those vanished since the last removal.
        const int vanishedSince = PerGeneration * std::min(g, g % RemoveEvery + 1);
        EXPECT_LE(form->TrafficTabs->Count(), live + vanishedSince);
        if (g % RemoveEvery == RemoveEvery - 1) {
            form->removeVanished();
            EXPECT_EQ(form->TrafficTabs->Count(), live);
            ASSERT_NE(form->CurrentTraffic, nullptr);
            EXPECT_TRUE(form->CurrentTraffic->Connected);
        }
    }
    EXPECT_LE(most, 1 + PerGeneration);
    ASSERT_TRUE(runBatch(ns->name(), commands("del", Generations - 1)));
    brisvale::testing::sendOverLoopback(4, 1000);
    cycle();
    EXPECT_EQ(readingsOnFile(historyFile()), 1);
    form->removeVanished();
    EXPECT_EQ(form->TrafficTabs->Count(), 1);
}

// No interface of a fresh namespace has hardware behind it: in the hardware-only view none gets a
// tab or a row of history; switched off they come at the next cycle; switched on they go at once.
TEST_F(AdapterViewKernel, HardwareOnlyShowsNoVirtualInterface)
{
    ASSERT_TRUE(runBatch(ns->name(), "link add hwv0 type veth peer name hwp0\n"
                                     "link set hwv0 up\nlink set hwp0 up\n"));
    if (dummies) {
        ASSERT_TRUE(runBatch(ns->name(), "link add hwd0 type dummy\nlink set hwd0 up\n"));
    }
    open();
    form->setHardwareOnly(true);
    for (int i = 0; i < 3; ++i) {
        brisvale::testing::sendOverLoopback(4, 1000);
        cycle();
        EXPECT_EQ(form->TrafficTabs->Count(), 0);
        EXPECT_EQ(form->CurrentTraffic, nullptr);
    }
    EXPECT_EQ(queryFile(historyFile(), "SELECT count(*) FROM adapters"), 0);
    EXPECT_EQ(readingsOnFile(historyFile()), 0);

    form->setHardwareOnly(false);
    cycle();
    // lo, both ends of the pair and the dummy
    EXPECT_EQ(form->TrafficTabs->Count(), dummies ? 4 : 3);
    brisvale::testing::sendOverLoopback(4, 1000);
    cycle();
    EXPECT_GT(queryFile(historyFile(), "SELECT count(*) FROM adapters"), 0);

    form->setHardwareOnly(true);
    EXPECT_EQ(form->TrafficTabs->Count(), 0);
    EXPECT_EQ(form->CurrentTraffic, nullptr);
    cycle();
    EXPECT_EQ(form->TrafficTabs->Count(), 0);
    EXPECT_TRUE(brisvale::settings::Settings(folder.filePath(QStringLiteral("brisvale.conf")))
                    .hardwareOnly());
}

}  // namespace
