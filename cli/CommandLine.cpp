#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "Figures.h"

namespace brisvale::cli {

QString programVersion()
{
    return QStringLiteral(BRISVALE_VERSION);
}

CommandLine parseCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the traffic of this computer's network adapters, once a second."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    const QCommandLineOption history(
        QStringLiteral("history"),
        QStringLiteral("Prints every adapter's traffic per day and month, and ends."));
    const QCommandLineOption adapters(
        QStringLiteral("adapters"),
        QStringLiteral(
            "Prints the network interfaces with their link speeds and counters, and ends."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral(
            "With --history or --adapters: prints JSON, amounts in bytes, speeds in bit/s."));
    const QCommandLineOption serve(
        QStringLiteral("serve"),
        QStringLiteral(
            "Runs without a window and serves the figures for Prometheus at "
            "http://ADDRESS:PORT/metrics (ADDRESS 127.0.0.1 when left out) until ended."),
        QStringLiteral("[ADDRESS:]PORT"));
    parser.addOptions({help, version, history, adapters, json, serve});

    const QString program = arguments.isEmpty() ? QStringLiteral("brisvale")
                                                : QFileInfo(arguments.constFirst()).fileName();
    CommandLine commandLine;
    QString mistake;
    if (!parser.parse(arguments))
        mistake = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        mistake = QStringLiteral("Unexpected argument '%1'.")
                      .arg(parser.positionalArguments().constFirst());
    else if (parser.isSet(history) && parser.isSet(adapters))
        mistake = QStringLiteral("--history and --adapters go one at a time.");
    else if (parser.isSet(json) && !parser.isSet(history) && !parser.isSet(adapters))
        mistake = QStringLiteral("--json goes with --history or --adapters.");
    else if (parser.isSet(serve) && (parser.isSet(history) || parser.isSet(adapters)))
        mistake = QStringLiteral("--serve goes without --history and --adapters.");
    else if (parser.isSet(serve) && !metrics::listenAddressOf(parser.value(serve).toStdString()))
        mistake = QStringLiteral("--serve takes [ADDRESS:]PORT, an IPv4 address or host name and "
                                 "a port from 1 to 65535, not '%1'.")
                      .arg(parser.value(serve));
    if (!mistake.isEmpty()) {
        err << program << ": " << mistake << "\n"
            << "Try '" << program << " --help' for more information.\n";
        err.flush();
        commandLine.exitStatus = CommandLineMistake;
    } else if (parser.isSet(help)) {
        out << parser.helpText();
        out.flush();
        commandLine.exitStatus = 0;
    } else if (parser.isSet(version)) {
        out << "Brisvale " << programVersion() << "\n";
        out.flush();
        commandLine.exitStatus = 0;
    } else {
        commandLine.history = parser.isSet(history);
        commandLine.adapters = parser.isSet(adapters);
        commandLine.json = parser.isSet(json);
        if (parser.isSet(serve))
            commandLine.serve = metrics::listenAddressOf(parser.value(serve).toStdString());
    }
    return commandLine;
}

}  // namespace brisvale::cli
