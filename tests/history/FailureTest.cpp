// The history under bad conditions: a process killed in the middle of a batch, damaged,
// read-only, locked and unusable files, a full disk. The history says why in one line and the
// caller goes on; nothing throws and nothing crashes.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include "HistoryFixture.h"

namespace brisvale::testing {
namespace {

using history::Amount;

// The interface index of the single adapter in most cases; tablesFor is asked by it.
constexpr DWORD Eth0 = 2;

// Makes count rows with indexes from 100 and names veth0 onward, both counters set to counter; the
// MAC's last two bytes are i's high and low byte, so i = 300 gives index 400, veth300 and
// 02-00-00-00-01-2C.
std::vector<MIB_IFROW> manyAdapters(int count, DWORD counter)
{
    std::vector<MIB_IFROW> rows;
    for (int i = 0; i < count; ++i) {
        const std::string name = "veth" + std::to_string(i);
        rows.push_back(adapterRow(DWORD(100 + i), std::u16string(name.begin(), name.end()),
                                  Mac{2, 0, 0, 0, UCHAR(i >> 8), UCHAR(i)}, counter, counter));
    }
    return rows;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Truncates any existing file and writes the bytes as they are.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives the whole file as bytes, or an empty string if it cannot be opened.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every use of a history that has none must be harmless.
void useAll(history::TrafficHistory& history)
{
    // A feed and a flush followed by both reads, so one call covers every entry point.
    history.feed(std::vector{adapterRow(Eth0, u"eth0", MacA, 10, 10)});
    history.flush();
    history.tablesFor(Eth0);
    history.allTables();
}

TEST_F(HistoryTest, AKillInTheMiddleOfABatchLeavesAFileWithEveryWholeBatch)
{
    // Each flush writes one days row per adapter, 2001 rows, so the kill below can come in the
    // middle of a batch.
    constexpr int Adapters = 2001;
    int ready[2];
    // The child writes one byte to the pipe after its first flush, so the parent kills only once
    // at least one whole batch is on file.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto history = open();
        DWORD counter = 0;
        // The first snapshot, at counter 0, is the baseline each later batch counts from.
        history->feed(manyAdapters(Adapters, counter));
        // Batch after batch, each adding 1000 bytes to every adapter, until killed.
        for (int batch = 0;; ++batch) {
            counter += 1000;
            history->feed(manyAdapters(Adapters, counter));
            history->flush();
            // _exit skips the test framework's teardown in the forked child.
            if (batch == 0 && write(ready[1], "x", 1) != 1)
                _exit(1);
        }
    }
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    close(ready[0]);
    // A short wait lets more batches run before the kill.
    usleep(30000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // One 'ok' row from quick_check means SQLite finds the file consistent.
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"),
              1);
    // Every batch is whole: all adapters have the same amount, a number of whole batches.
    const std::int64_t least = queryInt(file(), "SELECT min(rx_bytes) FROM days");
    // Equal minimum and maximum mean no batch was half written: every adapter got every batch that
    // got in.
    EXPECT_EQ(queryInt(file(), "SELECT max(rx_bytes) FROM days"), least);
    EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM days"), Adapters);
    EXPECT_GE(least, 1000);
    // Every batch adds 1000, so a whole number of batches shows as a multiple of 1000.
    EXPECT_EQ(least % 1000, 0);
    // A new history takes over the file the killed process left and has nothing to report.
    auto history = open();
    EXPECT_TRUE(history->writing());
    EXPECT_EQ(history->message(), "");
}

TEST_F(HistoryTest, ADamagedFileIsKeptAsideAndANewOneStarted)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::filesystem::path& f) { writeFile(f, std::string(8192, 'x')); }},
        {"a damaged page",
         [](const std::filesystem::path& f) {
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 8192u);
             // Keeps the first 4104 bytes, SQLite's header among them, and overwrites everything
             // after them with one filler byte.
             for (std::size_t i = 4096 + 8; i < bytes.size(); ++i)
                 bytes[i] = char(0xA5);
             writeFile(f, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder.
        std::filesystem::remove_all(file().parent_path());
        {
            auto history = open();
            cycle(*history, manyAdapters(50, 0));
            // The second cycle counts 1000 per adapter, so the file holds real rows before the
            // damage.
            cycle(*history, manyAdapters(50, 1000));
        }
        // A clean end leaves no journal behind.
        ASSERT_FALSE(std::filesystem::exists(file().string() + "-wal"));
        c.damage(file());
        // The damaged bytes are kept to compare with the copy set aside.
        const std::string damaged = readFile(file());

        // The name of the copy set aside is taken from the wall clock: 2026-12-12 12:00:00 gives
        // damaged-20261212-120000.
        wall = utc(2026, 12, 12, 12);
        auto history = open();
        EXPECT_TRUE(history->writing());
        EXPECT_EQ(history->message(),
                  "History file was damaged: kept as history.sqlite3.damaged-20261212-120000, "
                  "a new one started");
        EXPECT_EQ(readFile(file().parent_path() / "history.sqlite3.damaged-20261212-120000"),
                  damaged);
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
        // The first row is the baseline, so the second adds 5 received and 5 sent to today.
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 5, 5)});
        EXPECT_TRUE(history->flush());
        EXPECT_EQ(readDays(file()),
                  (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 5, 5}}));
        // The note stays for the run, past good batches, and `--history` says so too.
        const std::string note = history->message();
        EXPECT_EQ(note.rfind("History file was damaged: ", 0), 0u);
        auto o = options();
        o.readOnly = true;
        // A read-only history opened on the same folder reports the same note, while the writer
        // runs and after it has gone.
        EXPECT_EQ(history::TrafficHistory(o).message(), note);
        history.reset();
        EXPECT_EQ(history::TrafficHistory(o).message(), note);
    }
}

