/*
 * Sets and lists data plans. A plan is tied to an adapter found among the read-only history's
 * tables by adapterNamed, and its use on today's day number comes from history::planUse. The rows
 * are then rendered as text or JSON. setPlan edits the plan list of the settings store and writes
 * all of it back. Both commands read the history first, and each reports failures on err with a
 * non-zero status.
 */
#include "PlanCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "HistoryText.h"
#include "LocalDay.h"
#include "Text.h"
#include "TrafficUnit.h"

namespace brisvale::cli {

using history::AdapterKey;
using history::AdapterTables;
using history::DataPlan;

namespace {

// "02-0a-bc-3d-ef-01" and "02:0A:BC:3D:EF:01" as the history writes addresses.
std::string historyAddress(std::string mac)
{
    // The cast to unsigned char keeps toupper defined for bytes above 0x7F; "02:0a:bc:3d:ef:01"
    // becomes "02-0A-BC-3D-EF-01".
    for (char& c : mac)
        c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return mac;
}

std::string percentText(double percent)
{
    char text[32];
    // Cuts to one decimal instead of rounding: 99.96 gives floor(999.6)/10 = 99.9, so a plan that
    // is not quite used up never shows 100.0.
    std::snprintf(text, sizeof text, "%.1f", std::floor(percent * 10) / 10);
    return text;
}

std::optional<int> todayOf(const history::TrafficHistory& history)
{
    // Empty when today's date has no day number; both commands treat that as a failure.
    return history::dayNumberOf(history.today());
}

}  // namespace

std::optional<AdapterKey> adapterNamed(const std::string& name,
                                       const std::vector<AdapterTables>& tables,
                                       std::string& mistake)
{
    // Splits at the first slash: "eth0/02:0a:bc:3d:ef:01" gives wanted "eth0" and the address in
    // the history's form. Without a slash, substr takes the whole name and any address matches.
    const std::size_t slash = name.find('/');
    const std::string wanted = name.substr(0, slash);
    const std::optional<std::string> mac =
        slash == std::string::npos ? std::nullopt
                                   : std::optional(historyAddress(name.substr(slash + 1)));
    std::vector<AdapterKey> found;
    for (const AdapterTables& table : tables)
        if (table.adapter.name == wanted && (!mac || table.adapter.mac == *mac))
            found.push_back(table.adapter);
    if (found.size() == 1)
        return found.front();
    if (found.empty())
        mistake = "The history has no adapter " + terminalSafe(name) + ": brisvale --history " +
                  "lists them.";
    else
        mistake = std::to_string(found.size()) + " adapters are named " + terminalSafe(wanted) +
                  ": write " + terminalSafe(wanted) + "/MAC, for example " + terminalSafe(wanted) +
                  '/' + found.front().mac + '.';
    return std::nullopt;
}

std::vector<PlanRow> planRows(const std::vector<DataPlan>& plans,
                              const std::vector<AdapterTables>& tables, int today)
{
    std::vector<PlanRow> rows;
    for (const DataPlan& plan : plans) {
        // Matches on the whole AdapterKey, name and address together.
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const AdapterTables& t) {
            return t.adapter == plan.adapter;
        });
        const std::vector<history::PeriodRow> none;
        // A plan whose adapter is missing from the history is still listed, with its use computed
        // over no days.
        rows.push_back(
            {plan, history::planUse(plan, table != tables.end() ? table->days : none, today)});
    }
    return rows;
}

std::string plansText(const std::vector<PlanRow>& rows, const TFormatSettings& settings)
{
    if (rows.empty())
        return "No data plans: brisvale --plan ADAPTER LIMIT [START-DAY] sets one.\n";
    std::string out;
    for (const PlanRow& row : rows) {
        const DataPlan& plan = row.plan;
        const history::PlanUse& use = row.use;
        out += out.empty() ? "" : "\n";
        out += terminalSafe(plan.adapter.name) + "  " +
               (plan.adapter.mac.empty() ? "-" : terminalSafe(plan.adapter.mac)) + "  " +
               FormatBytes(plan.limit, settings) + " from day " + std::to_string(plan.startDay) +
               (plan.receivedOnly ? ", received only" : ", received and sent") + '\n';
        out += "  cycle " + history::dayText(use.cycle.first) + " to " +
               history::dayText(use.cycle.last) + ", " + std::to_string(use.daysLeft) +
               (use.daysLeft == 1 ? " day" : " days") + " left\n";
        out += "  used " + FormatBytes(use.used, settings) + " (" + percentText(use.percent) +
               " %), left " + FormatBytes(use.left, settings) + ", " +
               FormatBytes(use.allowancePerDay, settings) + " a day\n";
        // Warnings are shown only when they were recorded in the current cycle, that is when
        // warnedCycle equals the cycle's first day.
        if (plan.warnedCycle == use.cycle.first && !plan.warned.empty()) {
            out += "  warned at";
            for (const int percent : plan.warned)
                out += ' ' + std::to_string(percent) + " %";
            out += '\n';
        }
    }
    return out;
}

