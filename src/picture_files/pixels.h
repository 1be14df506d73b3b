// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_walk.h"

#include <cstdint>
#include <functional>

namespace tintscribe::picture_files {

// The memory a reader writes a picture's pixels into, one 0xffRRGGBB word each (PixelRows), made
// by the caller for the picture's width and height once the checks have passed; no rows (a null
// PixelRows) where there is no memory for them. Every pixel is written.
using Allocate = std::function<PixelRows(std::int64_t width, std::int64_t height)>;

constexpr std::uint32_t Word(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return 0xff000000u | red << 16 | green << 8 | blue;
}

} // namespace tintscribe::picture_files
