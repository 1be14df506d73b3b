// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/picture_pixels.h"
#include "block_picture/picture_reading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The checks a reading of a picture must pass: every block read of one colour, and the blocks
// after the text repeating the rows they copy.
namespace tintscribe::reading {

// What a reading's checks found.
struct Verdict {
    bool passes = false; // every block read is of one colour there, and the fill repeats its rows
    bool sized = false; // as many blocks as the text needs
    std::int64_t count = 0; // the bytes read
    std::uint64_t digest = 0; // of the colours read, for a grid: two with one digest read alike
    std::int64_t textRows = 0; // block rows before the first row the fill begins on
};

// The blocks after the text repeat the block `rise` rows higher, `rise` being the row of the
// first of them; the first one holds the end marker in red instead of the copied red when the
// text filled its last block. `sample(c, j)` gives the colour block (c, j) is read as. False
// when a fill block differs from its source, or is not of one colour where read.
template <typename Sample>
bool FillRepeats(Sample&& sample, std::int64_t columns, std::int64_t rows, MarkerPlace marker)
{
    const std::int64_t first = FirstFillBlock(marker);
    const std::int64_t rise = first / columns;
    if (rise < 1)
        return false;
    const std::int64_t end = columns * std::min(columns, rows);
    for (std::int64_t q = first; q < end; ++q) {
        const std::int64_t c = q % columns, j = q / columns;
        const std::uint32_t got = sample(c, j);
        const std::uint32_t source = sample(c, j - rise);
        if (got == kBroken || source == kBroken)
            return false;
        const std::uint32_t compared = q == marker.block ? 0x00ffffu : 0xffffffu;
        if ((got & compared) != (source & compared))
            return false;
    }
    return true;
}

// How varied the colours of the first `count` blocks read are, in bits: -log2 of the chance
// that two of them picked at random are of one colour (0 when all are alike). Told from a few
// thousand of them at most, spread evenly.
template <typename Sample>
double ColourVariety(Sample&& sample, std::int64_t columns, std::int64_t count)
{
    constexpr std::int64_t kMostLooked = 4096;
    const std::int64_t looked = std::min(std::max<std::int64_t>(count, 0), kMostLooked);
    std::vector<std::uint32_t> colours;
    colours.reserve(static_cast<std::size_t>(looked));
    for (std::int64_t i = 0; i < looked; ++i) {
        const std::int64_t q = i * count / looked;
        colours.push_back(sample(q % columns, q / columns));
    }
    if (colours.empty())
        return 0;
    std::sort(colours.begin(), colours.end());
    double alike = 0;
    for (std::size_t i = 0; i < colours.size();) {
        std::size_t j = i;
        while (j < colours.size() && colours[j] == colours[i])
            ++j;
        const double share = static_cast<double>(j - i) / static_cast<double>(colours.size());
        alike += share * share;
        i = j;
    }
    return std::min(24.0, -std::log2(std::max(alike, 1e-9)));
}

// How far a reading's end marker and fill confirm it, in bits: how unlikely the fill blocks are
// to repeat the rows they copy by chance, going by how often two blocks of the header and the
// text share a colour (a fill of many colours confirms much, one of a text whose blocks repeat
// little), and an end marker where the text ends. 0 without a marker inside the picture.
template <typename Sample>
double FillEvidence(Sample&& sample, std::int64_t columns, std::int64_t rows, std::int64_t count)
{
    const MarkerPlace marker = MarkerAfter(count);
    const std::int64_t blocks = columns * rows;
    if (marker.block >= blocks || columns < 1)
        return 0;
    // The colours of the header and the blocks of text: the fill repeats them.
    const std::int64_t first = FirstFillBlock(marker);
    const double perBlock = ColourVariety(sample, columns, first);
    double bits = 4; // the marker
    for (std::int64_t q = first; q < blocks; ++q)
        bits += q == marker.block ? perBlock * 2 / 3 : perBlock;
    return bits;
}

// Where the rows of blocks that the fill copies from the row just above begin, in pixels: a
// fill that starts on block row 1 repeats each row in the next, so the edges between them show
// nowhere (from the edge above row 1 when the fill is all of it, else from the one below). The
// end of the picture otherwise.
std::int64_t CopiedRowsFrom(std::int64_t count, std::int64_t columns, std::int64_t side);

// The pixels of a block checked along one axis, from `from` up to `to` (not included): its
// first and last, the ones next to them (clear of a neighbour's edge), and the two nearest its
// middle; each once, in order.
struct CheckedPixels {
    std::array<std::int64_t, 6> at {};
    int count = 0;
};
CheckedPixels CheckedAlong(std::int64_t from, std::int64_t to);

// The colour of the block x0 ... x1 - 1 by y0 ... y1 - 1 as made at scale 1, where every pixel is
// of its colour: that of its top-left pixel, where it is read, when the pixels checked across and
// down (CheckedAlong) all are; kBroken otherwise. A patch painted over part of a block that
// covers the pixel read leaves another of its corners as it was, one over its middle leaves the
// pixel read as it was, and a recompressed block's ringing shows along its edges.
std::uint32_t BlockColour(
    Pixels& pixels, std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1);

// The blocks of `side` pixels from 0 to `last` in reading order, `columns` to a row, on the
// surface's own rows: whether each is of one colour as BlockColour checks it. The straight-
// through way of CheckRule's checks, a row of blocks at a time.
bool BlocksOfOneColour(Pixels& pixels, std::int64_t side, std::int64_t columns, std::int64_t last);

// The reading by the resolution rule: blocks of header.resolution pixels from the top-left
// corner, each read at its top-left pixel, the block's part inside the picture of one colour as
// BlockColour checks it.
Verdict CheckRule(const BlockSurface& surface, Pixels& pixels, const HeaderReading& header);

} // namespace tintscribe::reading
