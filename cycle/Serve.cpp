#include "Serve.h"

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include "CommandLine.h"
#include "EndRequests.h"
#include "Endpoint.h"
#include "ReadingCycle.h"
#include "Settings.h"
#include "TrafficHistory.h"

namespace brisvale::cycle {

int serve(int& argc, char** argv, const std::string& address)
{
    QCoreApplication application(argc, argv);
    // Requests to end are taken from the start: one that comes while the history opens, or right
    // after the line that says the program serves, ends it as it always ends, history written.
    cli::EndRequests endRequests;
    QObject::connect(&endRequests, &cli::EndRequests::requested, &application,
                     &QCoreApplication::quit);
    const std::string version = cli::programVersion().toStdString();
    metrics::Board board;
    std::string why;
    // Listening comes first: a port in use ends the program before it touches the history.
    std::unique_ptr<metrics::Endpoint> endpoint =
        metrics::openEndpoint(address, board, version, why);
    if (!endpoint) {
        std::fprintf(stderr, "brisvale: %s\n", why.c_str());
        return 1;
    }
    // The view's choice of hardware adapters only holds here as in the window: the history
    // counts the same interfaces whichever of the two runs.
    settings::Settings settings(settings::defaultPath());
    history::TrafficHistory history{history::HistoryOptions{}};
    if (!history.message().empty())
        std::fprintf(stderr, "brisvale: %s\n", history.message().c_str());
    ReadingCycle cycle(&history);
    cycle.setBoard(&board);
    // The data plans' cycles, followed when another program changes them (brisvale --plan).
    cycle.setPlans(&settings.plans());
    QFileSystemWatcher settingsWatch;
    const QFileInfo settingsFile(settings.path());
    const auto watch = [&] {
        if (settingsFile.exists() && settingsWatch.files().isEmpty())
            settingsWatch.addPath(settingsFile.absoluteFilePath());
        if (settingsFile.absoluteDir().exists() && settingsWatch.directories().isEmpty())
            settingsWatch.addPath(settingsFile.absolutePath());
    };
    watch();
    const auto changed = [&] {
        watch();
        settings.reload();
        cycle.setPlans(&settings.plans());
    };
    QObject::connect(&settingsWatch, &QFileSystemWatcher::fileChanged, changed);
    QObject::connect(&settingsWatch, &QFileSystemWatcher::directoryChanged, changed);
    // The first cycle at once: from the line on, a scrape has figures.
    cycle.step(settings.hardwareOnly());
    std::printf("Brisvale %s serves metrics at http://%s/metrics\n", version.c_str(),
                address.c_str());
    std::fflush(stdout);
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, [&] { cycle.step(settings.hardwareOnly()); });
    timer.start();
    QCoreApplication::exec();

    timer.stop();
    endpoint.reset();
    // The batch of a normal end: what was counted since the last minute's batch.
    history.flush();
    return 0;
}

}  // namespace brisvale::cycle
