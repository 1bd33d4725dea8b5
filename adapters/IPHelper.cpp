#include "IPHelper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "FieldText.h"
#include "IfTableCounters.h"

namespace {

// One snapshot: ask for the size, then have the table written straight into the array's own
// storage, grown to hold it, its count in the room the storage keeps in front of the rows. The
// array is the only copy: at a few thousand interfaces the table is megabytes, and a block of its
// own beside the array would hold all of it a second time. The array keeps its storage from one
// snapshot to the next (it only shrinks in size, never in capacity), so that a steady cycle
// obtains no new pages, which the kernel would have to zero, and a table written into the same
// place again finds its rows where it left them.
//
// No retry: a table that grew between the two calls leaves the array as it was. The platforms
// write a table only where they answer NO_ERROR. True when the array now holds a table of at
// least one row.
template <typename Table, typename Row, typename Storage, typename Call>
bool snapshot(std::vector<Row, Storage>& array, BOOL order, Call call)
{
    constexpr std::size_t Front = Storage::Front;
    static_assert(Front == offsetof(Table, table));
    ULONG size = 0;
    if (call(nullptr, &size, order) != ERROR_INSUFFICIENT_BUFFER)
        return false;

    const ULONG bufferSize = size;
    // Never empty, even for a size of 0: the fill call is always handed a buffer.
    const std::size_t slots = std::max<std::size_t>(
        (std::max<std::size_t>(bufferSize, Front) - Front + sizeof(Row) - 1) / sizeof(Row), 1);
    const std::size_t kept = array.size();
    if (slots > kept)
        array.resize(slots);
    const auto restore = [&] {
        array.resize(kept);
        return false;
    };
    auto* const buffer = reinterpret_cast<std::byte*>(array.data()) - Front;
    if (call(reinterpret_cast<Table*>(buffer), &size, order) != NO_ERROR)
        return restore();
    if (bufferSize < Front)
        return restore();

    DWORD count = 0;
    std::memcpy(&count, buffer, sizeof count);
    // A count that claims more rows than the buffer holds is cut to the rows it holds.
    const std::size_t fit = (bufferSize - Front) / sizeof(Row);
    const std::size_t rows = std::min<std::size_t>(count, fit);
    if (rows == 0)
        return restore();
    array.resize(rows);
    return true;
}

}  // namespace

// The array is a kept table: its rows are only ever moved, dropped or zeroed by its owner, and
// grown rows start zeroed.
bool GetIfTableArray(TMIBIfArray& array)
{
    return snapshot<MIB_IFTABLE>(array, BOOL_FALSE,
                                 [](MIB_IFTABLE* table, ULONG* size, BOOL order) {
                                     return GetKeptIfTable(table, size, order);
                                 });
}

void GetIPAddrTableArray(TMibIPAddrArray& array)
{
    snapshot<MIB_IPADDRTABLE>(array, BOOL_TRUE_ALL_BITS,
                              [](MIB_IPADDRTABLE* table, ULONG* size, BOOL order) {
                                  return GetIpAddrTable(table, size, order);
                              });
}

std::string MacAddrToStr(const UCHAR (&physAddr)[MAXLEN_PHYSADDR], DWORD length)
{
    if (length == 0)
        return "00-00-00-00-00-00";
    return brisvale::adapters::hardwareAddressText(
        std::span<const UCHAR>(physAddr, std::min<std::size_t>(length, MAXLEN_PHYSADDR)));
}

std::string IPAddrToStr(DWORD addr)
{
    char text[17];  // four "%3d." pieces and the terminating zero
    const unsigned value = addr;  // "%u" must fit wherever DWORD is unsigned long
    std::snprintf(text, sizeof text, "%3u.%3u.%3u.%3u", value & 0xFFu, (value >> 8) & 0xFFu,
                  (value >> 16) & 0xFFu, value >> 24);
    return text;
}