// People tidy their files with sqlite3 while the program runs: an adapter's rows deleted, or all
// of them. The history writes on, from the next batch, into rows made anew.
TEST_F(HistoryTest, AdapterRowsDeletedByAnotherProgramDoNotStopTheHistory)
{
    struct Case {
        const char* name;
        const char* sql;
        int orphans;  // days rows left without their adapter by the other program
    };
    const Case cases[] = {
        {"one adapter's rows",
         "DELETE FROM days WHERE adapter_id = 1; DELETE FROM adapters WHERE id = 1", 0},
        {"every row", "DELETE FROM days; DELETE FROM adapters", 0},
        {"the adapter's row alone, foreign keys off", "DELETE FROM adapters WHERE id = 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        auto history = open();
        // eth0 (index 2, MacA) and eth1 (index 3, MacB) with their received counters a and b and
        // nothing sent.
        const auto rows = [](DWORD a, DWORD b) {
            return std::vector{adapterRow(Eth0, u"eth0", MacA, a, 0),
                               adapterRow(3, u"eth1", MacB, b, 0)};
        };
        cycle(*history, rows(0, 0));
        cycle(*history, rows(100, 200));
        ASSERT_TRUE(history->flush());
        sqlite3* other = nullptr;
        // A plain sqlite3_open leaves foreign keys off, as the shell does, so the third case can
        // delete an adapter and keep its days rows.
        ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        // The first batch after the deletion counts 50 for eth0 and 60 for eth1 into rows made
        // anew.
        cycle(*history, rows(150, 260));
        EXPECT_TRUE(history->flush());
        EXPECT_EQ(history->message(), "");
        cycle(*history, rows(170, 290));
        // Destroying the history writes the last batch too, which the sum below counts.
        history.reset();
        // Only what came after the deletion counts: 150 - 100 plus 170 - 150 is 70; the 100 from
        // before went with the deleted rows or stays on a days row whose adapter is gone, which
        // the join does not reach.
        EXPECT_EQ(queryInt(file(), "SELECT sum(rx_bytes) FROM days JOIN adapters ON id = "
                                   "adapter_id WHERE name = 'eth0'"),
                  70);
        // The rows made anew give eth0 one adapter row, not two.
        EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM adapters WHERE name = 'eth0'"), 1);
        // foreign_key_check lists each days row whose adapter row is gone.
        EXPECT_EQ(queryInt(file(), "SELECT count(*) FROM pragma_foreign_key_check"), c.orphans);
    }
}

// The file changes under a reader (here another program drops a table): what cannot be read
// completely is not shown in part, and the history says why.
TEST_F(HistoryTest, AFileThatCannotBeReadCompletelyGivesNoTablesAndSaysWhy)
{
    {
        auto history = open();
        // A baseline and then 100 received and 10 sent give the file one adapter's table.
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
    }
    auto o = options();
    o.readOnly = true;
    history::TrafficHistory reader(o);
    ASSERT_TRUE(reader.readable()) << reader.message();
    EXPECT_EQ(reader.allTables().size(), 1u);
    EXPECT_FALSE(reader.readFailed());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // Another connection drops the days table under the open reader.
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE days", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // No tables at all, rather than the adapters without their days.
    EXPECT_TRUE(reader.allTables().empty());
    EXPECT_TRUE(reader.readFailed());
    EXPECT_EQ(reader.message().rfind("History cannot be read: ", 0), 0u) << reader.message();
}

TEST_F(HistoryTest, AFileThatCannotBeOpenedLeavesNoHistory)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* messageStart;
    };
    const Case cases[] = {
        {"the file is a folder", [this] { std::filesystem::create_directories(file()); },
         "History is off: cannot open "},
        {"its folder is a file", [this] { writeFile(file().parent_path(), "x"); },
         "History is off: cannot make the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        c.prepare();
        auto history = open();
        EXPECT_FALSE(history->writing());
        EXPECT_FALSE(history->readable());
        EXPECT_EQ(history->message().rfind(c.messageStart, 0), 0u) << history->message();
        // The reason stays on one line.
        EXPECT_EQ(history->message().find('\n'), std::string::npos);
        useAll(*history);
        // No tables for any adapter, even after the feeds in useAll.
        EXPECT_FALSE(history->tablesFor(Eth0).has_value());
        EXPECT_TRUE(history->allTables().empty());
    }
}

