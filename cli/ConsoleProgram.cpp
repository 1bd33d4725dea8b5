// brisvale-cli.exe: the command line of the program as a console program of its own (Windows). A
// command prompt or PowerShell waits for it and sees its exit status, which it does not for the
// window program; it answers the same options, and starts no window.

#include <string>

#include <QCoreApplication>
#include <QString>
#include <QTextStream>

#include "AdaptersText.h"
#include "CommandLine.h"
#include "Console.h"
#include "HistoryCommand.h"

int main(int argc, char** argv)
{
    namespace cli = brisvale::cli;
    cli::CommandLine commandLine;
    {
        QCoreApplication reader(argc, argv);
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        commandLine = cli::parseCommandLine(QCoreApplication::arguments(), out, err);
        cli::writeText(outText.toStdString(), stdout);
        cli::writeText(errText.toStdString(), stderr);
        if (!commandLine.exitStatus && !commandLine.history && !commandLine.adapters) {
            // The window is the other program's.
            const QString program = QCoreApplication::applicationName();
            cli::writeText((program +
                            QStringLiteral(": no option given; the window is "
                                           "brisvale.exe's.\nTry '") +
                            program + QStringLiteral(" --help' for more information.\n"))
                               .toStdString(),
                           stderr);
            return cli::CommandLineMistake;
        }
    }
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    if (commandLine.history)
        return cli::printHistory(commandLine.json, stdout, stderr);
    return cli::printAdapters(commandLine.json, stdout, stderr);
}
