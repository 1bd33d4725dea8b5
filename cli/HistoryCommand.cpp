/*
 * Opens the traffic history read only, renders every adapter's tables as text, JSON or CSV, and
 * writes them to out; the status is 0 only when the history was readable and the write succeeded.
 */
#include "HistoryCommand.h"

#include <string>

#include "Console.h"
#include "HistoryText.h"
#include "Text.h"
#include "TrafficHistory.h"

namespace brisvale::cli {

int printHistory(HistoryFormat format, std::FILE* out, std::FILE* err)
{
    history::HistoryOptions options;
    options.readOnly = true;
    const history::TrafficHistory history(options);
    const auto tables = history.allTables(format == HistoryFormat::Csv);
    // A history that is readable but failed part-way prints only its reason, while an unreadable
    // one still goes on to print its message and ends with status 1 below.
    if (history.readable() && history.readFailed()) {
        writeText("brisvale: " + terminalSafe(history.message()) + "\n", err);
        return 1;
    }
    std::string text;
    switch (format) {
    case HistoryFormat::Text:
        text = historyText(tables, history.message());
        break;
    case HistoryFormat::Json:
        text = historyJson(tables, history.message());
        break;
    case HistoryFormat::Csv:
        // A script reads the message from the error output.
        if (!history.message().empty())
            std::fprintf(err, "brisvale: %s\n", terminalSafe(history.message()).c_str());
        text = historyCsv(tables);
        break;
    }
    if (!writeOut(text, out, err, "the history"))
        return 1;
    return history.readable() ? 0 : 1;
}

}  // namespace brisvale::cli