// Runs f in a child process with mounts of its own (root only); its exit status.
int withOwnMounts(const std::function<int()>& f)
{
    return inChild([&] {
        // A mount namespace of the child's own with every mount made private, so the mounts below
        // never reach the parent; 90 marks that this setup failed.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 90;
        return f();
    });
}

TEST_F(HistoryTest, AReadOnlyFileIsShownAndNotWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a read-only mount";
    {
        auto history = open();
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 300, 30)});
    }
    // The file's bytes before the read-only run, compared after it.
    const std::string before = readFile(file());
    const std::filesystem::path folder = file().parent_path();
    const int status = withOwnMounts([&] {
        // The folder is bind-mounted onto itself and that mount alone remounted read-only; 91
        // marks a setup failure.
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return 91;
        // Each check returns its own status, so a failure shows which one it was.
        auto history = open();
        if (history->writing() || !history->readable()) {
            std::fprintf(stderr, "%s\n", history->message().c_str());
            return 1;
        }
        if (history->message().rfind("History is read-only: ", 0) != 0)
            return 2;
        useAll(*history);
        // A cycle with more traffic must change neither the file nor what is shown: the totals
        // stay 300 and 30.
        cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 500, 50)});
        // What the file holds, and the page can show.
        const auto tables = history->allTables();
        if (tables.size() != 1 || tables.front().monthTotal != Amount{300, 30})
            return 3;
        if (!history->tablesFor(Eth0) || history->tablesFor(Eth0)->monthTotal != Amount{300, 30})
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(file()), before);
}

TEST_F(HistoryTest, ALockedFileDelaysTheBatchAndLosesNothing)
{
    auto history = open();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 100, 10)});
    ASSERT_TRUE(history->flush());

    // Another program writes to the file and holds its lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // An exclusive transaction holds the file's lock until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 300, 30)});
    // The batch cannot be written while the lock is held, and the flush says so.
    EXPECT_FALSE(history->flush());
    EXPECT_EQ(history->message(), "History not saved yet: another program has locked the file");
    // A history opened meanwhile reads, and writes once the lock is gone.
    EXPECT_EQ(history->tablesFor(Eth0)->monthTotal, (Amount{300, 30}));
    // More traffic while the file is still locked joins what is waiting to be written.
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 600, 60)});

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(history->flush());
    EXPECT_EQ(history->message(), "");
    // One write after the lock is gone holds all of 600 and 60: nothing counted while locked was
    // lost.
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 600, 60}}));
}

TEST_F(HistoryTest, AFileLockedAtTheStartIsWrittenOnceFree)
{
    // A history that lives only for this statement makes the file and its tables.
    open()->flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto history = open();
    // Opening for writing succeeds even though another connection holds the lock.
    EXPECT_TRUE(history->writing()) << history->message();
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 0, 0)});
    cycle(*history, {adapterRow(Eth0, u"eth0", MacA, 70, 7)});
    // The batch waits while the lock is held and is written by the flush after the COMMIT.
    EXPECT_FALSE(history->flush());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(history->flush());
    EXPECT_EQ(readDays(file()),
              (std::vector<DayRow>{{"eth0", "02-0A-BC-3D-EF-01", "2026-12-12", 70, 7}}));
}

TEST_F(HistoryTest, AFullDiskDelaysTheBatchAndLosesNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a small file system of its own";
    const std::filesystem::path folder = file().parent_path();
    std::filesystem::create_directories(folder);
    const int status = withOwnMounts([&] {
        // A 2 MiB tmpfs over the history's folder, in the child's own mounts only.
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
            return 91;
        auto history = open();
        if (!history->writing())
            return 1;
        // 200 adapters at counter 0 give the baseline, and the first flush writes it.
        history->feed(manyAdapters(200, 0));
        if (!history->flush())
            return 2;
        // Fill the disk to the last byte.
        {
            const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            // Whole blocks until one fails, then single bytes, so no byte is left free.
            while (write(fd, block.data(), block.size()) > 0) {
            }
            while (write(fd, block.data(), 1) > 0) {
            }
            close(fd);
        }
        DWORD counter = 0;
        // Twenty days later, each 1000 more per adapter, so new days rows are needed that the full
        // disk cannot take.
        for (int day = 0; day < 20; ++day) {
            wall += std::chrono::hours(24);
            counter += 1000;
            history->feed(manyAdapters(200, counter));
        }
        if (history->flush())
            return 3;
        if (history->message() != "History not saved yet: the disk is full")
            return 4;
        // Index 100 is the first of manyAdapters' rows; its total still shows the traffic that
        // could not be written.
        if (!history->tablesFor(100) || history->tablesFor(100)->monthTotal.rx == 0)
            return 5;
        std::filesystem::remove(folder / "filler");
        // After the filler is removed, one flush writes everything held and clears the note.
        if (!history->flush() || !history->message().empty()) {
            std::fprintf(stderr, "%s\n", history->message().c_str());
            return 6;
        }
        history.reset();
        // 200 adapters times 20 days times 1000 bytes is 4,000,000: every day made it to the file.
        if (queryInt(file(), "SELECT sum(rx_bytes) FROM days") != std::int64_t{200} * 20 * 1000)
            return 7;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace brisvale::testing
