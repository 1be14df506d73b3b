// SPDX-License-Identifier: MIT
#include "picture_reading.h"

#include "number_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <variant>

namespace tintscribe {

namespace {

// A colour that no pixel has: 2 x 2 pixels of more than one colour.
constexpr std::uint32_t kBroken = 0xffffffffu;

// The twips per pixel of the displays a picture may have been made on: 144, 120, 96 and 72 dpi.
constexpr std::array<int, 4> kDensities = { 10, 12, 15, 20 };

// Lines of pixels across and down the picture in which the block edges are looked for.
constexpr std::int64_t kScanLines = 16;

// Candidate block counts tried, at most.
constexpr std::size_t kMostCandidates = 16;

// Whether a picture shows a grid of blocks is told from the colour changes along this many
// lines across and down, by grids of this many blocks a side or more (a grid of fewer shows in
// its multiples), in pictures of this many pixels a side or more. The changes fall on a grid's
// edges with a strength of 0.45 or more in the block pictures the tests resize, smooth or
// recompress (JPEG of quality 75 and up) while their blocks stay 2 pixels wide or more, and of
// 0.3 or less in the photos, gradients and screenshots tried. Lines at uneven distances (by the
// golden ratio) keep a diagonal pattern, whose steps move along from line to line, from adding
// up as a grid's edges do.
constexpr std::int64_t kRhythmLines = 128;
constexpr std::int64_t kFewestRhythmBlocks = 4;
constexpr std::int64_t kSmallestRhythmSide = 32;
constexpr double kBlockRhythm = 0.35;
constexpr double kGoldenRatio = 0.6180339887498949;

// A picture's pixels as 0xRRGGBB, from the surface's own rows when it has them and point by
// point otherwise. Every pixel read is counted.
class Pixels {
public:
    explicit Pixels(const BlockSurface& surface)
        : mSurface(surface)
        , mRows(CoveringPixels(surface))
        , mWidth(std::max<std::int64_t>(surface.ScaleWidth() / kTwipsPerPixel, 0))
        , mHeight(std::max<std::int64_t>(surface.ScaleHeight() / kTwipsPerPixel, 0))
    { }

    std::int64_t Width() const { return mWidth; }
    std::int64_t Height() const { return mHeight; }
    std::int64_t Reads() const { return mReads; }
    // The surface's own rows, when it has them.
    const ConstPixelRows& Rows() const { return mRows; }
    void Count(std::int64_t reads) { mReads += reads; }

    // Pixel (x, y), which lies inside the picture.
    std::uint32_t At(std::int64_t x, std::int64_t y)
    {
        ++mReads;
        if (mRows)
            return mRows.bits[y * mRows.stride + x] & 0xffffffu;
        return ToPixelWord(mSurface.ReadPoint(x * kTwipsPerPixel + 1, y * kTwipsPerPixel + 1))
            & 0xffffffu;
    }

