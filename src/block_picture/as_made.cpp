// SPDX-License-Identifier: MIT
#include "block_picture/as_made.h"

#include <algorithm>
#include <cmath>

namespace tintscribe::reading {

namespace {

// The phases a nearest-neighbour enlargement is tried with: where each resampler puts the
// middle (or the corner) of the first source pixel.
constexpr int kPhases = 64;

// Whether every block of `side` pixels from the top-left corner (cut by the picture's edges) is
// of one colour over every pixel of it, in the picture's first `height` rows.
bool BlocksOfOneColour(Pixels& pixels, std::int64_t side, std::int64_t height)
{
    const std::int64_t width = pixels.Width();
    const ConstPixelRows& rows = pixels.Rows();
    if (!rows) {
        for (std::int64_t y = 0; y < height; ++y) {
            const std::int64_t y0 = y - y % side;
            for (std::int64_t x = 0; x < width; ++x) {
                if (pixels.At(x, y) != pixels.At(x - x % side, y0))
                    return false;
            }
        }
        return true;
    }
    for (std::int64_t y0 = 0; y0 < height; y0 += side) {
        const std::uint32_t* top = rows.bits + y0 * rows.stride;
        std::uint32_t differ = 0;
        // Along the block row's first line, each block's run of its colour ...
        for (std::int64_t x0 = 0; x0 < width; x0 += side) {
            const std::uint32_t colour = top[x0];
            const std::int64_t x1 = std::min(x0 + side, width);
            for (std::int64_t x = x0 + 1; x < x1; ++x)
                differ |= top[x] ^ colour;
        }
        // ... and every other line of the block row that same line.
        const std::int64_t y1 = std::min(y0 + side, height);
        for (std::int64_t y = y0 + 1; y < y1; ++y) {
            const std::uint32_t* line = rows.bits + y * rows.stride;
            for (std::int64_t x = 0; x < width; ++x)
                differ |= line[x] ^ top[x];
        }
        if ((differ & 0xffffffu) != 0)
            return false;
    }
    pixels.Count(width * height);
    return true;
}

} // namespace

AsMade CompareAsMade(Pixels& pixels, std::int64_t side, std::int64_t count)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    if (side < 1 || width < 1 || height < 1)
        return AsMade::Differs;
    // The header the encoder makes for this block side, at one of the densities.
    const std::optional<std::int64_t> twips = HeaderTwips(ColourValueOf(pixels.At(0, 0)));
    if (!twips || (*twips == 510 ? side * kDensities.back() < 510 : DensityOf(*twips, side) == 0))
        return AsMade::Differs;

    // As many blocks a side as the text needs; the picture may be cut at the right and bottom,
    // or padded below, by less than a block, which leaves every block's top-left pixel (where it
    // is read) and the order they are read in as they were. What lies below the blocks is not
    // looked at. (A picture cut at the right by a block or more, and so taller than wide by as
    // much, reads along rows cut short.)
    const std::int64_t needed = BlocksPerSide(count);
    const std::int64_t columns = (width + side - 1) / side;
    const bool fits = columns == needed && height > (needed - 1) * side
        && height < (needed + 1) * side;
    const std::int64_t rows = fits ? needed : (height + side - 1) / side;
    if (!BlocksOfOneColour(pixels, side, std::min(height, rows * side)))
        return AsMade::Differs;

    // The blocks after the text repeat the block as many rows higher as the row the first of
    // them lies on; the first carries the end marker in red where the text filled its last block.
    const std::int64_t blocks = columns * rows;
    const MarkerPlace marker = MarkerAfter(count);
    const bool marked = marker.block < blocks;
    if (marked) {
        const std::int64_t first = FirstFillBlock(marker);
        const std::int64_t rise = first / columns;
        if (first < blocks && rise < 1)
            return AsMade::Differs;
        for (std::int64_t q = first; q < blocks; ++q) {
            const std::int64_t x = (q % columns) * side, y = (q / columns) * side;
            if (y >= height)
                break;
            const std::uint32_t compared = q == marker.block ? 0x00ffffu : 0xffffffu;
            if (((pixels.At(x, y) ^ pixels.At(x, y - rise * side)) & compared) != 0)
                return AsMade::Differs;
        }
    }
    if (!fits)
        return AsMade::OtherSize;
    // Cut, a column of blocks may have gone with whatever text it held and the end marker, from
    // a picture whose text ran to its end: a cut or padded picture is as made only where its
    // text ends at a marker inside it.
    const bool whole = width == needed * side && height == needed * side;
    return whole || marked ? AsMade::Exact : AsMade::OtherSize;
}

