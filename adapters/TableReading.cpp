#include "TableReading.h"

#include <utility>

#include "IPHelper.h"

namespace brisvale::adapters {

namespace {

// Keeps the rows whose counters pass, with their counters, in their order.
template <typename Kept>
void keepRows(TMIBIfArray& rows, std::vector<TIfCounters>& wide, Kept kept)
{
    std::size_t taken = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!kept(wide[i]))
            continue;
        if (taken != i) {
            rows[taken] = rows[i];
            wide[taken] = wide[i];
        }
        ++taken;
    }
    rows.resize(taken);
    wide.resize(taken);
}

}  // namespace

TableReading::TableReading(TMIBIfArray rows, std::vector<TIfCounters> wide)
    : rows_(std::move(rows)), wide_(std::move(wide))
{
    if (wide_.size() != rows_.size())
        wide_.clear();
}

bool TableReading::read()
{
    if (!GetIfTableArray(rows_))
        return false;
    wide_.resize(rows_.size());
    if (GetIfTableCounters(rows_.data(), static_cast<ULONG>(rows_.size()), wide_.data()) !=
        NO_ERROR) {
        wide_.clear();
        // Rows that may be filter layers, with no way to tell: a record for one would repeat its
        // adapter's traffic, and go again at the next whole reading.
        if (IfTableListsFilterInterfaces()) {
            rows_.clear();
            return false;
        }
        return true;
    }
    keepAdapters();
    return true;
}

void TableReading::keepAdapters()
{
    keepRows(rows_, wide_, [](const TIfCounters& counters) { return !counters.FilterInterface; });
}

bool TableReading::keepHardwareOnly()
{
    if (wide_.size() != rows_.size())
        return false;
    keepRows(rows_, wide_, [](const TIfCounters& counters) { return counters.HardwareInterface; });
    return true;
}

std::uint64_t TableReading::linkSpeed(std::size_t position) const
{
    if (position < wide_.size())
        return wide_[position].ReceiveLinkSpeed;
    return position < rows_.size() ? rows_[position].dwSpeed : 0;
}

}  // namespace brisvale::adapters
