/*
 * Reads the program's command line with a QCommandLineParser that knows every option. After
 * parsing, checks run in a fixed order, and the first mistake found is the only one reported. A
 * mistake wins over --help, which wins over --version. Only when none of these applies are the
 * mode flags, the language and the listen address copied into the result. The --plan option's
 * value and positional arguments are checked separately by planRequest, which turns them into a
 * PlanRequest.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include "DataPlan.h"
#include "Figures.h"

namespace brisvale::cli {

QString programVersion()
{
    // BRISVALE_VERSION must be defined as a string when this file is compiled.
    return QStringLiteral(BRISVALE_VERSION);
}

namespace {

// The plan that `--plan ADAPTER LIMIT [START-DAY]` asks for; a mistake says what is wrong.
std::optional<PlanRequest> planRequest(const QString& adapter, const QStringList& arguments,
                                       bool receivedOnly, QString& mistake)
{
    // The limit stays empty unless an amount is parsed, and an empty limit means the plan is to be
    // removed.
    PlanRequest request;
    request.adapter = adapter;
    request.receivedOnly = receivedOnly;
    // The name is trimmed first, so a name of blanks alone is refused.
    if (adapter.trimmed().isEmpty()) {
        mistake = QStringLiteral("--plan needs an adapter's name.");
        return std::nullopt;
    }
    // value(0) gives an empty string rather than failing when no LIMIT follows.
    const QString limit = arguments.value(0);
    if (limit == QLatin1String("none")) {
        // "none" takes neither a start day nor --received-only; "--plan eth0 none 5" is refused.
        if (arguments.size() > 1 || receivedOnly) {
            mistake = QStringLiteral("--plan %1 none takes nothing more.").arg(adapter);
            return std::nullopt;
        }
        return request;
    }
    // parseAmount gives an empty optional for a text that is not an amount, and that text is then
    // quoted back to the user.
    request.limit = history::parseAmount(limit.toStdString());
    if (!request.limit) {
        mistake = QStringLiteral("'%1' is no limit: write bytes, or an amount like 500MB, 50GB "
                                 "or 1.5TB, or none.")
                      .arg(limit);
        return std::nullopt;
    }
    if (arguments.size() > 1) {
        bool read = false;
        request.startDay = arguments.at(1).toInt(&read);
        // The round trip through QString::number refuses texts that toInt accepts but that are not
        // written plainly: "05" reads as 5, and then "5" differs from "05".
        if (!read || request.startDay < 1 || request.startDay > 31 ||
            arguments.at(1) != QString::number(request.startDay)) {
            mistake = QStringLiteral("'%1' is no start day: write a day of the month, 1 to 31.")
                          .arg(arguments.at(1));
            return std::nullopt;
        }
    }
    return request;
}

}  // namespace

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
            "With --history, --adapters or --plans: prints JSON, amounts in bytes, speeds in "
            "bit/s."));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("The language of the window and of --history for this run: zh (the "
                       "default) or en."),
        QStringLiteral("zh|en"));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QStringLiteral("With --history: prints one line per adapter and day as CSV "
                       "(adapter,mac,day,received,sent), amounts in bytes."));
    const QCommandLineOption plan(
        QStringLiteral("plan"),
        QStringLiteral("Followed by LIMIT [START-DAY]: sets the adapter's data plan, LIMIT bytes "
                       "or an amount like 50GB from day START-DAY (1 to 31, default 1) of each "
                       "month; followed by none: removes it. Written to the settings, and ends."),
        QStringLiteral("ADAPTER"));
    const QCommandLineOption receivedOnly(
        QStringLiteral("received-only"),
        QStringLiteral("With --plan: the plan counts what the adapter received only."));
    const QCommandLineOption plans(
        QStringLiteral("plans"),
        QStringLiteral("Prints every data plan with its cycle's use, and ends."));
    const QCommandLineOption serve(
        QStringLiteral("serve"),
        QStringLiteral(
            "Runs without a window and serves the figures for Prometheus at "
            "http://ADDRESS:PORT/metrics (ADDRESS 127.0.0.1 when left out) until ended."),
        QStringLiteral("[ADDRESS:]PORT"));
    // An option missing from this list is unknown to parse(), which then fails with its own error
    // text.
    parser.addOptions(
        {help, version, history, adapters, json, csv, plan, receivedOnly, plans, serve, language});

    // Messages name the program by the file name of the first argument, for example "brisvale"
    // from a full path; when there are no arguments at all, "brisvale" is used.
    const QString program = arguments.isEmpty() ? QStringLiteral("brisvale")
                                                : QFileInfo(arguments.constFirst()).fileName();
    CommandLine commandLine;
    QString mistake;
    // This counts how many of the five modes are set, and more than one is a mistake.
    const auto modes = [&] {
        int set = 0;
        for (const QCommandLineOption* mode : {&history, &adapters, &plan, &plans, &serve})
            set += parser.isSet(*mode) ? 1 : 0;
        return set;
    };
    // After --plan ADAPTER: LIMIT and START-DAY.
    const auto planArguments = [&]() -> qsizetype { return parser.isSet(plan) ? 2 : 0; };
    // Each check in this chain runs only if the ones before found nothing. The plan request is
    // built only after the combination checks pass, and the branches after --plan are not reached
    // when --plan is set.
    if (!parser.parse(arguments))
        mistake = parser.errorText();
    else if (parser.isSet(plan) && parser.positionalArguments().isEmpty())
        mistake = QStringLiteral("--plan needs an adapter and a limit.");
    else if (parser.positionalArguments().size() > planArguments())
        mistake = QStringLiteral("Unexpected argument '%1'.")
                      .arg(parser.positionalArguments().at(planArguments()));
    else if (modes() > 1)
        mistake =
            QStringLiteral("--history, --adapters, --plan, --plans and --serve go one at a time.");
    else if (parser.isSet(json) && !parser.isSet(history) && !parser.isSet(adapters) &&
             !parser.isSet(plans))
        mistake = QStringLiteral("--json goes with --history, --adapters or --plans.");
    else if (parser.isSet(csv) && !parser.isSet(history))
        mistake = QStringLiteral("--csv goes with --history.");
    else if (parser.isSet(csv) && parser.isSet(json))
        mistake = QStringLiteral("--csv and --json go one at a time.");
    else if (parser.isSet(receivedOnly) && !parser.isSet(plan))
        mistake = QStringLiteral("--received-only goes with --plan.");
    else if (parser.isSet(plan))
        commandLine.plan = planRequest(parser.value(plan), parser.positionalArguments(),
                                       parser.isSet(receivedOnly), mistake);
    else if (parser.isSet(language) && !languageNamed(parser.value(language)))
        mistake =
            QStringLiteral("Unknown language '%1': use zh or en.").arg(parser.value(language));
    else if (parser.isSet(serve) && !metrics::listenAddressOf(parser.value(serve).toStdString()))
        mistake = QStringLiteral("--serve takes [ADDRESS:]PORT, an IPv4 address or host name and "
                                 "a port from 1 to 65535, not '%1'.")
                      .arg(parser.value(serve));
    // A mistake is reported even alongside --help: "--help --bogus" prints the one-line mistake
    // and ends with status 2.
    if (!mistake.isEmpty()) {
        // One line, which a script can show as it is.
        err << program << ": " << mistake << " See '" << program << " --help'.\n";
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
        // By now plan has been set in the chain, or left empty if planRequest found a mistake.
        commandLine.history = parser.isSet(history);
        commandLine.adapters = parser.isSet(adapters);
        commandLine.json = parser.isSet(json);
        commandLine.csv = parser.isSet(csv);
        commandLine.plans = parser.isSet(plans);
        if (parser.isSet(language))
            commandLine.language = languageNamed(parser.value(language));
        // The address was already checked in the chain, so this second call yields a value.
        if (parser.isSet(serve))
            commandLine.serve = metrics::listenAddressOf(parser.value(serve).toStdString());
    }
    return commandLine;
}

}  // namespace brisvale::cli
