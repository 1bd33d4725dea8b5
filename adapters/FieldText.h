#pragma once
// The texts of the interface rows' fields, in one place for the history, the command line and the
// window: UTF-16 names and descriptions (arrays that need not end in a zero) as UTF-8, a 32-bit
// row's description, and hardware addresses of any length.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "IPHLPAPI.h"

namespace brisvale::adapters {

// A UTF-16 field of a row, up to its terminating zero or its end.
template <std::size_t N>
std::u16string_view textOf(const WCHAR (&field)[N])
{
    // WCHAR is a 16-bit unit on every platform built for, whatever type it is declared as.
    static_assert(sizeof(WCHAR) == sizeof(char16_t));
    const auto* units = reinterpret_cast<const char16_t*>(field);
    return {units, static_cast<std::size_t>(std::find(units, units + N, u'\0') - units)};
}

// UTF-16 code units as UTF-8, into `out`, whose storage is reused; an unpaired surrogate becomes
// U+FFFD, so the text is always valid UTF-8.
void assignUtf8(std::u16string_view utf16, std::string& out);
std::string utf8Of(std::u16string_view utf16);

template <std::size_t N>
std::string utf8Of(const WCHAR (&field)[N])
{
    return utf8Of(textOf(field));
}

// The row's description as its bytes hold it: no more than dwDescrLen - 1 of them (the length
// counts a terminating zero), blanks and control bytes trimmed from both ends.
std::string_view descriptionOf(const MIB_IFROW& row);

// "02-0A-BC-3D-EF-01" for the address' bytes; empty for an interface without one.
std::string hardwareAddressText(std::span<const UCHAR> address);

}  // namespace brisvale::adapters
