/*
 * Builds the cycle's 64-bit counter readings in one of two ways. It first asks the platform for
 * the counters of the snapshot's own rows, and falls back to reading the whole 64-bit interface
 * table. Read drops the last cycle's readings and frees the previous table before trying either
 * way. Descriptions from the table are converted to UTF-8 and cached by row position.
 */
#include "WideReadings.h"

#include <algorithm>
#include <string_view>

#include "HistoryText.h"
#include "TrafficUnit.h"

namespace {

template <std::size_t N>
std::u16string_view textOf(const WCHAR (&field)[N])
{
    const auto* units = reinterpret_cast<const char16_t*>(field);
    // The length runs to the first NUL, or is the whole field of N units when it has none.
    return {units, static_cast<std::size_t>(std::find(units, units + N, u'\0') - units)};
}

}  // namespace

bool TWideReadings::Read(std::span<const MIB_IFROW> snapshot)
{
    readings.clear();
    // The previous table is freed before a new one is read, so at most one is held at a time.
    table.reset();
    // The table is read only when the snapshot's counters cannot be had.
    return ReadCounters(snapshot) || ReadTable();
}

// The snapshot's rows give what identifies each interface; only the counters are asked for.
bool TWideReadings::ReadCounters(std::span<const MIB_IFROW> snapshot)
{
    if (snapshot.empty())
        return false;
    // counters[i] answers for snapshot[i], so the loop below indexes both alike.
    counters.resize(snapshot.size());
    if (GetIfTableCounters(snapshot.data(), static_cast<ULONG>(snapshot.size()), counters.data()) !=
        NO_ERROR)
        return false;
    readings.reserve(snapshot.size());
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const MIB_IFROW& row = snapshot[i];
        readings.push_back(
            {.index = row.dwIndex,
             .name = textOf(row.wszName),
             .address = std::span<const UCHAR>(
                 row.bPhysAddr, std::min<std::size_t>(row.dwPhysAddrLen, MAXLEN_PHYSADDR)),
             .description = descriptionOf(row),
             .in = counters[i].InOctets,
             .out = counters[i].OutOctets,
             .wide = true,
             .speed = counters[i].ReceiveLinkSpeed});
    }
    return true;
}

bool TWideReadings::ReadTable()
{
    PMIB_IF_TABLE2 read = nullptr;
    if (GetIfTable2(&read) != NO_ERROR || read == nullptr)
        return false;
    table.reset(read);
    // An empty table is a failure, though it stays held until the next Read.
    if (table->NumEntries == 0)
        return false;
    Take(std::span<const MIB_IF_ROW2>(table->Table, table->NumEntries));
    return true;
}

void TWideReadings::Take(std::span<const MIB_IF_ROW2> rows)
{
    readings.clear();
    // These vectors only grow, so the strings keep their storage when the row count drops.
    if (descriptions.size() < rows.size())
        descriptions.resize(rows.size());
    if (descriptionsFrom.size() < rows.size())
        descriptionsFrom.resize(rows.size());
    // A description is made again only when its row's differs from the one it was made from.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::u16string_view description = textOf(rows[i].Description);
        // The cache is by position, so a row that moves to another index is converted again.
        if (description != descriptionsFrom[i]) {
            descriptionsFrom[i] = description;
            brisvale::history::assignUtf8(description, descriptions[i]);
        }
    }
    readings.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IF_ROW2& row = rows[i];
        readings.push_back(
            {.index = row.InterfaceIndex,
             .name = textOf(row.Alias),
             .address = std::span<const UCHAR>(
                 row.PhysicalAddress,
                 std::min<std::size_t>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH)),
             .description = descriptions[i],
             .in = row.InOctets,
             .out = row.OutOctets,
             .wide = true,
             .speed = row.ReceiveLinkSpeed});
    }
}
