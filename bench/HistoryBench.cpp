// The traffic history's costs: one batch (the transaction that writes a minute of accounting)
// at 20, 200 and 2,001 adapters, the poll cycle's share outside the batch (feed), the size
// of the file after a year of history for 20 adapters, and what memory and batches hold where
// interfaces come and go all day. The file lies in a temporary folder on
// the disk that holds /tmp (TMPDIR to choose another); each batch waits for the disk (fsync).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sqlite3.h>

#include "PlatformDouble.h"
#include "TrafficHistory.h"

namespace {

using namespace std::chrono;
using brisvale::history::HistoryOptions;
using brisvale::history::TrafficHistory;

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brisvale-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

std::vector<MIB_IFROW> adapters(int count)
{
    std::vector<MIB_IFROW> rows;
    for (int i = 0; i < count; ++i) {
        MIB_IFROW row = brisvale::testing::makeIfRow(DWORD(i + 1));
        const std::u16string name = u"veth" + std::u16string(1, char16_t(u'a' + i % 26)) +
                                    std::u16string(1, char16_t(u'a' + i / 26 % 26)) +
                                    std::u16string(1, char16_t(u'a' + i / 676));
        std::copy(name.begin(), name.end(), row.wszName);
        row.dwPhysAddrLen = 6;
        const UCHAR mac[6] = {2, 0, 0, 0, UCHAR(i >> 8), UCHAR(i)};
        std::copy(mac, mac + 6, row.bPhysAddr);
        brisvale::testing::setDescription(row, "veth (veth)");
        rows.push_back(row);
    }
    return rows;
}

// Every adapter moved 1,500 bytes each way since the last cycle.
void advance(std::vector<MIB_IFROW>& rows)
{
    for (MIB_IFROW& row : rows) {
        row.dwInOctets += 1500;
        row.dwOutOctets += 1500;
    }
}

HistoryOptions benchOptions(const Folder& folder, system_clock::time_point* wall)
{
    HistoryOptions options;
    options.file = folder.path / "history.sqlite3";
    options.bootId = [] { return std::string("bench-boot"); };
    options.wallClock = [wall] { return *wall; };
    options.batchInterval = hours(24 * 365 * 100);  // batches only when the benchmark asks
    return options;
}

// One batch after a cycle in which every adapter carried traffic: its days, its readings.
void BM_Batch(benchmark::State& state)
{
    Folder folder;
    system_clock::time_point wall = system_clock::now();
    TrafficHistory history(benchOptions(folder, &wall));
    std::vector<MIB_IFROW> rows = adapters(int(state.range(0)));
    history.feed(rows);
    advance(rows);
    history.feed(rows);
    history.flush();  // the first batch also writes every adapter's row
    for (auto _ : state) {
        state.PauseTiming();
        advance(rows);
        history.feed(rows);
        state.ResumeTiming();
        if (!history.flush())
            state.SkipWithError(history.message().c_str());
    }
}
BENCHMARK(BM_Batch)->Arg(20)->Arg(200)->Arg(2001)->Unit(benchmark::kMillisecond)->UseRealTime();

// The poll cycle's share of the history between batches.
void BM_Feed(benchmark::State& state)
{
    Folder folder;
    system_clock::time_point wall = system_clock::now();
    TrafficHistory history(benchOptions(folder, &wall));
    std::vector<MIB_IFROW> rows = adapters(int(state.range(0)));
    history.feed(rows);
    for (auto _ : state) {
        advance(rows);
        history.feed(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Feed)->Arg(20)->Arg(200)->Arg(2001)->Unit(benchmark::kMicrosecond);

// A year of 20 adapters, every one busy every day, written in four batches a day; the file's
// size once the program has ended (bytes).
void BM_YearOf20Adapters(benchmark::State& state)
{
    for (auto _ : state) {
        Folder folder;
        system_clock::time_point wall = system_clock::now();
        std::vector<MIB_IFROW> rows = adapters(20);
        {
            TrafficHistory history(benchOptions(folder, &wall));
            history.feed(rows);
            for (int batch = 0; batch < 365 * 4; ++batch) {
                wall += hours(6);
                for (MIB_IFROW& row : rows) {
                    row.dwInOctets += 700'000'000;
                    row.dwOutOctets += 90'000'000;
                }
                history.feed(rows);
                history.flush();
            }
        }
        state.counters["file_bytes"] =
            double(std::filesystem::file_size(folder.path / "history.sqlite3"));
    }
}
BENCHMARK(BM_YearOf20Adapters)->Iterations(1)->Unit(benchmark::kSecond);

// The bytes this process has passed to write() so far (/proc/self/io's wchar).
double writtenBytes()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

// The interface readings the last batch left on file.
double readingsOnFile(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    double count = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT sum(length(readings)) / 29 FROM interface_counters", -1, &s,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

MIB_IFROW churnRow(DWORD index)
{
    MIB_IFROW row = brisvale::testing::makeIfRow(index);
    const std::string name = "veth" + std::to_string(index);
    std::copy(name.begin(), name.end(), row.wszName);
    row.dwPhysAddrLen = 6;
    const UCHAR mac[6] = {2,           0, UCHAR(index >> 24), UCHAR(index >> 16), UCHAR(index >> 8),
                          UCHAR(index)};
    std::copy(mac, mac + 6, row.bPhysAddr);
    brisvale::testing::setDescription(row, "veth (veth)");
    return row;
}

// Where containers come and go: 2,000 veth ends made and deleted a minute (each lives a minute:
// 34 made and 34 deleted a cycle, about 2,040 there at a time, every one with traffic) beside
// two adapters that stay, for an hour of one-second cycles with a batch a minute. For the
// second minute's batch and the last one: the heap in use after the batch (glibc's mallinfo2;
// SQLite's share of it, its page cache mostly, apart), the bytes the batch passed to write() (its
// transaction, its WAL frames and their fsync), and the interface readings on file after it. The
// figures, not the time, are the result.
void BM_ChurnForAnHour(benchmark::State& state)
{
    constexpr int Minutes = 60;
    constexpr int PerCycle = 34;
    for (auto _ : state) {
        Folder folder;
        system_clock::time_point wall = system_clock::now();
        TrafficHistory history(benchOptions(folder, &wall));
        std::vector<MIB_IFROW> fixed = adapters(2);
        std::deque<MIB_IFROW> churn;
        DWORD next = 10'000;
        std::vector<MIB_IFROW> rows;
        const auto minute = [&](int m) {
            for (int second = 0; second < 60; ++second) {
                for (int i = 0; i < PerCycle; ++i) {
                    if (churn.size() >= std::size_t{60} * PerCycle)
                        churn.pop_front();
                    churn.push_back(churnRow(next++));
                }
                rows.assign(fixed.begin(), fixed.end());
                rows.insert(rows.end(), churn.begin(), churn.end());
                history.feed(rows);
                advance(fixed);
                for (MIB_IFROW& row : churn) {
                    row.dwInOctets += 1500;
                    row.dwOutOctets += 1500;
                }
                wall += seconds(1);
            }
            const double before = writtenBytes();
            if (!history.flush())
                state.SkipWithError(history.message().c_str());
            const double written = writtenBytes() - before;
            const char* when = m == 1 ? "start" : "end";
            if (m == 1 || m == Minutes - 1) {
                state.counters[std::string("batch_write_bytes_") + when] = written;
                state.counters[std::string("heap_bytes_") + when] = double(mallinfo2().uordblks);
                state.counters[std::string("sqlite_bytes_") + when] = double(sqlite3_memory_used());
                state.counters[std::string("file_readings_") + when] =
                    readingsOnFile(folder.path / "history.sqlite3");
                state.counters[std::string("live_interfaces_") + when] = double(rows.size());
            }
        };
        for (int m = 0; m < Minutes; ++m)
            minute(m);
    }
}
BENCHMARK(BM_ChurnForAnHour)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
