// The program entry: the command line, the application object, the main window, the message loop;
// or, with --history or --adapters, the traffic history's tables or the interface table on
// standard output and no window; or, with --serve, the poll cycle and the metrics endpoint
// without a window.
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QTextStream>

#include "AdaptersText.h"
#include "CommandLine.h"
#include "Console.h"
#include "EndRequests.h"
#include "Endpoint.h"
#include "ErrorReport.h"
#include "HistoryCommand.h"
#include "Language.h"
#include "MainFormUnit.h"
#include "PlanCommand.h"
#include "Serve.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "SleepWatch.h"
#include "TrafficHistory.h"
#include "TrayIcon.h"

int main(int argc, char** argv)
{
    // Read before any window exists, so that --help, --version, --history and --adapters need no
    // display.
    namespace cli = brisvale::cli;
    cli::CommandLine commandLine;
    if (argc > 1)
        cli::useStartingConsole();
    std::unique_ptr<brisvale::settings::Settings> settings;
    // The language of this run: the command line's, else the settings', else Chinese.
    cli::Language language = cli::Language::Chinese;
    {
        QCoreApplication reader(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        commandLine = cli::parseCommandLine(QCoreApplication::arguments(), out, err);
        if (commandLine.exitStatus)
            return *commandLine.exitStatus;
        if (commandLine.adapters)
            return cli::printAdapters(commandLine.json, stdout, stderr);
        settings =
            std::make_unique<brisvale::settings::Settings>(brisvale::settings::defaultPath());
        language = commandLine.language.value_or(
            cli::languageNamed(settings->language()).value_or(cli::Language::Chinese));
        if (commandLine.history) {
            cli::useLanguage(language);
            return cli::printHistory(commandLine.csv    ? cli::HistoryFormat::Csv
                                     : commandLine.json ? cli::HistoryFormat::Json
                                                        : cli::HistoryFormat::Text,
                                     stdout, stderr);
        }
        if (commandLine.plan)
            return cli::setPlan(*commandLine.plan, *settings, stdout, stderr);
        if (commandLine.plans)
            return cli::printPlans(commandLine.json, *settings, stdout, stderr);
    }
    if (commandLine.serve)
        return brisvale::cycle::serve(argc, argv, *commandLine.serve);

    // The window redraws a few small areas a second. Sent over the X connection they cost less
    // than through shared memory, where every redraw first waits for the server to be done with
    // the last one; what is drawn is the same either way.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    TApplication application(argc, argv);
    cli::useLanguage(language);
    // One window per user, session and history: a second start shows the first window and ends.
    brisvale::history::HistoryOptions options;
    brisvale::window::SingleInstance instance(brisvale::window::instanceServerName(
        QString::fromStdWString(brisvale::history::defaultHistoryFile().parent_path().wstring())));
    if (!instance.claim())
        return 0;
    // The window may be in the tray only; the program ends when the window is destroyed.
    application.setQuitOnLastWindowClosed(false);
    // The window serves its figures for Prometheus too when the settings ask for it; an address
    // it cannot listen on is said on standard error, and the window runs without.
    brisvale::metrics::Board board;
    std::unique_ptr<brisvale::metrics::Endpoint> endpoint;
    if (const QString listen = settings->metricsListen(); !listen.isEmpty()) {
        std::string why = "cannot serve metrics: [metrics] listen is not [ADDRESS:]PORT";
        if (const auto address = brisvale::metrics::listenAddressOf(listen.toStdString()))
            endpoint = brisvale::metrics::openEndpoint(*address, board,
                                                       cli::programVersion().toStdString(), why);
        if (!endpoint)
            std::fprintf(stderr, "brisvale: %s\n", why.c_str());
    }
    QPointer<TMainForm> MainForm = new TMainForm(
        nullptr, std::make_unique<brisvale::history::TrafficHistory>(options), std::move(settings));
    if (endpoint)
        MainForm->readingCycle().setBoard(&board);
    application.setWindowIcon(MainForm->windowIcon());
    auto* tray = new brisvale::window::TrayIcon(MainForm);
    QObject::connect(&instance, &brisvale::window::SingleInstance::showRequested, tray,
                     [tray] { tray->showWindow(); });
    // A tool window does not end the loop by itself when it closes; its destruction does.
    MainForm->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(MainForm.data(), &QObject::destroyed, &application, &QApplication::quit);
    // Ended from outside, the program ends as its closed window ends it, history written: the
    // window goes at once, not later in the loop, since a system that ends the session ends the
    // process as soon as the request returns.
    cli::EndRequests endRequests;
    QObject::connect(&endRequests, &cli::EndRequests::requested, &application, [&MainForm] {
        if (MainForm)
            MainForm->close();
        delete MainForm.data();
    });
    // What was counted since the last batch is written before the system sleeps: a machine that
    // never wakes again would lose it.
    brisvale::window::SleepWatch sleepWatch([&MainForm] {
        if (MainForm && MainForm->History)
            MainForm->History->flush();
    });
    MainForm->show();
    const int result = application.exec();
    endpoint.reset();
    delete MainForm.data();
    return result;
}
