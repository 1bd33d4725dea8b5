// The program entry: the application object, the main window, the message loop; or, with
// --history, the traffic history's tables on standard output and no window.
#include <cstdio>
#include <cstring>
#include <string>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QPointer>

#include "ErrorReport.h"
#include "HistoryText.h"
#include "MainFormUnit.h"
#include "TrafficHistory.h"

namespace {

bool asksForHistory(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--history") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

// Prints every adapter's tables from the history file, read only; 1 when there is no history
// to read.
int printHistory(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brisvale, a network-traffic monitor"));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("history"),
         QStringLiteral("Print every adapter's traffic per day and month, and exit.")});
    parser.addOption(
        {QStringLiteral("json"), QStringLiteral("With --history: print JSON, amounts in bytes.")});
    parser.process(application);

    brisvale::history::HistoryOptions options;
    options.readOnly = true;
    const brisvale::history::TrafficHistory history(options);
    const auto tables = history.allTables();
    const std::string text = parser.isSet(QStringLiteral("json"))
                                 ? brisvale::history::historyJson(tables, history.message())
                                 : brisvale::history::historyText(tables, history.message());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return history.readable() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (asksForHistory(argc, argv))
        return printHistory(argc, argv);

    TApplication application(argc, argv);
    brisvale::history::HistoryOptions options;
    QPointer<TMainForm> MainForm =
        new TMainForm(nullptr, std::make_unique<brisvale::history::TrafficHistory>(options));
    application.setWindowIcon(MainForm->windowIcon());
    // A tool window does not end the loop by itself when it closes; its destruction does.
    MainForm->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(MainForm.data(), &QObject::destroyed, &application, &QApplication::quit);
    MainForm->show();
    const int result = application.exec();
    delete MainForm.data();
    return result;
}
