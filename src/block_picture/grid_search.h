// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/edges.h"
#include "block_picture/picture_pixels.h"
#include "block_picture/picture_reading.h"
#include "block_picture/rule_checks.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// Looking for the block grid in the picture itself, for pictures rescaled after they were made.
namespace tintscribe::reading {

// Where the blocks of a grid are read along one axis. Block i covers the pixels whose middles
// lie in [i * pitch + shift, (i + 1) * pitch + shift) (pixel x covering x ... x + 1), as a
// resampler that keeps every pixel's nearest source pixel puts them; a pixel whose middle lies
// on an edge, give or take what the resampler's rounding adds up to, may belong to either
// block and is left out. A block is read at the 2 x 2 pixels nearest its middle, as far as
// they lie in it: `first` and `second` along this axis, the same pixel for a block of one.
struct AxisSamples {
    std::vector<std::int64_t> first;
    std::vector<std::int64_t> second;
    bool checked = false; // every block is more than one pixel wide
};

AxisSamples Samples(std::int64_t blocks, double pitch, double shift, std::int64_t length);

// Where the blocks of a grid are read along one axis when each is read at its middle pixel
// alone, as in a picture smoothed so that blocks of 3 to 4 pixels keep only that one pixel of
// their colour: the pixel nearest the block's middle, which must lie a pixel or more inside the
// block's edges. Nothing where one does not.
std::optional<AxisSamples> MiddleSamples(
    std::int64_t blocks, double pitch, double shift, std::int64_t length);

// Whether the pixels beside each middle pixel read (along rows, or down columns with
// `alongDown`) lie between its colour and the neighbouring block's, channel by channel
// and give or take a smoothing's rounding, as a smoothing that blends each block with the next
// leaves them. Blocks 0 ... `last` (in reading order, n to a row) are looked at; `blended` is
// set where one of those pixels is a blend, of neither block's colour.
bool NeighboursBlend(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, bool alongDown, std::int64_t last, bool& blended);

// The reading by a grid found in the picture: every block of one colour at its centre, the
// header that of the picture's first pixel, some text, exactly as many blocks as the text
// needs, and the fill repeating its rows. A grid with blocks of one pixel, which leave nothing
// to check, must also show an end marker and the fill after it. Stops early once more than
// `budget` pixels have been read.
Verdict CheckGrid(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, std::uint32_t corner, std::int64_t budget);

// Whether every pixel of the picture is of the colour of a block of the grid (`blocks` a side,
// read at `across` and `down`) that it lies in.
bool EveryPixelInItsBlock(Pixels& pixels, std::int64_t blocks, double shiftX, double shiftY,
    const AxisSamples& across, const AxisSamples& down);

// What looking for a grid found when it found none to read by.
enum class GridSearch {
    None, // no grid passes
    Ambiguous, // grids that pass read differently
    TooCostly, // the search stopped before it read the picture more than a few times over
    NotOneColour, // the grid that passes has a block of more than one colour inside
    Unconfirmed, // the grid that passes, read at one pixel a block, has too short a fill to
                 // confirm it
};

// How many pixels around a block edge along an axis the rescaling blended: the median width
// of the zones between flat stretches on the lines looked at, of those that leave a block of
// `pitch` pixels a flat middle of two pixels or more (wider ones hold more than one edge). 0
// for a picture rescaled without smoothing. The median, so that the few edges a patch painted
// over part of a block adds do not count.
double Blended(const AxisEdges& edges, double pitch);

// The pixels of each block along one axis whose middles lie `clear` pixels or more inside
// [i * pitch + shift, (i + 1) * pitch + shift): 0.5 for all of a block as made, more for the
// pixels a rescaling left unblended. None (low > high) in a block too narrow for that.
struct AxisInner {
    std::vector<std::int64_t> low;
    std::vector<std::int64_t> high;
};
AxisInner InnerAlong(
    std::int64_t blocks, double pitch, double shift, std::int64_t length, double clear);

// Whether every unblended pixel of blocks 0 ... `last` (in reading order, n to a row) is the
// colour the block is read as. Stops once more than `budget` pixels have been read.
enum class Inner { Match, Differ, TooCostly };
Inner InnerPixelsMatch(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, const AxisInner& innerX, const AxisInner& innerY, std::int64_t last,
    std::int64_t budget);

// The block counts worth trying, nearest first: the counts near those the edges across and
// down tell, from the pitch between them, from the first (the header block's) and from how many
// there are. At most a few.
std::vector<std::int64_t> CandidateCounts(
    const PictureEdges& edges, std::int64_t width, std::int64_t height);

// Looks for the block grid in the picture. The edges along a few lines across and down tell
// the blocks per side twice over: from the pitch between them, and from how many there are
// (every edge shows on some line). The counts near those are tried, nearest first: each with
// its grid lines where the edges are, then with every block read. The nearest that passes is
// taken, unless another passes with other bytes.
std::variant<PictureReading, GridSearch> SearchGrid(
    Pixels& pixels, const PictureEdges& edges, std::int64_t budget);

// How strongly the colour changes along one axis fall on the edges of n equal blocks across
// it, for each n from 0 to `most` that `wanted` holds (all when it is empty): `profile[x]` is
// how much the colour changes between pixels x - 1 and x over the lines looked at. Near 1 where
// every change lies on such an edge (give or take a resampler's rounding), near 0 where the
// changes lie anywhere.
std::vector<double> BlockRhythm(
    const std::vector<double>& profile, std::int64_t most, const std::vector<bool>& wanted);

// Whether the picture shows a grid of n x n blocks of at least two pixels, whatever their
// colours inside: the colour changes along rows and down columns both fall on the edges of n
// equal blocks. A block picture resized to any size or proportions, smoothed or recompressed
// keeps that rhythm while its blocks stay a few pixels wide; a photo, a gradient or a
// screenshot has none. A picture too small to tell counts as one.
bool ShowsBlockGrid(Pixels& pixels);

// Whether a square picture, nearly every pixel of it differing from its neighbours, shows a
// grid of whole blocks of 2 to 8 pixels by the rhythm of its colour changes across and down: a
// picture made with such blocks whose header a lossy format (JPEG) changed to say 1-pixel
// blocks, and whose pixels, read one by one, give other bytes. A picture as made of 1-pixel
// blocks lays its text along rows, which may repeat along one axis but show no grid along both.
bool ShowsWholeBlocksOfMore(Pixels& pixels);

} // namespace tintscribe::reading
