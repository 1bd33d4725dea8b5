// The main window's poll cycle over the scripted interface table, on Qt's offscreen platform, at
// 20, 200 and 2,000 interfaces, each with an IPv4 address of its own:
// - BM_PollAdaptersSteady: a cycle once every record and tab exists and the counters advance;
// - BM_PollAdaptersSteadyPainted: the same, followed by the painting of what it changed;
// - BM_PollAdaptersSteadyPaintedGraph: the same with the graph page on show;
// - BM_PollAdaptersFirst: the first cycle of a fresh window, which makes every record and tab;
// - BM_PollAdaptersSteadyWithHistory: the steady cycle of a window that keeps a traffic history
//   (in a temporary folder), on the traffic page and on the history page, between its batches.
//
// The window's own timer is stopped: the benchmark runs the cycles itself.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QTest>

#include "MainFormUnit.h"
#include "PlatformDouble.h"
#include "Timer.h"

namespace {

using namespace brisvale::testing;

// Interface i (from 1) has the address 10.x.y.z made from i, and traffic on its counters.
void plugInterfaces(int count)
{
    resetPlatform();
    for (int i = 1; i <= count; ++i) {
        const auto index = static_cast<DWORD>(i);
        MIB_IFROW row = makeIfRow(index, index * 1000, index * 500, 1000000000);
        setDescription(row, "Virtual Ethernet Device");
        const std::string name = "veth" + std::to_string(i);
        std::copy(name.begin(), name.end(), row.wszName);
        ifTable().rows.push_back(row);
        addrTable().rows.push_back(makeAddrRow(index, 10, static_cast<BYTE>(i >> 16),
                                               static_cast<BYTE>(i >> 8), static_cast<BYTE>(i)));
    }
}

void advanceCounters()
{
    for (MIB_IFROW& row : ifTable().rows) {
        row.dwInOctets += 1500 * (row.dwIndex % 7 + 1);
        row.dwOutOctets += 600 * (row.dwIndex % 5 + 1);
    }
}

// The double records every call; a long run must not keep them all.
void forgetCalls()
{
    ifTable().calls.clear();
    addrTable().calls.clear();
}

std::unique_ptr<TMainForm>
shownWindow(std::unique_ptr<brisvale::history::TrafficHistory> history = nullptr)
{
    auto form = std::make_unique<TMainForm>(nullptr, std::move(history));
    form->Timer->SetEnabled(false);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    return form;
}

enum class History { None, Kept, Shown };

void steady(benchmark::State& state, bool painted, History history = History::None,
            bool graph = false)
{
    const int count = static_cast<int>(state.range(0));
    plugInterfaces(count);
    std::filesystem::path folder;
    std::unique_ptr<brisvale::history::TrafficHistory> kept;
    if (history != History::None) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brisvale-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            state.SkipWithError("no temporary folder");
            return;
        }
        folder = pattern;
        brisvale::history::HistoryOptions options;
        options.file = folder / "history.sqlite3";
        options.batchInterval =
            std::chrono::hours(24 * 365);  // no batch inside the measured cycles
        kept = std::make_unique<brisvale::history::TrafficHistory>(options);
    }
    auto form = shownWindow(std::move(kept));
    if (form && history == History::Shown)
        form->pc->setCurrentWidget(form->tsHistory);
    if (form && graph)
        form->pc->setCurrentWidget(form->tsGraph);
    if (!form) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    form->PollAdapters();
    QApplication::processEvents();
    if (form->TrafficTabs->Count() != count) {
        state.SkipWithError("not every interface got its tab");
        return;
    }
    for (auto _ : state) {
        advanceCounters();
        form->PollAdapters();
        if (painted)
            QApplication::processEvents();  // draws what the cycle changed
        forgetCalls();
    }
    state.SetItemsProcessed(state.iterations() * count);
    form.reset();
    resetPlatform();
    if (!folder.empty())
        std::filesystem::remove_all(folder);
}

void BM_PollAdaptersSteady(benchmark::State& state)
{
    steady(state, false);
}
BENCHMARK(BM_PollAdaptersSteady)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PollAdaptersSteadyWithHistory(benchmark::State& state)
{
    steady(state, false, History::Kept);
}
BENCHMARK(BM_PollAdaptersSteadyWithHistory)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_PollAdaptersSteadyHistoryPageShown(benchmark::State& state)
{
    steady(state, false, History::Shown);
}
BENCHMARK(BM_PollAdaptersSteadyHistoryPageShown)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_PollAdaptersSteadyPainted(benchmark::State& state)
{
    steady(state, true);
}
BENCHMARK(BM_PollAdaptersSteadyPainted)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_PollAdaptersSteadyPaintedGraph(benchmark::State& state)
{
    steady(state, true, History::None, true);
}
BENCHMARK(BM_PollAdaptersSteadyPaintedGraph)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PollAdaptersFirst(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    plugInterfaces(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = shownWindow();
        forgetCalls();
        state.ResumeTiming();
        if (!form) {
            state.SkipWithError("the window was not exposed");
            break;
        }
        form->PollAdapters();
        state.PauseTiming();
        const bool whole = form->TrafficTabs->Count() == count;
        form.reset();
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("not every interface got its tab");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    resetPlatform();
}
BENCHMARK(BM_PollAdaptersFirst)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
