// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tintscribe::reading {

// A picture of 1-pixel blocks shown at a display scale between 1 and 3 with bilinear smoothing
// is a grid of blends: every pixel is a mix of the two nearest blocks along each axis, with
// weights that repeat with the scale. Read block by block, such a picture gives other bytes;
// it is recognised here so that it is refused instead.
//
// Every line of such a picture (a row, or a column) is itself a line of `sources` blocks
// enlarged with smoothing, each pixel x standing for the point u = (x + 1/2) sources / length
// - 1/2 of the blocks' line and mixing blocks floor(u) and floor(u) + 1 linearly.
// The lines are of pixels 0xRRGGBB.

// How closely a line is such an enlargement of `sources` blocks: the blocks' colours that
// explain it best (least squares, each channel on its own), and what is left over.
struct LineFit {
    double rms = 0; // the root mean square of what the blends leave over, in channel levels
    double worst = 0; // the largest of it
    bool inRange = true; // the blocks' colours lie within 0 ... 255, give or take a little
};
LineFit FitBlends(std::span<const std::uint32_t> line, std::int64_t sources);

// The same for the top-left corner of a picture of `width` x `height` pixels enlarged from
// `across` x `down` blocks: `corner` holds its first rows, each from its first pixel.
LineFit FitBlendsInCorner(const std::vector<std::vector<std::uint32_t>>& corner,
    std::int64_t width, std::int64_t height, std::int64_t across, std::int64_t down);

// Whether that fit is close enough for the line to be one.
bool Explains(const LineFit& fit);

// The block counts worth trying for lines of `length` pixels whose bends (the second
// differences of their colours, summed over the lines) are `bends`: where the bends repeat
// with a period between 1 and 3 pixels, the counts that period stands for; every count for
// short lines; the fewest first.
std::vector<std::int64_t> BlendCandidates(std::span<const double> bends, std::int64_t length);

// Whether lines of one length, all along one axis of a picture, show a grid of blends of
// 1-pixel blocks enlarged between 1 and 3 times: one block count explains every line that
// shows something, it explains them better than its neighbours, and some lines show enough
// to tell. Returns that count; 0 when no count explains the lines; -1 when no line shows
// anything to tell by (one colour, or nearly, or counts that explain them all alike).
std::int64_t BlendedBlocks(const std::vector<std::vector<std::uint32_t>>& lines);

// Whether a picture is a picture of 1-pixel blocks that was smoothed: its rows and its columns
// are both grids of blends, and its top-left corner, fitted as a whole, is one grid of blends
// of those counts and not of their neighbours. `rows` and `columns` are a few whole lines
// across and down the picture, the first row and the first column among them; `corner` the
// first rows of its top-left corner.
bool ShowsBlendedBlocks(const std::vector<std::vector<std::uint32_t>>& rows,
    const std::vector<std::vector<std::uint32_t>>& columns,
    const std::vector<std::vector<std::uint32_t>>& corner);

// Where a smoothing enlarged a picture, a large change between two pixels two apart passes
// through the pixel between them, which lies between their colours in every channel that
// changes; in a picture as made, every pixel a block of its own, that pixel is any colour.
// Counted over the rows and columns of `corner` (a picture's start): the large changes (40
// levels or more in some channel) and those the pixel between follows.
struct Ramps {
    std::int64_t changes = 0;
    std::int64_t followed = 0;
};
Ramps RampsIn(const std::vector<std::vector<std::uint32_t>>& corner, int large);

// Whether the picture's start is a smoothing's ramps: most of its large changes followed (half
// or more of 40 or more).
bool RampsShowSmoothing(const std::vector<std::vector<std::uint32_t>>& corner);

} // namespace tintscribe::reading