std::string plansJson(const std::vector<PlanRow>& rows, int today)
{
    std::string out = "{\"format_version\": " + std::to_string(JsonFormatVersion) +
                      ", \"today\": \"" + history::dayText(today) + "\", \"plans\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DataPlan& plan = rows[i].plan;
        const history::PlanUse& use = rows[i].use;
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"adapter\": " + jsonString(plan.adapter.name) +
               ", \"mac\": " + jsonString(plan.adapter.mac) +
               ", \"limit_bytes\": " + std::to_string(plan.limit) +
               ", \"start_day\": " + std::to_string(plan.startDay) +
               ", \"received_only\": " + (plan.receivedOnly ? "true" : "false") +
               ",\n   \"cycle_first_day\": \"" + history::dayText(use.cycle.first) +
               "\", \"cycle_last_day\": \"" + history::dayText(use.cycle.last) +
               "\", \"used_bytes\": " + std::to_string(use.used) +
               ", \"left_bytes\": " + std::to_string(use.left) +
               ", \"percent\": " + percentText(use.percent) +
               ", \"days_left\": " + std::to_string(use.daysLeft) +
               ", \"allowance_per_day_bytes\": " + std::to_string(use.allowancePerDay) +
               ", \"warnings_given\": [";
        // The array stays empty when the recorded warnings belong to an earlier cycle, however
        // many there are.
        if (plan.warnedCycle == use.cycle.first)
            for (std::size_t w = 0; w < plan.warned.size(); ++w)
                out += (w == 0 ? "" : ", ") + std::to_string(plan.warned[w]);
        out += "]}";
    }
    // Closes the same way as historyJson: [] stays on one line when there are no plans.
    out += rows.empty() ? "]}\n" : "\n]}\n";
    return out;
}

int setPlan(const PlanRequest& request, settings::Settings& store, std::FILE* out, std::FILE* err)
{
    history::HistoryOptions options;
    options.readOnly = true;
    const history::TrafficHistory history(options);
    const std::vector<AdapterTables> tables = history.allTables();
    const std::optional<int> today = todayOf(history);
    // Unlike printPlans, this command needs a readable history, because the adapter has to be
    // found among its tables.
    if (!history.readable() || history.readFailed() || !today) {
        std::fprintf(err, "brisvale: %s\n", terminalSafe(history.message()).c_str());
        return 1;
    }
    std::string mistake;
    const std::optional<AdapterKey> adapter =
        adapterNamed(request.adapter.toStdString(), tables, mistake);
    if (!adapter) {
        std::fprintf(err, "brisvale: %s\n", mistake.c_str());
        return CommandLineMistake;
    }
    // The first plan held for the adapter is the one that is replaced or removed.
    std::vector<DataPlan> plans = store.plans();
    const auto held = std::find_if(plans.begin(), plans.end(),
                                   [&](const DataPlan& plan) { return plan.adapter == *adapter; });
    std::string said;
    const std::string named = terminalSafe(adapter->name) + ' ' +
                              (adapter->mac.empty() ? "-" : terminalSafe(adapter->mac));
    // A request without a limit means removal.
    if (!request.limit) {
        if (held == plans.end()) {
            said = named + " has no data plan\n";
        } else {
            plans.erase(held);
            said = named + ": data plan removed\n";
        }
    } else {
        // An existing plan is the starting point so that its warning record reaches rearmWarnings;
        // a new plan starts from DataPlan's defaults.
        DataPlan plan = held != plans.end() ? *held : DataPlan{};
        plan.adapter = *adapter;
        plan.limit = *request.limit;
        plan.startDay = request.startDay;
        plan.receivedOnly = request.receivedOnly;
        // The use under the new terms decides which warnings are armed again.
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const AdapterTables& t) {
            return t.adapter == *adapter;
        });
        // table is not end() here: adapter was taken from these same tables by adapterNamed, so
        // the search always finds it.
        history::rearmWarnings(plan, history::planUse(plan, table->days, *today));
        if (held != plans.end())
            *held = plan;
        else
            plans.push_back(plan);
        // Uses the default format settings, unlike plansText, which takes them as a parameter.
        said = named + ": data plan of " + FormatBytes(plan.limit) + " from day " +
               std::to_string(plan.startDay) + " of each month" +
               (plan.receivedOnly ? ", received only" : "") + '\n';
    }
    // The list is written back on every path, including when there was no plan to remove.
    store.setPlans(plans);
    // When the store complained, said is not printed and the status is 1.
    if (store.complained())
        return 1;
    return writeOut(said, out, err, "the plan") ? 0 : 1;
}

int printPlans(bool json, const settings::Settings& store, std::FILE* out, std::FILE* err)
{
    history::HistoryOptions options;
    options.readOnly = true;
    const history::TrafficHistory history(options);
    const std::vector<AdapterTables> tables = history.allTables();
    const std::optional<int> today = todayOf(history);
    // A history that is absent is tolerated here: the plans are listed with use computed over
    // whatever tables there are.
    if ((history.readable() && history.readFailed()) || !today) {
        std::fprintf(err, "brisvale: %s\n", terminalSafe(history.message()).c_str());
        return 1;
    }
    const std::vector<PlanRow> rows = planRows(store.plans(), tables, *today);
    return writeOut(json ? plansJson(rows, *today) : plansText(rows), out, err, "the plans") ? 0
                                                                                             : 1;
}

}  // namespace brisvale::cli
