/*
 * Fills fresh buffers with UntouchedByte and checks them afterwards; an empty span counts as
 * untouched.
 */
#include "UntouchedBuffer.h"

#include <algorithm>

namespace brisvale::testing {

std::vector<std::byte> untouchedBuffer(std::size_t size)
{
    return std::vector<std::byte>(size, UntouchedByte);
}

bool isUntouched(std::span<const std::byte> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == UntouchedByte; });
}

}  // namespace brisvale::testing
