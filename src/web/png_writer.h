// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace tintscribe::web {

// The level the page deflates its PNG pictures at, as tintscribe-cli does.
inline constexpr int kPngLevel = 1;
// 120 dots per inch, the density the canvas gives every picture it makes.
inline constexpr std::uint32_t kPixelsPerMetre = 4724;

// A picture of `width` x `height` words (0xAARRGGBB, alpha ignored) as the PNG file the tool
// writes of it: 8-bit RGB, unfiltered rows, the density in pHYs, the pixels deflated through the
// picture files' Deflater. Empty when the deflate level is not one the library has.
std::vector<std::uint8_t> PngFile(const std::uint32_t* words, std::int64_t width, std::int64_t height);

} // namespace tintscribe::web
