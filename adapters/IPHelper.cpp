#include "IPHelper.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "FieldText.h"

namespace {

// The block the platform writes a table into. It is kept for the thread's next snapshot and
// only ever grows: at a few thousand interfaces the table is megabytes, and a block obtained
// afresh every second costs more than everything else in the cycle (the kernel zeroes each new
// page). It is not zeroed either, since the fill call overwrites the part that is read.
class TTableBuffer {
public:
    std::byte* obtain(std::size_t size)
    {
        // Never null, even for a size of 0: the fill call is always handed a buffer.
        if (block == nullptr || size > capacity) {
            const std::size_t grown = std::max<std::size_t>(size, 1);
            // operator new[] aligns for any fundamental type, so a table may be read in place.
            block = std::make_unique_for_overwrite<std::byte[]>(grown);
            capacity = grown;
        }
        return block.get();
    }

private:
    std::unique_ptr<std::byte[]> block;
    std::size_t capacity = 0;
};

thread_local TTableBuffer tableBuffer;

// One snapshot: ask for the size, obtain a buffer of exactly that size, ask for the table.
// No retry: a table that grew between the two calls leaves the array as it was. True when the
// array now holds a table of at least one row.
template <typename Table, typename Row, typename Call>
bool snapshot(std::vector<Row>& array, BOOL order, Call call)
{
    ULONG size = 0;
    if (call(nullptr, &size, order) != ERROR_INSUFFICIENT_BUFFER)
        return false;

    const ULONG bufferSize = size;
    std::byte* const buffer = tableBuffer.obtain(bufferSize);
    if (call(reinterpret_cast<Table*>(buffer), &size, order) != NO_ERROR)
        return false;
    if (bufferSize < offsetof(Table, table))
        return false;

    DWORD count = 0;
    std::memcpy(&count, buffer, sizeof count);
    // A count that claims more rows than the buffer holds is cut to the rows it holds.
    const std::size_t fit = (bufferSize - offsetof(Table, table)) / sizeof(Row);
    const std::size_t rows = std::min<std::size_t>(count, fit);
    if (rows == 0)
        return false;

    array.resize(rows);
    std::memcpy(array.data(), buffer + offsetof(Table, table), rows * sizeof(Row));
    return true;
}

}  // namespace

bool GetIfTableArray(TMIBIfArray& array)
{
    return snapshot<MIB_IFTABLE>(
        array, BOOL_FALSE,
        [](MIB_IFTABLE* table, ULONG* size, BOOL order) { return GetIfTable(table, size, order); });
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
