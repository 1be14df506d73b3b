// SPDX-License-Identifier: MIT
#include "block_picture/rule_checks.h"

#include <algorithm>
#include <limits>

namespace tintscribe::reading {

// Returns the pixel row from which the fill copies earlier rows, in rows of `side` pixels. It is
// `side` when the first fill block opens the second block row, and twice `side` when it lies later
// in that row. Any other case gives the int64 maximum. For example, with 3 columns, count 6 puts
// the marker at {3, red}, so fill starts at block 3 and the result is side. Count 7 puts fill at
// block 4, so the result is 2 × side.
std::int64_t CopiedRowsFrom(std::int64_t count, std::int64_t columns, std::int64_t side)
{
    const MarkerPlace marker = MarkerAfter(count);
    const std::int64_t first = FirstFillBlock(marker);
    if (count > 0 && columns > 0 && first / columns == 1)
        return (first % columns == 0 ? 1 : 2) * side;
    return std::numeric_limits<std::int64_t>::max();
}

CheckedPixels CheckedAlong(std::int64_t from, std::int64_t to)
{
    // When `to` is at most `from`, `last` falls back to `from` and only that one pixel is checked.
    const std::int64_t last = std::max(to - 1, from), middle = from + (last - from) / 2;
    CheckedPixels checked;
    for (const std::int64_t at : { from, from + 1, middle, middle + 1, last - 1, last }) {
        const std::int64_t inside = std::clamp(at, from, last);
        // Candidates are clamped and kept only if they rise, so short spans drop duplicates. With
        // from 0 and to 4, the candidates 0,1,1,2,2,3 become 0,1,2,3.
        if (checked.count == 0 || checked.at[checked.count - 1] < inside)
            checked.at[checked.count++] = inside;
    }
    return checked;
}

std::uint32_t BlockColour(
    Pixels& pixels, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
{
    const std::uint32_t corner = pixels.At(x0, y0);
    const CheckedPixels across = CheckedAlong(x0, x1), down = CheckedAlong(y0, y1);
    for (int j = 0; j < down.count; ++j) {
        for (int i = 0; i < across.count; ++i) {
            // The corner is already read, so it is skipped, and the first differing pixel ends the
            // check.
            if ((i > 0 || j > 0) && pixels.At(across.at[i], down.at[j]) != corner)
                return kBroken;
        }
    }
    return corner;
}

bool BlocksOfOneColour(Pixels& pixels, std::int64_t side, std::int64_t columns, std::int64_t last)
{
    // Reads the surface's rows directly, so the caller must have checked that Rows() is set.
    const ConstPixelRows& rows = pixels.Rows();
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    // Whole blocks: the pixels checked lie at the same places in each.
    const CheckedPixels along = CheckedAlong(0, side);
    for (std::int64_t j = 0; j * columns <= last; ++j) {
        const std::int64_t y0 = j * side, y1 = std::min(y0 + side, height);
        const CheckedPixels down = CheckedAlong(y0, y1);
        const std::uint32_t* top = rows.bits + y0 * rows.stride;
        // Handles only blocks up to `last`, so on the marker's row it stops at the marker block.
        const std::int64_t end = std::min(columns, last - j * columns + 1);
        const std::int64_t whole = std::min(end, width / side);
        std::uint32_t differ = 0;
        for (int k = 0; k < down.count; ++k) {
            const std::uint32_t* line = rows.bits + down.at[k] * rows.stride;
            for (std::int64_t c = 0; c < whole; ++c) {
                const std::uint32_t* block = line + c * side;
                const std::uint32_t corner = top[c * side];
                for (int i = 0; i < along.count; ++i)
                    differ |= block[along.at[i]] ^ corner;
            }
        }
        if ((differ & 0xffffffu) != 0)
            return false;
        // Reads done directly on the rows bypass At(), so they are added to the count by hand.
        pixels.Count(whole * down.count * along.count);
        // A block cut by the picture's right edge.
        for (std::int64_t c = whole; c < end; ++c) {
            if (BlockColour(pixels, c * side, std::min(c * side + side, width), y0, y1) == kBroken)
                return false;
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
        if (r == 1)
            return pixels.At(x0, y0);
        return BlockColour(pixels, x0, std::min(x0 + r, width), y0, std::min(y0 + r, height));
    };
    // With a single column the header block fills the width. It only has to be one colour.
    if (columns == 1) {
        // Block 1 lies outside: no text.
        verdict.passes = verdict.sized = sample(0, 0) != kBroken;
        return verdict;
    }

    verdict.count = BlockDecoder(surface, header.resolution, header.offset).Count();
    const MarkerPlace marker = MarkerAfter(verdict.count);
    const std::int64_t blocks = columns * rows;
    // Without an end marker inside the picture, every block is checked and the fill is not.
    const bool marked = marker.block < blocks;
    if (r > 1) {
        const std::int64_t last = marked ? marker.block : blocks - 1;
        if (pixels.Rows()) {
            if (!BlocksOfOneColour(pixels, r, columns, last))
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
    // The fill is checked only for a marked, sized reading with text. A failure returns a verdict
    // that neither passes nor is sized.
    if (marked && sized && verdict.count > 0 && !FillRepeats(sample, columns, rows, marker))
        return verdict;
    verdict.passes = true;
    verdict.sized = sized;
    return verdict;
}

} // namespace tintscribe::reading
