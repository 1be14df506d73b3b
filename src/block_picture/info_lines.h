// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/picture_reading.h"

#include <cstdint>
#include <string>

namespace tintscribe {

// What is known about a picture read, one "name: value" line each, as tintscribe-cli info prints
// it and the web page shows it: the resolution and offset from the header, the bytes it holds,
// its size in pixels (`width` x `height`, the picture as loaded), where it was found inside a
// larger one, its grid, its scale since it was made, and whether it was altered.
std::string InfoLines(const PictureReading& reading, std::int64_t width, std::int64_t height);

} // namespace tintscribe