    // The colour of the pixels x0 ... x1 by y0 ... y1 (x1 is x0 or x0 + 1, the same down), or
    // kBroken when they are not all one colour.
    std::uint32_t Square(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
    {
        const std::uint32_t colour = At(x0, y0);
        if (x1 != x0 && At(x1, y0) != colour)
            return kBroken;
        if (y1 != y0 && (At(x0, y1) != colour || (x1 != x0 && At(x1, y1) != colour)))
            return kBroken;
        return colour;
    }

private:
    const BlockSurface& mSurface;
    ConstPixelRows mRows;
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::int64_t mReads = 0;
};

int RedOf(std::uint32_t rgb)
{
    return static_cast<int>((rgb >> 16) & 255);
}
int GreenOf(std::uint32_t rgb)
{
    return static_cast<int>((rgb >> 8) & 255);
}
int BlueOf(std::uint32_t rgb)
{
    return static_cast<int>(rgb & 255);
}

// The channel of the end marker: 0 red, 1 green, 2 blue, 3 none.
int MarkerChannelOf(std::uint32_t rgb)
{
    if (RedOf(rgb) == kEndMarker)
        return 0;
    if (GreenOf(rgb) == kEndMarker)
        return 1;
    return BlueOf(rgb) == kEndMarker ? 2 : 3;
}

// The display density a block side of `twips` twips over `pixels` pixels stands for, or 0.
int DensityOf(std::int64_t twips, std::int64_t pixels)
{
    for (const int density : kDensities) {
        if (pixels > 0 && twips == density * pixels)
            return density;
    }
    return 0;
}

// How far a resampler's rounded steps may have moved an edge at `at` pixels from the origin
// (a third of a pixel over some 10000).
double Drift(double at)
{
    return std::min(1.0 / 64 + at / 32768, 0.35);
}

// What a reading's checks found.
struct Verdict {
    bool passes = false; // every block read is of one colour there, and the fill repeats its rows
    bool sized = false; // as many blocks as the text needs
    std::int64_t count = 0; // the bytes read
    std::uint64_t digest = 0; // of the colours read, for a grid: two with one digest read alike
    std::int64_t textRows = 0; // block rows before the first row the fill begins on
};

// Where a walk that read `count` bytes found the end marker: the block (from 0, in reading
// order) and the channel.
struct MarkerPlace {
    std::int64_t block = 0;
    int channel = 0;
};

MarkerPlace MarkerAfter(std::int64_t count)
{
    return { count / 3 + 1, static_cast<int>(count % 3) };
}

// The blocks after the text repeat the block `rise` rows higher, `rise` being the row of the
// first of them; the first one holds the end marker in red instead of the copied red when the
// text filled its last block. `sample(c, j)` gives the colour block (c, j) is read as. False
// when a fill block differs from its source, or is not of one colour where read.
template <typename Sample>
bool FillRepeats(Sample&& sample, std::int64_t columns, std::int64_t rows, MarkerPlace marker)
{
    const std::int64_t first = marker.channel == 0 ? marker.block : marker.block + 1;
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
void MergeZones(AxisEdges& edges)
{
    std::vector<Zone>& zones = edges.zones;
    std::sort(
        zones.begin(), zones.end(), [](const Zone& a, const Zone& b) { return a.first < b.first; });
    std::vector<Zone> merged;
    for (const Zone& zone : zones) {
        if (!merged.empty() && zone.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, zone.last);
        else
            merged.push_back(zone);
    }
    zones = std::move(merged);
    // Changes between blocks too small to show a flat middle.
    std::size_t next = 0;
    for (std::size_t x = 1; x < edges.changes.size(); ++x) {
        const auto at = static_cast<std::int64_t>(x);
        while (next < zones.size() && zones[next].last < at)
            ++next;
        if (edges.changes[x] && (next == zones.size() || zones[next].first > at))
            edges.loose.push_back({ at, at });
        if (edges.changes[x])
            edges.sharp.push_back({ at, at });
    }
}

// The run of the colour of pixel (0, 0) along row 0 or down column 0.
std::int64_t CornerRun(Pixels& pixels, bool down)
{
    const std::uint32_t corner = pixels.At(0, 0);
    const std::int64_t length = down ? pixels.Height() : pixels.Width();
    std::int64_t run = 1;
    while (run < length && (down ? pixels.At(0, run) : pixels.At(run, 0)) == corner)
        ++run;
    return run;
}

// The edges along a few rows (their x) and columns (their y): through the header block and
// spread over the picture.
struct PictureEdges {
    AxisEdges across;
    AxisEdges down;
};

PictureEdges ScanEdges(Pixels& pixels)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    auto lines = [](std::int64_t length, std::int64_t headerRun) {
        std::vector<std::int64_t> at { 0, std::min(headerRun / 2, length - 1) };
        const std::int64_t count = std::min(kScanLines, length);
        for (std::int64_t i = 0; i < count; ++i)
            at.push_back((2 * i + 1) * length / (2 * count));
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        return at;
    };
    PictureEdges edges;
    for (const std::int64_t y : lines(height, CornerRun(pixels, true)))
        AddEdges([&](std::int64_t x) { return pixels.At(x, y); }, width, edges.across);
    for (const std::int64_t x : lines(width, CornerRun(pixels, false)))
        AddEdges([&](std::int64_t y) { return pixels.At(x, y); }, height, edges.down);
    MergeZones(edges.across);
    MergeZones(edges.down);
    return edges;
}

// Whether the colour changes on the lines looked at lie on the edges of blocks of `side`
// pixels; and, with `every`, whether every block edge before `unseenFrom` shows as a change on
// some line (edges from there on may lie between rows that are copies of each other).
bool OnBlockEdges(const AxisEdges& edges, std::int64_t side, bool every,
    std::int64_t unseenFrom = std::numeric_limits<std::int64_t>::max())
{
    for (std::size_t x = 1; x < edges.changes.size(); ++x) {
        const auto at = static_cast<std::int64_t>(x);
        const bool edge = at % side == 0;
        if (edges.changes[x] ? !edge : edge && every && at < unseenFrom)
            return false;
    }
    return true;
}

// Where the rows of blocks that the fill copies from the row just above begin, in pixels: a
// fill that starts on block row 1 repeats each row in the next, so the edges between them show
// nowhere (from the edge above row 1 when the fill is all of it, else from the one below). The
// end of the picture otherwise.
std::int64_t CopiedRowsFrom(std::int64_t count, std::int64_t columns, std::int64_t side)
{
    const MarkerPlace marker = MarkerAfter(count);
    const std::int64_t first = marker.channel == 0 ? marker.block : marker.block + 1;
    if (count > 0 && columns > 0 && first / columns == 1)
        return (first % columns == 0 ? 1 : 2) * side;
    return std::numeric_limits<std::int64_t>::max();
}

// The blocks of `side` pixels from 0 to `last` in reading order, `columns` to a row, on the
// surface's own rows: whether each block's top-left pixel is the colour of the 2 x 2 pixels
// nearest the centre of its part inside the picture. The straight-through way of CheckRule's
// checks, a row of blocks at a time.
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

// The reading by the resolution rule: blocks of header.resolution pixels from the top-left
// corner, each read at its top-left pixel, which must be the colour of the 2 x 2 pixels nearest
// the centre of the block's part inside the picture.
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

// Block edges on one axis lie at k * pitch + shift, k = 1, 2, ...
struct Fit {
    double pitch = 0;
    double shift = 0;
};

// The edges along an axis: the middles of its zones.
std::vector<double> Middles(const std::vector<Zone>& zones)
{
    std::vector<double> middles;
    middles.reserve(zones.size());
    for (const Zone& zone : zones)
        middles.push_back((static_cast<double>(zone.first) + static_cast<double>(zone.last)) / 2);
    return middles;
}

// The block pitch along an axis from its edges: a first pitch from the gaps between
// neighbouring edges, then fitted edge by edge from the first.
Fit FitPitch(const std::vector<double>& edges)
{
    if (edges.empty())
        return {};
    double pitch = edges.front();
    if (edges.size() >= 3) {
        // Most neighbouring edges are one pitch apart; some are more, where neighbouring
        // blocks are of one colour on every line looked at.
        std::vector<double> gaps;
        for (std::size_t i = 1; i < edges.size(); ++i)
            gaps.push_back(edges[i] - edges[i - 1]);
        std::vector<double> sorted = gaps;
        std::nth_element(sorted.begin(),
            sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const double median = sorted[sorted.size() / 2];
        double total = 0;
        std::int64_t used = 0;
        for (const double gap : gaps) {
            if (gap >= 0.5 * median && gap <= 1.5 * median) {
                total += gap;
                ++used;
            }
        }
        pitch = total / static_cast<double>(used);
    }
    if (pitch < 1)
        return {};

    // Least squares over the edges taken so far: through the origin until they span a few
    // pitches, then with a shift.
    Fit fit { pitch, 0 };
    double sk = 0, sm = 0, skk = 0, skm = 0;
    std::int64_t n = 0, lowest = 0, highest = 0;
    for (const double edge : edges) {
        const auto k = static_cast<std::int64_t>(std::llround((edge - fit.shift) / fit.pitch));
        if (k < 1
            || std::fabs(edge - (static_cast<double>(k) * fit.pitch + fit.shift))
                > std::max(0.75, fit.pitch / 6))
            continue;
        const auto kd = static_cast<double>(k);
        sk += kd;
        sm += edge;
        skk += kd * kd;
        skm += kd * edge;
        lowest = n == 0 ? k : std::min(lowest, k);
        highest = n == 0 ? k : std::max(highest, k);
        ++n;
        const auto nd = static_cast<double>(n);
        if (highest - lowest >= 8 && nd * skk - sk * sk > 0) {
            fit.pitch = (nd * skm - sk * sm) / (nd * skk - sk * sk);
            fit.shift = (sm - fit.pitch * sk) / nd;
        } else {
            fit.pitch = skm / skk;
            fit.shift = 0;
        }
    }
    return fit;
}

// Every zone holds a grid line of the candidate (k * pitch + shift, 0 < k < blocks), give or
// take half a pixel and the drift of a resampler's rounded steps. A zone narrower than the
// picture's edges (`blur` pixels wide on the whole) may be a part of one, which rings: it may lie
// off its line by the difference.
bool Aligned(
    const std::vector<Zone>& zones, std::int64_t blocks, double pitch, double shift, double blur)
{
    for (const Zone& zone : zones) {
        const auto width = static_cast<double>(zone.last - zone.first);
        const double slack = 0.5 + Drift(static_cast<double>(zone.first))
            + std::min(std::max(blur - width, 0.0), pitch / 4) + 1e-9;
        const double middle
            = (static_cast<double>(zone.first) + static_cast<double>(zone.last)) / 2;
        const auto nearest = static_cast<std::int64_t>(std::llround((middle - shift) / pitch));
        bool found = false;
        for (std::int64_t k = std::max<std::int64_t>(nearest - 1, 1);
             k <= std::min(nearest + 1, blocks - 1) && !found; ++k) {
            const double line = static_cast<double>(k) * pitch + shift;
            found = line >= static_cast<double>(zone.first) - slack
                && line <= static_cast<double>(zone.last) + slack;
        }
        if (!found)
            return false;
    }
    return true;
}

// In a picture of sharp edges (not smoothed), every change outside the zones is an edge
// between blocks too small to show a flat middle, and where blocks are under three pixels
// each change is one: each must lie on a grid line.
bool SharpAligned(
    const AxisEdges& edges, std::int64_t blocks, double pitch, double shift, double blur)
{
    if (blur > 0)
        return true;
    return Aligned(edges.loose, blocks, pitch, shift, 0)
        && (pitch >= 3 || Aligned(edges.sharp, blocks, pitch, shift, 0));
}

// How wide the picture's edges are along an axis: the median width of its zones.
double Blur(const AxisEdges& edges)
{
    if (edges.zones.empty())
        return 0;
    std::vector<std::int64_t> widths;
    for (const Zone& zone : edges.zones)
        widths.push_back(zone.last - zone.first);
    std::nth_element(widths.begin(),
        widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return static_cast<double>(widths[widths.size() / 2]);
}

// Whether the first `lines` grid lines of the candidate show as colour changes on some line
// looked at, as in a picture whose neighbouring blocks differ somewhere along each edge.
bool EveryEdgeShows(const AxisEdges& edges, std::int64_t lines, double pitch, double shift)
{
    const auto length = static_cast<std::int64_t>(edges.changes.size());
    for (std::int64_t k = 1; k <= lines; ++k) {
        const double line = static_cast<double>(k) * pitch + shift;
        const double slack = 1 + Drift(line);
        const auto from
            = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(line - slack)));
        const auto to = std::min(length - 1, static_cast<std::int64_t>(std::floor(line + slack)));
        bool shows = false;
        for (std::int64_t x = from; x <= to && !shows; ++x)
            shows = edges.changes[static_cast<std::size_t>(x)];
        if (!shows)
            return false;
    }
    return true;
}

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

AxisSamples Samples(std::int64_t blocks, double pitch, double shift, std::int64_t length)
{
    AxisSamples samples;
    samples.checked = true;
    samples.first.resize(static_cast<std::size_t>(blocks));
    samples.second.resize(static_cast<std::size_t>(blocks));
    // The first pixel whose middle lies at or after `edge`.
    auto pixelFrom = [length](double edge) {
        return std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::ceil(edge - 0.5)), 0, length);
    };
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double from = static_cast<double>(i) * pitch + shift;
        const double to = from + pitch;
        std::int64_t low = pixelFrom(from + Drift(from));
        std::int64_t high = pixelFrom(to - Drift(to)) - 1;
        if (high < low) // no pixel surely in the block: the one nearest its middle
            low = high = std::clamp<std::int64_t>(
                static_cast<std::int64_t>(std::floor(from + pitch / 2)), 0, length - 1);
        const std::int64_t a = std::min(low + (high - low) / 2, length - 1);
        const std::int64_t b = std::min({ a + 1, high, length - 1 });
        samples.first[static_cast<std::size_t>(i)] = a;
        samples.second[static_cast<std::size_t>(i)] = b;
        samples.checked = samples.checked && a != b;
    }
    return samples;
}

