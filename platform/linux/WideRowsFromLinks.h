#pragma once
// The rows of the 64-bit interface table, made from the kernel's link records. Pure.

#include "IPHLPAPI.h"
#include "RowsFromLinks.h"
#include "RtnetlinkParser.h"

namespace brisvale::platform {

// The identifier that the row of the link carries: its interface type and index.
NET_LUID luidOf(const LinkInfo& link, const LinkDetails& details);

// Overwrites every byte of the row. Counters are the kernel's 64-bit ones, whole; the speeds in
// both directions are the link's speed. The address is the first 8 bytes the link dump carries.
void fillIfRow2(const LinkInfo& link, const LinkDetails& details, MIB_IF_ROW2& row);

// Writes every field but the two texts (Alias, Description), which a row filled before from the
// same link already holds: a table made again for the same links only needs these.
void refillIfRow2(const LinkInfo& link, const LinkDetails& details, MIB_IF_ROW2& row);

}  // namespace brisvale::platform
