#pragma once
// Buffers for calls that must not write: filled with one marker byte before the call, checked
// for it afterwards.

#include <cstddef>
#include <span>
#include <vector>

namespace brisvale::testing {

inline constexpr std::byte UntouchedByte{0xCD};

// `size` bytes, each UntouchedByte.
std::vector<std::byte> untouchedBuffer(std::size_t size);

// True when every byte still holds UntouchedByte.
bool isUntouched(std::span<const std::byte> bytes);

}  // namespace brisvale::testing
