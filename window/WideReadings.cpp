#include "WideReadings.h"

#include <algorithm>
#include <string_view>

namespace {

template <std::size_t N>
std::u16string_view textOf(const WCHAR (&field)[N])
{
    const auto* units = reinterpret_cast<const char16_t*>(field);
    return {units, static_cast<std::size_t>(std::find(units, units + N, u'\0') - units)};
}

// UTF-16 as UTF-8 into `out`, whose storage is reused; an unpaired surrogate becomes U+FFFD.
void setUtf8(std::u16string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace

bool TWideReadings::Read()
{
    readings.clear();
    table.reset();
    PMIB_IF_TABLE2 read = nullptr;
    if (GetIfTable2(&read) != NO_ERROR || read == nullptr)
        return false;
    table.reset(read);
    if (table->NumEntries == 0)
        return false;
    Take(std::span<const MIB_IF_ROW2>(table->Table, table->NumEntries));
    return true;
}

void TWideReadings::Take(std::span<const MIB_IF_ROW2> rows)
{
    readings.clear();
    if (descriptions.size() < rows.size())
        descriptions.resize(rows.size());
    if (descriptionsFrom.size() < rows.size())
        descriptionsFrom.resize(rows.size());
    // A description is made again only when its row's differs from the one it was made from.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::u16string_view description = textOf(rows[i].Description);
        if (description != descriptionsFrom[i]) {
            descriptionsFrom[i] = description;
            setUtf8(description, descriptions[i]);
        }
    }
    readings.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MIB_IF_ROW2& row = rows[i];
        brisvale::history::CounterReading& reading = readings.emplace_back();
        reading.index = row.InterfaceIndex;
        reading.name = textOf(row.Alias);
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
