// SPDX-License-Identifier: MIT
#include "block_picture/picture_pixels.h"

#include <array>

namespace tintscribe::reading {

namespace {

// The twips per pixel of the displays a picture may have been made on: 144, 120, 96 and 72 dpi.
constexpr std::array<int, 4> kDensities = { 10, 12, 15, 20 };

} // namespace

int DensityOf(std::int64_t twips, std::int64_t pixels)
{
    for (const int density : kDensities) {
        if (pixels > 0 && twips == density * pixels)
            return density;
    }
    return 0;
}

} // namespace tintscribe::reading
