// SPDX-License-Identifier: MIT
#include "rule_checks.h"

#include <limits>

namespace tintscribe::reading {

std::int64_t CopiedRowsFrom(std::int64_t count, std::int64_t columns, std::int64_t side)
{
    const MarkerPlace marker = MarkerAfter(count);
    const std::int64_t first = FirstFillBlock(marker);
    if (count > 0 && columns > 0 && first / columns == 1)
        return (first % columns == 0 ? 1 : 2) * side;
    return std::numeric_limits<std::int64_t>::max();
}

bool CentresMatchCorners(Pixels& pixels, std::int64_t side, std::int64_t columns, std::int64_t last)
{
    const ConstPixelRows& rows = pixels.Rows();
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    for (std::int64_t j = 0; j * columns <= last; ++j) {
        const std::int64_t y0 = j * side, y1 = std::min(y0 + side, height);
        const std::int64_t cy = (y0 + y1 - 1) / 2;
        const std::uint32_t* top = rows.bits + y0 * rows.stride;
        const std::uint32_t* middle = rows.bits + cy * rows.stride;
        const std::uint32_t* below = rows.bits + std::min(cy + 1, y1 - 1) * rows.stride;
        const std::int64_t end = std::min(columns, last - j * columns + 1);
        // Whole blocks: the centre pixels lie at the same place in each.
        const std::int64_t whole = std::min(end, width / side);
        const std::int64_t cx = (side - 1) / 2;
        std::uint32_t differ = 0;
        for (std::int64_t c = 0; c < whole; ++c) {
            const std::int64_t x = c * side;
            const std::uint32_t corner = top[x];
            differ |= (middle[x + cx] ^ corner) | (middle[x + cx + 1] ^ corner)
                | (below[x + cx] ^ corner) | (below[x + cx + 1] ^ corner);
        }
        if ((differ & 0xffffffu) != 0)
            return false;
        pixels.Count(5 * whole);
        // A block cut by the picture's right edge.
        for (std::int64_t c = whole; c < end; ++c) {
            const std::int64_t x0 = c * side, x1 = std::min(x0 + side, width);
            const std::int64_t x = (x0 + x1 - 1) / 2;
            const std::uint32_t corner = top[x0];
            const std::int64_t x2 = std::min(x + 1, x1 - 1);
            if (((middle[x] ^ corner) | (middle[x2] ^ corner) | (below[x] ^ corner)
                    | (below[x2] ^ corner))
                & 0xffffffu)
                return false;
            pixels.Count(5);
        }
    }
    return true;
}

Verdict CheckRule(const BlockSurface& surface, Pixels& pixels, const HeaderReading& header)
{
    Verdict verdict;
    const std::int64_t r = header.resolution;
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    const std::int64_t columns = (width + r - 1) / r;
    const std::int64_t rows = (height + r - 1) / r;
    auto sample = [&](std::int64_t c, std::int64_t j) {
        const std::int64_t x0 = c * r, y0 = j * r;
        const std::uint32_t corner = pixels.At(x0, y0);
        if (r == 1)
            return corner;
        const std::int64_t x1 = std::min(x0 + r, width), y1 = std::min(y0 + r, height);
        const std::int64_t cx = (x0 + x1 - 1) / 2, cy = (y0 + y1 - 1) / 2;
        const std::uint32_t centre
            = pixels.Square(cx, std::min(cx + 1, x1 - 1), cy, std::min(cy + 1, y1 - 1));
        return centre == corner ? corner : kBroken;
    };
    if (columns == 1) {
        // Block 1 lies outside: no text.
        verdict.passes = verdict.sized = sample(0, 0) != kBroken;
        return verdict;
    }

    verdict.count = BlockDecoder(surface, header.resolution, header.offset).Count();
    const MarkerPlace marker = MarkerAfter(verdict.count);
    const std::int64_t blocks = columns * rows;
    const bool marked = marker.block < blocks;
    if (r > 1) {
        const std::int64_t last = marked ? marker.block : blocks - 1;
        if (pixels.Rows()) {
            if (!CentresMatchCorners(pixels, r, columns, last))
                return verdict;
        } else {
            for (std::int64_t q = 0; q <= last; ++q) {
                if (sample(q % columns, q / columns) == kBroken)
                    return verdict;
            }
        }
    }
    // A fill that would start on the first row is none: such a reading does not tile anyway.
    const bool sized = verdict.count == 0 || BlocksPerSide(verdict.count) == columns;
    if (marked && sized && verdict.count > 0 && !FillRepeats(sample, columns, rows, marker))
        return verdict;
    verdict.passes = true;
    verdict.sized = sized;
    return verdict;
}

} // namespace tintscribe::reading