// The reading by a grid found in the picture: every block of one colour at its centre, the
// header that of the picture's first pixel, some text, exactly as many blocks as the text
// needs, and the fill repeating its rows. A grid with blocks of one pixel, which leave nothing
// to check, must also show an end marker and the fill after it. Stops early once more than
// `budget` pixels have been read.
Verdict CheckGrid(Pixels& pixels, std::int64_t n, const AxisSamples& across,
    const AxisSamples& down, std::uint32_t corner, std::int64_t budget)
{
    Verdict verdict;
    auto sample = [&](std::int64_t c, std::int64_t j) {
        const auto ci = static_cast<std::size_t>(c), ji = static_cast<std::size_t>(j);
        return pixels.Square(across.first[ci], across.second[ci], down.first[ji], down.second[ji]);
    };
    if (n < 2 || sample(0, 0) != corner)
        return verdict;
    std::optional<MarkerPlace> marker;
    std::int64_t count = 0;
    std::uint64_t digest = 0xcbf2'9ce4'8422'2325ULL; // FNV-1a
    for (std::int64_t q = 1; q < n * n; ++q) {
        const std::uint32_t colour = sample(q % n, q / n);
        if (colour == kBroken || pixels.Reads() > budget)
            return verdict;
        const int channel = MarkerChannelOf(colour);
        count += channel;
        // The channels that carry bytes: all three, or those before the marker.
        const std::uint32_t bytes = channel == 3 ? colour : colour >> (8 * (3 - channel));
        digest
            = (digest ^ (bytes | static_cast<std::uint32_t>(channel) << 24)) * 0x100'0000'01b3ULL;
        if (channel < 3) {
            marker = MarkerPlace { q, channel };
            break;
        }
    }
    verdict.count = count;
    verdict.digest = digest;
    if (count == 0 || BlocksPerSide(count) != n)
        return verdict;
    if (marker ? !FillRepeats(sample, n, n, *marker) : !(across.checked && down.checked))
        return verdict;
    verdict.passes = verdict.sized = true;
    verdict.textRows = marker ? (marker->channel == 0 ? marker->block : marker->block + 1) / n : n;
    return verdict;
}