std::optional<NearestSource> NearestEnlargement(Pixels& pixels, std::int64_t side)
{
    // The picture's blocks, each by its top-left pixel.
    const std::int64_t length = (pixels.Width() + side - 1) / side;
    if (length < 3 || (pixels.Height() + side - 1) / side != length)
        return std::nullopt;
    auto at = [&](std::int64_t c, std::int64_t j) { return pixels.At(c * side, j * side); };
    // Row j repeats row j - 1 (and shows more than one colour); column c repeats column c - 1.
    std::vector<char> rowRepeats(static_cast<std::size_t>(length), 0);
    std::vector<char> rowVaries(static_cast<std::size_t>(length), 0);
    bool anyRow = false;
    for (std::int64_t j = 1; j < length; ++j) {
        bool same = true, varies = false;
        for (std::int64_t c = 0; c < length && (same || !varies); ++c) {
            const std::uint32_t colour = at(c, j);
            same = same && colour == at(c, j - 1);
            varies = varies || colour != at(0, j);
        }
        rowRepeats[static_cast<std::size_t>(j)] = same ? 1 : 0;
        rowVaries[static_cast<std::size_t>(j)] = varies ? 1 : 0;
        anyRow = anyRow || same;
    }
    if (!anyRow)
        return std::nullopt;
    std::vector<char> columnRepeats(static_cast<std::size_t>(length), 1);
    std::vector<char> columnVaries(static_cast<std::size_t>(length), 0);
    columnRepeats[0] = 0;
    std::int64_t repeating = length - 1; // columns not yet seen to differ from the one before
    for (std::int64_t j = 0; j < length && repeating > 0; ++j) {
        for (std::int64_t c = 1; c < length; ++c) {
            const std::uint32_t colour = at(c, j);
            auto& repeats = columnRepeats[static_cast<std::size_t>(c)];
            if (repeats && colour != at(c - 1, j)) {
                repeats = 0;
                --repeating;
            }
            columnVaries[static_cast<std::size_t>(c)] |= colour != at(c, 0) ? 1 : 0;
        }
    }
    if (repeating == 0)
        return std::nullopt;

    // An enlargement repeats the same columns as rows: block i of the picture shows block
    // floor((i + phase) m / length) of the smaller picture of m blocks a side, for a phase that
    // depends on the resampler. Along one axis a text may repeat more (rows of one phrase as long
    // as a row of blocks), so each axis's repeats are tried as the enlargement's: those of some
    // phase, repeated alike along the other axis, and carrying more than one colour somewhere.
    auto spreadOf = [length](const std::vector<char>& repeats) -> std::optional<std::int64_t> {
        const auto m = static_cast<std::int64_t>(std::count(repeats.begin(), repeats.end(), 0));
        if (m < 2 || m == length)
            return std::nullopt;
        for (int step = 0; step < kPhases; ++step) {
            const double phase = static_cast<double>(step) / kPhases;
            auto source = [&](std::int64_t i) {
                return static_cast<std::int64_t>(std::floor(
                    (static_cast<double>(i) + phase) * static_cast<double>(m)
                    / static_cast<double>(length)));
            };
            bool matches = source(0) == 0 && source(length - 1) == m - 1;
            for (std::int64_t i = 1; i < length && matches; ++i)
                matches = (source(i) == source(i - 1)) == (repeats[static_cast<std::size_t>(i)] != 0);
            if (matches)
                return m;
        }
        return std::nullopt;
    };
    for (const std::vector<char>* pattern : { &columnRepeats, &rowRepeats }) {
        if (!spreadOf(*pattern))
            continue;
        NearestSource source;
        bool alike = true;
        for (std::int64_t i = 0; i < length && alike; ++i) {
            if (!(*pattern)[static_cast<std::size_t>(i)]) {
                source.columns.push_back(i);
                continue;
            }
            alike = columnRepeats[static_cast<std::size_t>(i)]
                && rowRepeats[static_cast<std::size_t>(i)];
            source.carrying += columnVaries[static_cast<std::size_t>(i)]
                + rowVaries[static_cast<std::size_t>(i)];
        }
        if (alike && source.carrying > 0) {
            source.rows = source.columns;
            return source;
        }
    }
    return std::nullopt;
}

} // namespace tintscribe::reading
