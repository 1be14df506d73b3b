// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/picture_pixels.h"

#include <cstdint>
#include <limits>
#include <vector>

// The block edges a few lines across and down a picture show, and the block pitch they fit.
namespace tintscribe::reading {

// How far a resampler's rounded steps may have moved an edge at `at` pixels from the origin
// (a third of a pixel over some 10000).
double Drift(double at);

// The boundaries between two flat stretches of a line of pixels (boundary x lies between
// pixels x - 1 and x): one block edge, sharp or smoothed.
struct Zone {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// What the lines along one axis show: every boundary where the colour changes on some line,
// and the zones between flat stretches of two colours.
struct AxisEdges {
    std::vector<bool> changes;
    std::vector<Zone> zones;
    std::vector<Zone> loose; // changes outside every zone, each a sharp zone of its own
    std::vector<Zone> sharp; // every change as a sharp zone of its own
};

// The changes and zones along a line of `length` pixels. A block's untouched middle is a flat
// stretch of two pixels or more; what lies between two such stretches of different colours
// is one edge, sharp or smoothed (a stretch ringing back to the colour it left is none).
template <typename At> void AddEdges(At&& at, std::int64_t length, AxisEdges& edges)
{
    edges.changes.resize(static_cast<std::size_t>(length), false);
    std::uint32_t flatColour = 0;
    std::int64_t flatEnd = -1; // the last pixel of the last flat stretch
    std::int64_t start = 0; // of the current run of one colour
    std::uint32_t colour = at(0);
    for (std::int64_t x = 1; x <= length; ++x) {
        const std::uint32_t next = x < length ? at(x) : ~colour;
        if (next == colour)
            continue;
        if (x < length)
            edges.changes[static_cast<std::size_t>(x)] = true;
        if (x - start >= 2) {
            if (flatEnd >= 0 && colour != flatColour)
                edges.zones.push_back({ flatEnd + 1, start });
            flatColour = colour;
            flatEnd = x - 1;
        }
        start = x;
        colour = next;
    }
}

// The zones of all lines as one: zones that overlap or touch are one edge (an edge that rings
// splits differently on different lines).
void MergeZones(AxisEdges& edges);

// The run of the colour of pixel (0, 0) along row 0 or down column 0.
std::int64_t CornerRun(Pixels& pixels, bool down);

// The edges along a few rows (their x) and columns (their y): through the header block and
// spread over the picture.
struct PictureEdges {
    AxisEdges across;
    AxisEdges down;
};

PictureEdges ScanEdges(Pixels& pixels);

// Whether the colour changes on the lines looked at lie on the edges of blocks of `side`
// pixels; and, with `every`, whether every block edge before `unseenFrom` shows as a change on
// some line (edges from there on may lie between rows that are copies of each other).
bool OnBlockEdges(const AxisEdges& edges, std::int64_t side, bool every,
    std::int64_t unseenFrom = std::numeric_limits<std::int64_t>::max());

// Block edges on one axis lie at k * pitch + shift, k = 1, 2, ...
struct Fit {
    double pitch = 0;
    double shift = 0;
};

// The edges along an axis: the middles of its zones.
std::vector<double> Middles(const std::vector<Zone>& zones);

// The block pitch along an axis from its edges: a first pitch from the gaps between
// neighbouring edges, then fitted edge by edge from the first.
Fit FitPitch(const std::vector<double>& edges);

// Every zone holds a grid line of the candidate (k * pitch + shift, 0 < k < blocks), give or
// take half a pixel and the drift of a resampler's rounded steps. A zone narrower than the
// picture's edges (`blur` pixels wide on the whole) may be a part of one, which rings: it may lie
// off its line by the difference.
bool Aligned(
    const std::vector<Zone>& zones, std::int64_t blocks, double pitch, double shift, double blur);

// In a picture of sharp edges (not smoothed), every change outside the zones is an edge
// between blocks too small to show a flat middle, and where blocks are under three pixels
// each change is one: each must lie on a grid line.
bool SharpAligned(
    const AxisEdges& edges, std::int64_t blocks, double pitch, double shift, double blur);

// How wide the picture's edges are along an axis: the median width of its zones.
double Blur(const AxisEdges& edges);

// Whether the first `lines` grid lines of the candidate show as colour changes on some line
// looked at, as in a picture whose neighbouring blocks differ somewhere along each edge.
bool EveryEdgeShows(const AxisEdges& edges, std::int64_t lines, double pitch, double shift);

} // namespace tintscribe::reading
