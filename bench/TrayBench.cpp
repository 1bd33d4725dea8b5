// What the tray icon adds to the window's poll cycle, side by side: the steady cycle of a window
// that keeps a traffic history (as the program does), painted, at 21 interfaces, with and without
// its tray icon, under traffic on every interface. The program cycles once a second and makes the
// tooltip at most every two seconds: here the tooltip is made every other cycle, as under traffic
// it is (its figures and today's totals, read from the history).
// BM_Cycle/<traffic>/<tray>:
// - traffic 0: every rate steady, so the picture stays (as it mostly does: a step is a fourfold
//   rate); traffic 1: the adapter on show's rate moves between two steps every cycle, so that
//   every cycle draws and hands over a new picture, the most the icon can cost;
// - tray 0: the window alone; 1: with its icon; 2: with its icon and the tooltip made every cycle,
//   beyond what the program ever does.
//
// On Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise: under an X server with a
// tray (trayer, say) and QT_QPA_PLATFORM=xcb the icon is handed to a real tray.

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
#include "TrafficHistory.h"
#include "TrayIcon.h"

namespace {

using namespace brisvale::testing;

constexpr int Interfaces = 21;

void plugInterfaces()
{
    resetPlatform();
    for (int i = 1; i <= Interfaces; ++i) {
        const auto index = static_cast<DWORD>(i);
        MIB_IFROW row = makeIfRow(index, index * 1000, index * 500, 1000000000);
        setDescription(row, "Virtual Ethernet Device");
        ifTable().rows.push_back(row);
        addrTable().rows.push_back(makeAddrRow(index, 10, 0, 0, static_cast<BYTE>(i)));
    }
}

enum class Tray { None, Shown, TipEveryCycle };

void BM_Cycle(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    const auto tray = static_cast<Tray>(state.range(1));
    plugInterfaces();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brisvale-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    brisvale::history::HistoryOptions options;
    options.file = folder / "history.sqlite3";
    options.batchInterval = std::chrono::hours(24 * 365);  // no batch inside the measured cycles
    auto form = std::make_unique<TMainForm>(
        nullptr, std::make_unique<brisvale::history::TrafficHistory>(options));
    form->Timer->SetEnabled(false);
    form->Timer->OnTimer = nullptr;
    brisvale::window::TrayIcon* icon = nullptr;
    if (tray != Tray::None)
        icon = new brisvale::window::TrayIcon(form.get(), [] { return true; });
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    form->PollAdapters();
    QApplication::processEvents();
    bool even = false;
    for (auto _ : state) {
        for (MIB_IFROW& row : ifTable().rows) {
            const DWORD step = row.dwIndex == 1 && moving && even ? 300000 : 3000;
            row.dwInOctets += step;
            row.dwOutOctets += step / 3;
        }
        if (icon != nullptr)
            icon->setTipInterval(even || tray == Tray::TipEveryCycle ? std::chrono::milliseconds(0)
                                                                     : std::chrono::hours(1));
        even = !even;
        form->PollAdapters();
        QApplication::processEvents();
        ifTable().calls.clear();
        addrTable().calls.clear();
    }
    state.SetItemsProcessed(state.iterations());
    form.reset();
    resetPlatform();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_Cycle)
    ->ArgNames({"traffic", "tray"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
