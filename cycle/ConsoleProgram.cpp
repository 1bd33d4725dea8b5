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
#include "Language.h"
#include "PlanCommand.h"
#include "Serve.h"
#include "Settings.h"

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
        if (commandLine.exitStatus)
            return *commandLine.exitStatus;
        if (!commandLine.history && !commandLine.adapters && !commandLine.plan &&
            !commandLine.plans && !commandLine.serve) {
            // The window is the other program's.
            const QString program = QCoreApplication::applicationName();
            cli::writeText((program + QStringLiteral(": no option given; the window is "
                                                     "brisvale.exe's (see --help)\n"))
                               .toStdString(),
                           stderr);
            return cli::CommandLineMistake;
        }
        if (commandLine.adapters)
            return cli::printAdapters(commandLine.json, stdout, stderr);
        brisvale::settings::Settings settings(brisvale::settings::defaultPath());
        if (commandLine.history) {
            cli::useLanguage(commandLine.language.value_or(
                cli::languageNamed(settings.language()).value_or(cli::Language::Chinese)));
            return cli::printHistory(commandLine.csv    ? cli::HistoryFormat::Csv
                                     : commandLine.json ? cli::HistoryFormat::Json
                                                        : cli::HistoryFormat::Text,
                                     stdout, stderr);
        }
        if (commandLine.plan)
            return cli::setPlan(*commandLine.plan, settings, stdout, stderr);
        if (commandLine.plans)
            return cli::printPlans(commandLine.json, settings, stdout, stderr);
    }
    return brisvale::cycle::serve(argc, argv, *commandLine.serve);
}
