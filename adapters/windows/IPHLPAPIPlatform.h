#pragma once
// The IP helper interface on Windows: the platform's own headers. The build defines
// WIN32_LEAN_AND_MEAN and NOMINMAX for every user of this header. Their order matters, so each
// stands in a group of its own.

// winsock2.h first: windows.h alone would pull in the older winsock.h, which clashes with it.
#include <winsock2.h>

#include <windows.h>

// ws2ipdef.h before iphlpapi.h: the 64-bit interface table's calls are declared only with it.
#include <ws2ipdef.h>

#include <iphlpapi.h>
