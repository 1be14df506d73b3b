// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tintscribe::picture_files {

// A bitmap's little-endian fields; 0 past the bytes at hand.
inline std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        if (at + static_cast<std::size_t>(i) >= bytes.size())
            return 0;
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

inline std::uint32_t Little32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return Little(bytes, at, 4);
}

inline std::uint16_t Little16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(Little(bytes, at, 2));
}

// A PNG's big-endian 32-bit fields; the bytes must be there.
inline std::uint32_t Big32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } << 24 | std::uint32_t { bytes[at + 1] } << 16
        | std::uint32_t { bytes[at + 2] } << 8 | bytes[at + 3];
}

// A copy of bytes that a source lends only until its next read.
inline std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes)
{
    return { bytes.begin(), bytes.end() };
}

} // namespace tintscribe::picture_files