// What looking for a grid found when it found none to read by.
enum class GridSearch {
    None, // no grid passes
    Ambiguous, // grids that pass read differently
    TooCostly, // the search stopped before it read the picture more than a few times over
};

// Looks for the block grid in the picture. The edges along a few lines across and down tell
// the blocks per side twice over: from the pitch between them, and from how many there are
// (every edge shows on some line). The counts near those are tried, nearest first: each with
// its grid lines where the edges are, then with every block read. The nearest that passes is
// taken, unless another passes with other bytes.
std::variant<PictureReading, GridSearch> SearchGrid(
    Pixels& pixels, const PictureEdges& edges, std::int64_t budget)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    // A picture rescaled as a whole stays square.
    if (width < 2 || width != height)
        return GridSearch::None;
    const std::uint32_t corner = pixels.At(0, 0);
    const AxisEdges& edgesX = edges.across;
    const AxisEdges& edgesY = edges.down;

    // Blocks per side: from the fitted pitch, from the first edge (the header block's), and
    // from the number of edges.
    auto estimate = [](const AxisEdges& axis, std::int64_t length) {
        const std::vector<double> middles = Middles(axis.zones);
        const Fit fit = FitPitch(middles);
        auto over = [length](double pitch) {
            return pitch > 0
                ? static_cast<std::int64_t>(std::llround(static_cast<double>(length) / pitch))
                : 0;
        };
        const auto byCount = std::count(axis.changes.begin(), axis.changes.end(), true) + 1;
        return std::pair { fit,
            std::array<std::int64_t, 3> {
                over(fit.pitch), over(middles.empty() ? 0 : middles.front()), byCount } };
    };
    const auto [fitX, countsX] = estimate(edgesX, width);
    const auto [fitY, countsY] = estimate(edgesY, height);

    struct Candidate {
        std::int64_t blocks;
        double distance;
    };
    std::vector<Candidate> candidates;
    // Blocks narrower than two pixels are partly or wholly of one pixel, which leaves nothing
    // to check in them: such a grid is taken only where the header says the picture was made
    // with blocks of one pixel, so that it can only have been enlarged. Elsewhere it is still
    // tried, as a reading that makes the picture ambiguous if it passes.
    const bool onePixelBlocks = DensityOf(RedOf(corner) + BlueOf(corner), 1) != 0;
    auto consider = [&](std::int64_t blocks, std::int64_t from) {
        if (blocks < 2 || blocks > width)
            return;
        const double distance = static_cast<double>(std::abs(blocks - from));
        for (Candidate& candidate : candidates) {
            if (candidate.blocks == blocks) {
                candidate.distance = std::min(candidate.distance, distance);
                return;
            }
        }
        candidates.push_back({ blocks, distance });
    };
    for (const std::int64_t from :
        { countsX[0], countsY[0], countsX[1], countsY[1], countsX[2], countsY[2] }) {
        for (std::int64_t d = 0; d <= 2; ++d) {
            consider(from - d, from);
            consider(from + d, from);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    if (candidates.size() > kMostCandidates)
        candidates.resize(kMostCandidates);

    // Where a resampler puts a block's pixels: centred (shift 0), or half a pixel later; the
    // fitted one first.
    auto shifts = [](const Fit& fit) {
        const double fitted = fit.shift > 0.25 ? 0.5 : 0;
        return std::vector<double> { fitted, 0.5 - fitted };
    };
    const std::vector<double> shiftsX = shifts(fitX), shiftsY = shifts(fitY);

    // Every candidate is tried, each with the shifts until one passes: its blocks must tile the
    // picture as its edges show (each edge on a grid line, each grid line an edge on some line
    // looked at), then read as they should. Readings that pass but read differently leave the
    // picture ambiguous, and none is taken.
    struct Found {
        std::int64_t blocks = 0;
        Verdict verdict;
        AxisSamples across, down;
    };
    const double blurX = Blur(edgesX), blurY = Blur(edgesY);
    std::vector<Found> passed;
    for (const Candidate& candidate : candidates) {
        const std::int64_t blocks = candidate.blocks;
        const double pitchX = static_cast<double>(width) / static_cast<double>(blocks);
        const double pitchY = static_cast<double>(height) / static_cast<double>(blocks);
        for (std::size_t s = 0; s < std::max(shiftsX.size(), shiftsY.size()); ++s) {
            const double shiftX = shiftsX[std::min(s, shiftsX.size() - 1)];
            const double shiftY = shiftsY[std::min(s, shiftsY.size() - 1)];
            if (!Aligned(edgesX.zones, blocks, pitchX, shiftX, blurX)
                || !Aligned(edgesY.zones, blocks, pitchY, shiftY, blurY)
                || !SharpAligned(edgesX, blocks, pitchX, shiftX, blurX)
                || !SharpAligned(edgesY, blocks, pitchY, shiftY, blurY))
                continue;
            AxisSamples across = Samples(blocks, pitchX, shiftX, width);
            AxisSamples down = Samples(blocks, pitchY, shiftY, height);
            const Verdict verdict = CheckGrid(pixels, blocks, across, down, corner, budget);
            if (pixels.Reads() > budget)
                return GridSearch::TooCostly;
            // Every edge between two columns shows somewhere, and every edge between two rows
            // of text (the fill repeats rows, which may leave an edge between a row and its
            // copy unseen).
            if (!verdict.passes || !EveryEdgeShows(edgesX, blocks - 1, pitchX, shiftX)
                || !EveryEdgeShows(edgesY, std::min(verdict.textRows, blocks) - 1, pitchY, shiftY))
                continue;
            passed.push_back({ blocks, verdict, std::move(across), std::move(down) });
            break;
        }
    }
    std::optional<Found> found;
    for (Found& f : passed) {
        if (!found)
            found = std::move(f);
        else if (found->verdict.count != f.verdict.count
            || found->verdict.digest != f.verdict.digest)
            return GridSearch::Ambiguous;
    }
    if (!found || (2 * found->blocks > width && !onePixelBlocks))
        return GridSearch::None;

    PictureReading reading;
    reading.byRule = false;
    BlockGrid& grid = reading.grid;
    grid.columns = grid.rows = found->blocks;
    grid.pitchX = static_cast<double>(width) / static_cast<double>(found->blocks);
    grid.pitchY = static_cast<double>(height) / static_cast<double>(found->blocks);
    grid.sampleX = std::move(found->across.first);
    grid.sampleY = std::move(found->down.first);
    reading.count = found->verdict.count;
    const std::int64_t twips = RedOf(corner) + BlueOf(corner);
    reading.header.offset = GreenOf(corner);
    const int density = width % found->blocks == 0 ? DensityOf(twips, width / found->blocks) : 0;
    if (density != 0) {
        // As made, on a display of that density.
        reading.header.resolutionText = std::to_string(width / found->blocks);
        reading.madeTwipsPerPixel = density;
        reading.scale = 1;
    } else if (twips >= 2 * 255) {
        // A saturated header does not tell the block side it was made with.
        reading.header.resolutionText = FormatNumber(std::round(grid.pitchX * 100) / 100);
        reading.madeTwipsPerPixel = 0;
        reading.scale = 0;
    } else {
        const double made = static_cast<double>(twips) / kTwipsPerPixel;
        reading.header.resolutionText = FormatNumber(made);
        reading.madeTwipsPerPixel = kTwipsPerPixel;
        reading.scale = grid.pitchX / made;
    }
    reading.header.resolution = ToWholeNumber(reading.header.resolutionText).value_or(0);
    return reading;
}

// How strongly the colour changes along one axis fall on the edges of n equal blocks across
// it, for each n from 0 to `most` that `wanted` holds (all when it is empty): `profile[x]` is
// how much the colour changes between pixels x - 1 and x over the lines looked at. Near 1 where
// every change lies on such an edge (give or take a resampler's rounding), near 0 where the
// changes lie anywhere.
std::vector<double> BlockRhythm(
    const std::vector<double>& profile, std::int64_t most, const std::vector<bool>& wanted)
{
    const auto length = static_cast<std::int64_t>(profile.size());
    std::vector<double> strength(static_cast<std::size_t>(most + 1), 0.0);
    double total = 0;
    for (const double change : profile)
        total += change;
    if (total <= 0)
        return strength;
    std::vector<double> cosines(static_cast<std::size_t>(length));
    std::vector<double> sines(static_cast<std::size_t>(length));
    for (std::int64_t j = 0; j < length; ++j) {
        const double angle
            = 2 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(length);
        cosines[static_cast<std::size_t>(j)] = std::cos(angle);
        sines[static_cast<std::size_t>(j)] = std::sin(angle);
    }
    for (std::int64_t n = kFewestRhythmBlocks; n <= most; ++n) {
        if (!wanted.empty() && !wanted[static_cast<std::size_t>(n)])
            continue;
        double re = 0, im = 0;
        std::int64_t phase = 0; // n x, modulo the length
        for (std::int64_t x = 1; x < length; ++x) {
            phase += n;
            if (phase >= length)
                phase -= length;
            const double change = profile[static_cast<std::size_t>(x)];
            re += change * cosines[static_cast<std::size_t>(phase)];
            im += change * sines[static_cast<std::size_t>(phase)];
        }
        strength[static_cast<std::size_t>(n)] = std::hypot(re, im) / total;
    }
    return strength;
}

// Whether the picture shows a grid of n x n blocks of at least two pixels, whatever their
// colours inside: the colour changes along rows and down columns both fall on the edges of n
// equal blocks. A block picture resized to any size or proportions, smoothed or recompressed
// keeps that rhythm while its blocks stay a few pixels wide; a photo, a gradient or a
// screenshot has none. A picture too small to tell counts as one.
bool ShowsBlockGrid(Pixels& pixels)
{
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    if (std::min(width, height) < kSmallestRhythmSide)
        return true;
    auto difference = [](std::uint32_t a, std::uint32_t b) {
        return std::max({ std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
            std::abs(BlueOf(a) - BlueOf(b)) });
    };
    const std::int64_t most = std::min(width, height) / 2;
    auto rhythm = [&](bool down, const std::vector<bool>& wanted) {
        const std::int64_t length = down ? height : width, across = down ? width : height;
        const std::int64_t lines = std::min(kRhythmLines, across);
        std::vector<double> changes(static_cast<std::size_t>(length), 0.0);
        for (std::int64_t i = 0; i < lines; ++i) {
            // Lines at uneven distances: the steps of a diagonal pattern, which move along
            // from line to line, do not add up as a grid's edges do.
            const double spread = std::fmod((static_cast<double>(i) + 0.5) * kGoldenRatio, 1.0);
            const auto at = std::min(
                static_cast<std::int64_t>(spread * static_cast<double>(across)), across - 1);
            std::uint32_t previous = down ? pixels.At(at, 0) : pixels.At(0, at);
            for (std::int64_t x = 1; x < length; ++x) {
                const std::uint32_t colour = down ? pixels.At(at, x) : pixels.At(x, at);
                changes[static_cast<std::size_t>(x)] += difference(previous, colour);
                previous = colour;
            }
        }
        return BlockRhythm(changes, most, wanted);
    };
    // Down the picture, only the block counts that show across it.
    const std::vector<double> across = rhythm(false, {});
    std::vector<bool> shown(across.size(), false);
    bool any = false;
    for (std::size_t n = 0; n < across.size(); ++n)
        any = (shown[n] = across[n] >= kBlockRhythm) || any;
    if (!any)
        return false;
    const std::vector<double> down = rhythm(true, shown);
    for (std::size_t n = 0; n < across.size(); ++n) {
        if (shown[n] && down[n] >= kBlockRhythm)
            return true;
    }
    return false;
}

} // namespace

