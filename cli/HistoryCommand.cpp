#include "HistoryCommand.h"

#include <string>

#include "Console.h"
#include "HistoryText.h"
#include "Text.h"
#include "TrafficHistory.h"

namespace brisvale::cli {

int printHistory(bool json, std::FILE* out, std::FILE* err)
{
    history::HistoryOptions options;
    options.readOnly = true;
    const history::TrafficHistory history(options);
    const auto tables = history.allTables();
    if (history.readable() && history.readFailed()) {
        writeText("brisvale: " + terminalSafe(history.message()) + "\n", err);
        return 1;
    }
    const std::string text =
        json ? historyJson(tables, history.message()) : historyText(tables, history.message());
    if (!writeOut(text, out, err, "the history"))
        return 1;
    return history.readable() ? 0 : 1;
}

}  // namespace brisvale::cli
