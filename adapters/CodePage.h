#pragma once
// Text in a Windows code page as UTF-8. The 32-bit interface table writes an interface's
// description in the system's ANSI code page on Windows (1252 in western Europe, 936 in China);
// the program's texts are UTF-8 everywhere.

#include <string>
#include <string_view>

#include "IPHLPAPI.h"

namespace brisvale::adapters {

// The bytes, in the code page numbered as Windows numbers them, as UTF-8; a byte sequence the code
// page does not define becomes U+FFFD. Empty for a code page the system does not know.
std::string utf8OfCodePage(std::string_view bytes, unsigned codePage);

// The code page the system's texts of the 32-bit table are in: the ANSI code page on Windows,
// UTF-8 (65001) on Linux.
unsigned systemCodePage();

// The description of a 32-bit row (descriptionOf) as UTF-8. On Windows its bytes are in the
// system's ANSI code page and are converted into `storage`, which the answer then views; on Linux
// they are UTF-8 already and are answered as they are, `storage` untouched.
std::string_view descriptionUtf8(const MIB_IFROW& row, std::string& storage);

}  // namespace brisvale::adapters