FoundReading FindReading(const BlockSurface& surface)
{
    FoundReading found;
    PictureReading& reading = found.reading;
    reading.header = ReadHeader(surface);
    if (reading.header.resolution < 1) {
        found.error = Error::BlockSizeZero;
        return found;
    }
    Pixels pixels(surface);
    const std::int64_t width = pixels.Width(), height = pixels.Height();
    const std::int64_t r = reading.header.resolution;
    reading.grid.columns = (width + r - 1) / r;
    reading.grid.rows = (height + r - 1) / r;
    reading.grid.pitchX = reading.grid.pitchY = static_cast<double>(r);
    if (width < 1 || height < 1)
        return found; // nothing to read: no text

    // The rule's reading stands when its blocks tile the picture: the picture square and a
    // whole number of them, as many as the text needs, the header's run on row 0 one of them,
    // and the colour changes along the lines looked at on their edges, every edge showing
    // somewhere. The edges are looked for only where its blocks passed their checks.
    const Verdict rule = CheckRule(surface, pixels, reading.header);
    // Down column 0, the fill may repeat the header in the rows below it.
    const std::int64_t headerDown = CornerRun(pixels, true);
    const bool headerIsABlock = CornerRun(pixels, false) == std::min(r, width)
        && (headerDown == std::min(r, height) || headerDown % r == 0);
    std::optional<PictureEdges> edges;
    bool tiles = false;
    if (rule.passes && rule.sized && headerIsABlock && width == height && width % r == 0) {
        edges = ScanEdges(pixels);
        tiles = OnBlockEdges(edges->across, r, true)
            && OnBlockEdges(edges->down, r, true, CopiedRowsFrom(rule.count, width / r, r));
    }
    reading.count = rule.count;
    const std::uint32_t corner = pixels.At(0, 0);
    reading.madeTwipsPerPixel = DensityOf(RedOf(corner) + BlueOf(corner), r);
    if (tiles) {
        // Made on a display of another density: the box shows the block side it was made with.
        if (reading.madeTwipsPerPixel != 0)
            reading.header.resolutionText = std::to_string(r);
        return found;
    }
    // The search may read the picture a few times over; no more.
    const std::int64_t budget = pixels.Reads() + 4 * width * height + 65536;
    if (!edges)
        edges = ScanEdges(pixels);
    std::variant<PictureReading, GridSearch> grid = SearchGrid(pixels, *edges, budget);
    if (PictureReading* byGrid = std::get_if<PictureReading>(&grid)) {
        reading = std::move(*byGrid);
        return found;
    }
    // No grid: the rule's reading stands if its blocks passed, they are as many as the text
    // needs, its header block is one of them and no colour changes inside one (a picture cut
    // or padded at its edges, or one whose neighbouring blocks are alike); or if it reads no
    // text at all. Grids that read the picture otherwise leave it in doubt.
    const bool blocksWhole = rule.sized && headerIsABlock && OnBlockEdges(edges->across, r, false)
        && OnBlockEdges(edges->down, r, false);
    if (!rule.passes || (rule.count > 0 && !blocksWhole)
        || std::get<GridSearch>(grid) == GridSearch::Ambiguous)
        found.error = std::get<GridSearch>(grid) == GridSearch::Ambiguous || ShowsBlockGrid(pixels)
            ? Error::Altered
            : Error::NoBlockPicture;
    return found;
}

} // namespace tintscribe
