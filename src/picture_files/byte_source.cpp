// SPDX-License-Identifier: MIT
#include "picture_files/byte_source.h"

#include <algorithm>

namespace tintscribe::picture_files {

std::span<const std::uint8_t> MemorySource::Read(std::int64_t at, std::size_t size)
{
    const auto length = static_cast<std::int64_t>(mBytes.size());
    // Negative offsets and those at or past the end give an empty view, before the cast below
    // could wrap.
    if (at < 0 || at >= length)
        return {};
    const auto start = static_cast<std::size_t>(at);
    // Trimmed to what is left: of 10 bytes, Read(8, 4) gives the 2 at 8 and 9.
    return mBytes.subspan(start, std::min(size, mBytes.size() - start));
}

std::int64_t MemorySource::LengthUpTo(std::int64_t most)
{
    return std::min(static_cast<std::int64_t>(mBytes.size()), most);
}

} // namespace tintscribe::picture_files
