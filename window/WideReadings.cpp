#include "WideReadings.h"

#include <algorithm>

#include <QString>

#include "IPHelper.h"

namespace {

template <std::size_t N>
std::size_t lengthOf(const WCHAR (&field)[N])
{
    return static_cast<std::size_t>(std::find(field, field + N, WCHAR{0}) - field);
}

}  // namespace

bool TWideReadings::Read()
{
    readings.clear();
    if (!GetIfTable2Array(rows))
        return false;
    Take(rows);
    return true;
}

void TWideReadings::Take(std::span<const MIB_IF_ROW2> taken)
{
    readings.clear();
    descriptions.resize(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const MIB_IF_ROW2& row = taken[i];
        const auto* description = reinterpret_cast<const char16_t*>(row.Description);
        descriptions[i] = QString::fromUtf16(description, static_cast<qsizetype>(lengthOf(row.Description)))
                              .toStdString();
    }
    readings.reserve(taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const MIB_IF_ROW2& row = taken[i];
        brisvale::history::CounterReading& reading = readings.emplace_back();
        reading.index = row.InterfaceIndex;
        reading.name = std::u16string_view(reinterpret_cast<const char16_t*>(row.Alias),
                                           lengthOf(row.Alias));
        reading.address = std::span<const UCHAR>(
            row.PhysicalAddress,
            std::min<std::size_t>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH));
        reading.description = descriptions[i];
        reading.in = row.InOctets;
        reading.out = row.OutOctets;
        reading.wide = true;
        reading.speed = row.ReceiveLinkSpeed;
    }
}
