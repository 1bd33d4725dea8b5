#include "TableReading.h"

#include <utility>

#include "IPHelper.h"

namespace brisvale::adapters {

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
        NO_ERROR)
        wide_.clear();
    return true;
}

bool TableReading::keepHardwareOnly()
{
    if (wide_.size() != rows_.size())
        return false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!wide_[i].HardwareInterface)
            continue;
        if (kept != i) {
            rows_[kept] = rows_[i];
            wide_[kept] = wide_[i];
        }
        ++kept;
    }
    rows_.resize(kept);
    wide_.resize(kept);
    return true;
}

std::uint64_t TableReading::linkSpeed(std::size_t position) const
{
    if (position < wide_.size())
        return wide_[position].ReceiveLinkSpeed;
    return position < rows_.size() ? rows_[position].dwSpeed : 0;
}

}  // namespace brisvale::adapters
