// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace tintscribe::web {

// 120 dots per inch, the density the canvas gives every picture it makes.
inline constexpr std::uint32_t kPixelsPerMetre = 4724;

// A picture of `width` x `height` words (0xAARRGGBB, alpha ignored) as the PNG file the tool
// writes of it, through the picture files' writer: the same chunks, level and rows. Empty when
// the writer fails.
std::vector<std::uint8_t> PngFile(const std::uint32_t* words, std::int64_t width, std::int64_t height);

} // namespace tintscribe::web
