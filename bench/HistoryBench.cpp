// The traffic history's costs: one batch (the transaction that writes a minute of accounting)
// at 20, 200 and 2,001 adapters, the poll cycle's share outside the batch (feed), and the size
// of the file after a year of history for 20 adapters. The file lies in a temporary folder on
// the disk that holds /tmp (TMPDIR to choose another); each batch waits for the disk (fsync).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace
