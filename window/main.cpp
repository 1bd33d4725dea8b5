// The program entry: the command line, the application object, the main window, the message loop;
// or, with --history or --adapters, the traffic history's tables or the interface table on
// standard output and no window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QTextStream>

#include "AdaptersText.h"
#include "CommandLine.h"
#include "Console.h"
#include "EndRequests.h"
#include "ErrorReport.h"
#include "HistoryText.h"
#include "MainFormUnit.h"
#include "TrafficHistory.h"

namespace {

// Prints every adapter's tables from the history file, read only; 1, with the reason on standard
// error, when there is no history to read, the file cannot be read completely or the tables
// cannot be written out.
int printHistory(bool json)
{
    brisvale::history::HistoryOptions options;
    options.readOnly = true;
    const brisvale::history::TrafficHistory history(options);
    const auto tables = history.allTables();
    if (history.readable() && history.readFailed()) {
        std::fprintf(stderr, "brisvale: %s\n",
                     brisvale::history::terminalSafe(history.message()).c_str());
        return 1;
    }
    const std::string text = json ? brisvale::history::historyJson(tables, history.message())
                                  : brisvale::history::historyText(tables, history.message());
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (!written || !flushed || !closed) {
        std::fprintf(stderr, "brisvale: cannot write the history: %s\n",
                     std::strerror(error != 0 ? error : errno));
        return 1;
    }
    return history.readable() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read before any window exists, so that --help, --version, --history and --adapters need no
    // display.
    TCommandLine commandLine;
    if (argc > 1)
        UseStartingConsole();
    {
        QCoreApplication reader(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        commandLine = ParseCommandLine(QCoreApplication::arguments(), out, err);
    }
    if (commandLine.ExitStatus)
        return *commandLine.ExitStatus;
    if (commandLine.History)
        return printHistory(commandLine.Json);
    if (commandLine.Adapters)
        return PrintAdapters(commandLine.Json, stdout, stderr);

    // The window redraws a few small areas a second. Sent over the X connection they cost less
    // than through shared memory, where every redraw first waits for the server to be done with
    // the last one; what is drawn is the same either way.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    TApplication application(argc, argv);
    brisvale::history::HistoryOptions options;
    QPointer<TMainForm> MainForm =
        new TMainForm(nullptr, std::make_unique<brisvale::history::TrafficHistory>(options));
    application.setWindowIcon(MainForm->windowIcon());
    // A tool window does not end the loop by itself when it closes; its destruction does.
    MainForm->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(MainForm.data(), &QObject::destroyed, &application, &QApplication::quit);
    // Ended from outside, the program ends as its closed window ends it, history written: the
    // window goes at once, not later in the loop, since a system that ends the session ends the
    // process as soon as the request returns.
    TEndRequests endRequests;
    QObject::connect(&endRequests, &TEndRequests::Requested, &application, [&MainForm] {
        if (MainForm)
            MainForm->close();
        delete MainForm.data();
    });
    MainForm->show();
    const int result = application.exec();
    delete MainForm.data();
    return result;
}
