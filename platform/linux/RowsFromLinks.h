#pragma once
// The rows of the IP helper tables, made from the kernel's link and address records. Pure.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "IPHLPAPI.h"
#include "LinkDetails.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {

// The link speed in Mb/s as bit/s, up to the largest 32-bit value; 0 when unknown.
DWORD speedFromMbps(std::uint64_t mbps);

// The whole link speed in Mb/s as bit/s, up to the largest 64-bit value; 0 when unknown.
std::uint64_t bitsFromMbps(std::uint64_t mbps);

// The text as UTF-16 with a terminating zero, cut to fit the `capacity` units at `out`; a byte
// that starts no valid UTF-8 sequence becomes U+FFFD.
void copyUtf16(std::string_view text, WCHAR* out, std::size_t capacity);

// The IANA interface type of an ARPHRD link type.
DWORD interfaceType(std::uint16_t linkType, bool wireless);

// "Vendor Model (name)" when the hardware is known, else "name (kind)", e.g. "veth0 (veth)".
// At most MAXLEN_IFDESCR - 1 bytes, never cut inside a UTF-8 sequence; the name is kept whole.
std::string describeLink(const HardwareName& hardware, std::string_view name, std::string_view kind,
                         std::uint16_t linkType);

// Overwrites every byte of the row.
void fillIfRow(const LinkInfo& link, const LinkDetails& details, MIB_IFROW& row);
// Overwrites every field of a row that fillIfRow made for the same link and details, but its
// name and description texts: what a new reading of the counters changes, and a few cache lines
// of the row's fourteen.
void refreshIfRow(const LinkInfo& link, const LinkDetails& details, MIB_IFROW& row);

enum class CounterMatch {
    Matched,  // every link has the counters of its entry
    OtherInterfaces,  // the entries are not the links' interfaces: the links must be read again
    WithoutCounters,  // an entry holds no reading of its counters: the links carry them instead
};

// Puts the counters of a statistics dump's entries into the links of the same interface, when
// the entries are the links' interfaces, each once and each with its counters; otherwise it
// changes nothing. byIndex holds the links' positions in ascending order of index. Entries in the
// links' order, as the kernel dumps both, are matched without a search.
CounterMatch matchCounters(std::span<const LinkStats> stats, std::span<LinkInfo> links,
                           std::span<const std::uint32_t> byIndex);

MIB_IPADDRROW makeAddrRow(const AddrInfo& address);

// Ascending order of the address read as a.b.c.d; by interface index among equal addresses.
void sortByAddress(std::vector<AddrInfo>& addresses);

}  // namespace brisvale::platform
