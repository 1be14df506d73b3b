// SPDX-License-Identifier: MIT
#include "block_picture/picture_reading.h"

#include "block_picture/edges.h"
#include "block_picture/grid_search.h"
#include "block_picture/picture_pixels.h"
#include "block_picture/rule_checks.h"
#include "block_picture/smoothing.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace tintscribe {

using namespace reading;

namespace {

// How the picture reads, before looking whether it was shown at a display scale.
FoundReading ReadAsItShows(const BlockSurface& surface)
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
    // A grid whose blocks are not of one colour inside shows the picture was changed.
    const GridSearch search = std::get<GridSearch>(grid);
    const bool doubt = search == GridSearch::Ambiguous || search == GridSearch::NotOneColour;
    if (!rule.passes || (rule.count > 0 && !blocksWhole) || doubt)
        found.error = doubt || ShowsBlockGrid(pixels) ? Error::Altered : Error::NoBlockPicture;
    // The encoder makes square pictures a whole number of blocks a side. One whose blocks do not
    // tile it was cut or padded: it is read only where the reading ends at an end marker inside
    // it. A reading that runs to its end without one went on along rows cut short, through what
    // is left of the text and whatever lies beside it. One whose blocks of two pixels or more
    // passed their checks, and whose colours change only on their edges, but which reads as
    // many bytes as another number of blocks holds, was cut too.
    const bool whole = width == height && width % r == 0;
    if (!whole && rule.count > 0) {
        const bool marked
            = MarkerAfter(rule.count).block < reading.grid.columns * reading.grid.rows;
        const bool cutBlocks = r > 1 && !doubt && rule.passes && headerIsABlock
            && OnBlockEdges(edges->across, r, false) && OnBlockEdges(edges->down, r, false);
        if (found.error == Error::None ? !marked : cutBlocks)
            found.error = Error::PictureCropped;
    }
    return found;
}

// The lines the smoothing detector looks at: the first and a few spread over the picture.
constexpr std::int64_t kBlendLines = 24;
// ... and the side of the top-left corner it fits as a whole.
constexpr std::int64_t kBlendCorner = 48;

std::vector<std::vector<std::uint32_t>> BlendLines(Pixels& pixels, bool down)
{
    const std::int64_t length = down ? pixels.Height() : pixels.Width();
    const std::int64_t across = down ? pixels.Width() : pixels.Height();
    std::vector<std::int64_t> at { 0 };
    const std::int64_t count = std::min(kBlendLines - 1, across);
    for (std::int64_t i = 0; i < count; ++i)
        at.push_back((2 * i + 1) * across / (2 * count));
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<std::vector<std::uint32_t>> lines;
    for (const std::int64_t a : at) {
        std::vector<std::uint32_t>& line = lines.emplace_back(static_cast<std::size_t>(length));
        for (std::int64_t x = 0; x < length; ++x)
            line[static_cast<std::size_t>(x)] = down ? pixels.At(a, x) : pixels.At(x, a);
    }
    return lines;
}

} // namespace

namespace {

FoundReading ReadUnlessShownAtScale(const BlockSurface& surface);

} // namespace

FoundReading FindReadingAsWhole(const BlockSurface& surface)
{
    FoundReading found = ReadUnlessShownAtScale(surface);
    // Read by the rule as 1-pixel blocks, although its pixels show whole blocks of more: a
    // lossy format changed its header, and its pixels read one by one give other bytes.
    if (found.error == Error::None && found.reading.byRule
        && found.reading.header.resolution == 1) {
        Pixels pixels(surface);
        if (ShowsWholeBlocksOfMore(pixels))
            found.error = Error::Altered;
    }
    return found;
}

namespace {

FoundReading ReadUnlessShownAtScale(const BlockSurface& surface)
{
    FoundReading found = ReadAsItShows(surface);
    if (found.error == Error::BlockSizeZero)
        return found;
    // A picture of 1-pixel blocks shown at a display scale with smoothing: its pixels are
    // blends of neighbouring blocks, and read block by block they give other bytes. A reading
    // by the rule that found its end marker where the text ends and the fill repeating its
    // rows shows the blocks as made, and stands.
    Pixels pixels(surface);
    if (pixels.Width() < 3 || pixels.Height() < 3)
        return found;
    const std::uint32_t corner = pixels.At(0, 0);
    if (DensityOf(RedOf(corner) + BlueOf(corner), 1) == 0)
        return found;
    const PictureReading& reading = found.reading;
    const bool markedAsMade = found.error == Error::None && reading.byRule && reading.count > 0
        && MarkerAfter(reading.count).block < reading.grid.columns * reading.grid.rows;
    if (markedAsMade)
        return found;
    std::vector<std::vector<std::uint32_t>> topLeft;
    const std::int64_t side = std::min({ kBlendCorner, pixels.Width(), pixels.Height() });
    for (std::int64_t y = 0; y < side; ++y) {
        std::vector<std::uint32_t>& line = topLeft.emplace_back(static_cast<std::size_t>(side));
        for (std::int64_t x = 0; x < side; ++x)
            line[static_cast<std::size_t>(x)] = pixels.At(x, y);
    }
    if (ShowsBlendedBlocks(BlendLines(pixels, false), BlendLines(pixels, true), topLeft))
        found.error = Error::ShownAtScale;
    return found;
}

} // namespace

} // namespace tintscribe
