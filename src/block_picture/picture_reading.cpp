// SPDX-License-Identifier: MIT
#include "picture_reading.h"

#include "edges.h"
#include "grid_search.h"
#include "picture_pixels.h"
#include "rule_checks.h"

#include <optional>
#include <variant>

namespace tintscribe {

using namespace reading;

FoundReading FindReadingAsWhole(const BlockSurface& surface)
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
