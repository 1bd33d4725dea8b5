#pragma once
// The program's command line. It has --help, --version, --history [--json | --csv],
// --adapters [--json], --plan ADAPTER LIMIT [START-DAY] [--received-only], --plans [--json],
// --serve [ADDRESS:]PORT and --language zh|en; an option that
// the program does not know, or any other argument, is a mistake: the program says so and ends
// with status 2.
//
// A further option is a QCommandLineOption in CommandLine.cpp's list and, when it carries a
// value, a field here.

#include <cstdint>
#include <optional>
#include <string>

#include <QStringList>
#include <QTextStream>

#include "Language.h"

namespace brisvale::cli {

// The exit status of a command line that the program does not understand.
inline constexpr int CommandLineMistake = 2;

// `--plan ADAPTER LIMIT [START-DAY] [--received-only]`, checked: LIMIT is an amount of bytes, or
// none to remove the plan.
struct PlanRequest {
    QString adapter;
    std::optional<std::uint64_t> limit;  // none: remove the plan
    int startDay = 1;
    bool receivedOnly = false;
};

struct CommandLine {
    // Set when the program is to end at once with this status: after the help or the version
    // text, or after a mistake.
    std::optional<int> exitStatus;
    // Print the traffic history's tables instead of showing the window; as JSON with Json.
    bool history = false;
    // Print the interface table instead of showing the window.
    bool adapters = false;
    bool json = false;
    // --history as CSV, one line per adapter and day.
    bool csv = false;
    // Set or remove an adapter's data plan, or list them all.
    std::optional<PlanRequest> plan;
    bool plans = false;
    // The language of the window's and --history's texts for this run, over the settings' choice.
    std::optional<Language> language;
    // Serve metrics on this address ("ADDRESS:PORT") without a window.
    std::optional<std::string> serve;
};

// Reads the arguments, the program's name first; writes the help or the version text to `out`
// and a mistake to `err`.
CommandLine parseCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The version of the program, "2.4".
QString programVersion();

}  // namespace brisvale::cli
