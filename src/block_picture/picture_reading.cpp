// SPDX-License-Identifier: MIT
#include "block_picture/picture_reading.h"

#include "block_picture/as_made.h"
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

// The lines the smoothing detector looks at: the first and a few spread over the picture.
constexpr std::int64_t kBlendLines = 24;
// ... and the side of the top-left corner it fits as a whole.
constexpr std::int64_t kBlendCorner = 48;
// The side of the top-left corner whose ramps are counted.
constexpr std::int64_t kRampCorner = 96;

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

// Whether the picture is one of 1-pixel blocks shown at a display scale with smoothing: a grid
// of blends of neighbouring blocks, with weights that repeat with the scale.
bool ShowsBlends(Pixels& pixels)
{
    if (pixels.Width() < 3 || pixels.Height() < 3)
        return false;
    std::vector<std::vector<std::uint32_t>> topLeft;
    const std::int64_t side = std::min({ kBlendCorner, pixels.Width(), pixels.Height() });
    for (std::int64_t y = 0; y < side; ++y) {
        std::vector<std::uint32_t>& line = topLeft.emplace_back(static_cast<std::size_t>(side));
        for (std::int64_t x = 0; x < side; ++x)
            line[static_cast<std::size_t>(x)] = pixels.At(x, y);
    }
    return ShowsBlendedBlocks(BlendLines(pixels, false), BlendLines(pixels, true), topLeft);
}

// The same for any smoothing a screen does, give or take its own rounding: the large changes in
// its top-left corner pass through the pixels between.
bool ShowsScreenSmoothing(Pixels& pixels)
{
    std::vector<std::vector<std::uint32_t>> corner;
    const std::int64_t side = std::min({ kRampCorner, pixels.Width(), pixels.Height() });
    for (std::int64_t y = 0; y < side; ++y) {
        std::vector<std::uint32_t>& line = corner.emplace_back(static_cast<std::size_t>(side));
        for (std::int64_t x = 0; x < side; ++x)
            line[static_cast<std::size_t>(x)] = pixels.At(x, y);
    }
    return RampsShowSmoothing(corner);
}

// A picture of some block columns and rows of another (blocks of `side` pixels), seen as a
// surface of its own: the smaller picture a nearest-neighbour enlargement was made from.
class PickedSurface final : public BlockSurface {
public:
    PickedSurface(const BlockSurface& whole, const NearestSource& source, std::int64_t side)
        : mWhole(whole)
        , mSource(source)
        , mSide(side)
    { }
    std::int64_t ScaleWidth() const override
    {
        return static_cast<std::int64_t>(mSource.columns.size()) * mSide * kTwipsPerPixel;
    }
    std::int64_t ScaleHeight() const override
    {
        return static_cast<std::int64_t>(mSource.rows.size()) * mSide * kTwipsPerPixel;
    }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        if (x < 0 || y < 0 || x >= ScaleWidth() || y >= ScaleHeight())
            return -1;
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        return mWhole.ReadPoint(Whole(mSource.columns, px) * kTwipsPerPixel + 1,
            Whole(mSource.rows, py) * kTwipsPerPixel + 1);
    }
    void PaintBlock(std::int64_t, std::int64_t, std::int64_t, std::int32_t) override { }

    // Where pixel `at` of the smaller picture lies in the whole, along one axis.
    std::int64_t Whole(const std::vector<std::int64_t>& blocks, std::int64_t at) const
    {
        return blocks[static_cast<std::size_t>(at / mSide)] * mSide + at % mSide;
    }

private:
    const BlockSurface& mWhole;
    const NearestSource& mSource;
    std::int64_t mSide;
};

// The picture turned a quarter, a half or three quarters, mirrored, or both: one of the seven
// other ways a picture can lie (0 is as it is).
class TurnedSurface final : public BlockSurface {
public:
    TurnedSurface(const BlockSurface& whole, int way)
        : mWhole(whole)
        , mWay(way)
        , mWidth(whole.ScaleWidth() / kTwipsPerPixel)
        , mHeight(whole.ScaleHeight() / kTwipsPerPixel)
    { }
    std::int64_t ScaleWidth() const override { return (Across() ? mHeight : mWidth) * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override
    {
        return (Across() ? mWidth : mHeight) * kTwipsPerPixel;
    }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        if (x < 0 || y < 0 || x >= ScaleWidth() || y >= ScaleHeight())
            return -1;
        std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (Across())
            std::swap(px, py);
        if (mWay & 1)
            px = mWidth - 1 - px;
        if (mWay & 2)
            py = mHeight - 1 - py;
        return mWhole.ReadPoint(px * kTwipsPerPixel + 1, py * kTwipsPerPixel + 1);
    }
    void PaintBlock(std::int64_t, std::int64_t, std::int64_t, std::int32_t) override { }

private:
    bool Across() const { return (mWay & 4) != 0; }

    const BlockSurface& mWhole;
    int mWay; // bit 0: mirrored across, bit 1: upside down, bit 2: rows for columns
    std::int64_t mWidth;
    std::int64_t mHeight;
};

// The blocks after the text that a reading finds repeating the rows they copy: how far it
// confirms itself beyond its grid. -1 without an end marker inside the picture.
std::int64_t FillBlocksChecked(const PictureReading& reading)
{
    const std::int64_t blocks = reading.grid.columns * reading.grid.rows;
    const MarkerPlace marker = MarkerAfter(reading.count);
    if (marker.block >= blocks)
        return -1;
    return blocks - FirstFillBlock(marker);
}

// How a nearest-neighbour enlargement is confirmed: by the end marker and fill of the smaller
// picture (FillEvidence, in bits), or by this many repeated columns and rows of more than one
// colour in a smaller picture this many blocks a side or more.
constexpr double kEnlargementEvidence = 20;
constexpr std::int64_t kFewestCarrying = 4;
constexpr std::int64_t kFewestSourceBlocks = 4;
constexpr std::int64_t kFewestRepeats = 2;

// A picture of 1-pixel blocks whose end marker and fill confirm its reading by this many bits
// (FillEvidence) or more cannot be a smoothing's blends.
constexpr double kStrongFill = 64;

// What a region of a capture read as made with 1-pixel blocks needs from its end marker and
// fill (FillEvidence, in bits).
constexpr double kCaptureEvidence = 20;

// Depth at which a reading looks no further than the picture as it lies.
constexpr int kAsItLies = 8;

FoundReading ReadAsWhole(const BlockSurface& surface, int depth);

// Whether the picture, turned or mirrored, reads with an end marker and a fill that repeats its
// rows: it was made that way up, and its reading as it lies, which shows neither, is of a picture
// turned or mirrored since. Only the ways up whose first pixel is a header are read.
bool ReadsBetterAnotherWayUp(const BlockSurface& surface)
{
    for (int way = 1; way < 8; ++way) {
        const TurnedSurface turned(surface, way);
        if (!HeaderTwips(turned.ReadPoint(1, 1)))
            continue;
        const FoundReading found = ReadAsWhole(turned, kAsItLies);
        if (found.error == Error::None && found.reading.count > 0
            && FillBlocksChecked(found.reading) >= 1)
            return true;
    }
    return false;
}

// The reading by the resolution rule, for a picture that is exactly the picture made of it.
PictureReading AsMadeReading(Pixels& pixels, const HeaderReading& header, std::int64_t count)
{
    PictureReading reading;
    reading.header = header;
    const std::int64_t r = header.resolution;
    reading.grid.columns = (pixels.Width() + r - 1) / r;
    reading.grid.rows = (pixels.Height() + r - 1) / r;
    reading.grid.pitchX = reading.grid.pitchY = static_cast<double>(r);
    reading.count = count;
    const std::uint32_t corner = pixels.At(0, 0);
    reading.madeTwipsPerPixel = DensityOf(RedOf(corner) + BlueOf(corner), r);
    // Made on a display of another density: the box shows the block side it was made with.
    if (reading.madeTwipsPerPixel != 0)
        reading.header.resolutionText = std::to_string(r);
    return reading;
}

// A picture as made enlarged by nearest neighbour by a whole factor (or, of 1-pixel blocks, by
// any factor) is itself a picture as made, of a text whose blocks repeat as the enlargement
// repeats the smaller picture's columns and rows: the smaller picture, as made, is read instead.
// Where it does not read as made, the picture repeats columns and rows of something else.
FoundReading ReadNearestSource(const BlockSurface& surface, Pixels& pixels, FoundReading found,
    const NearestSource& source, int depth)
{
    const std::int64_t side = found.reading.header.resolution;
    const PickedSurface smaller(surface, source, side);
    const FoundReading original = ReadAsWhole(smaller, std::max(depth, 1));
    if (original.error != Error::None || original.reading.count == 0
        || !original.reading.byRule) {
        found.error = Error::Altered;
        return found;
    }
    // Confirmed by the smaller picture's end marker and fill; or, where it repeats two columns
    // and rows or more (a smoothing that clamps at the picture's edges repeats the first and the
    // last), by its header repeated across and down (a block of text of exactly the header's
    // colour, twice, would be chance indeed), or by repeats enough to tell the enlargement by: a
    // few repeated columns and rows of a small picture may be chance.
    Pixels smallerPixels(smaller);
    auto sample = [&](std::int64_t c, std::int64_t j) {
        return smallerPixels.At(c * side, j * side);
    };
    const auto m = static_cast<std::int64_t>(source.columns.size());
    const std::int64_t repeats = (pixels.Width() + side - 1) / side - m;
    const bool headerRepeated = source.columns[1] > 1 && source.rows[1] > 1;
    if (FillEvidence(sample, m, m, original.reading.count) < kEnlargementEvidence
        && (repeats < kFewestRepeats
            || (!headerRepeated
                && (m < kFewestSourceBlocks || source.carrying < kFewestCarrying)))) {
        found.error = Error::Altered;
        return found;
    }
    PictureReading& reading = found.reading;
    reading = original.reading;
    reading.byRule = false;
    BlockGrid& grid = reading.grid;
    grid.columns = static_cast<std::int64_t>(source.columns.size());
    grid.rows = static_cast<std::int64_t>(source.rows.size());
    grid.pitchX = static_cast<double>(pixels.Width()) / static_cast<double>(grid.columns);
    grid.pitchY = static_cast<double>(pixels.Height()) / static_cast<double>(grid.rows);
    for (std::int64_t c = 0; c < grid.columns; ++c)
        grid.sampleX.push_back(smaller.Whole(source.columns, c * side));
    for (std::int64_t j = 0; j < grid.rows; ++j)
        grid.sampleY.push_back(smaller.Whole(source.rows, j * side));
    reading.scale = grid.pitchX / static_cast<double>(side);
    return found;
}

// A picture of 1-pixel blocks as made confirms its reading by little more than its header and its
// side when its text fills its grid, or its fill is short: the tests that a scaled or recompressed
// picture fails decide (blends and repeats are looked for first). Recompressed from whole blocks
// of more, its colour changes fall on those blocks' edges.
FoundReading ConfirmOnePixelBlocks(Pixels& pixels, FoundReading found)
{
    if (ShowsWholeBlocksOfMore(pixels))
        found.error = Error::Altered;
    return found;
}

// Whether the picture may be one of 1-pixel blocks shown at a display scale: its header says
// 1-pixel blocks, or is no header but near one (a smoothing that reaches further than a pixel
// blends it with its neighbours), and its run across and down is a few pixels at most, as a
// scale of 3 or less leaves it.
bool MayBeSmoothedOnePixelBlocks(Pixels& pixels)
{
    if (pixels.Width() < 3 || pixels.Height() < 3)
        return false;
    const std::uint32_t corner = pixels.At(0, 0);
    const std::optional<std::int64_t> twips = HeaderTwips(ColourValueOf(corner));
    const bool onePixel = twips ? DensityOf(*twips, 1) != 0
                                : RedOf(corner) + BlueOf(corner) <= 2 * kDensities.back();
    return onePixel && CornerRun(pixels, false) <= 3 && CornerRun(pixels, true) <= 3;
}

// Whether every pixel of the picture is of one colour: no blocks to read.
bool OneColour(Pixels& pixels)
{
    const std::uint32_t corner = pixels.At(0, 0);
    for (std::int64_t y = 0; y < pixels.Height(); ++y) {
        for (std::int64_t x = 0; x < pixels.Width(); ++x) {
            if (pixels.At(x, y) != corner)
                return false;
        }
    }
    return true;
}

// How the picture reads as it lies: as made, or by the grid found in it; or why it does not.
FoundReading ReadAsItLies(const BlockSurface& surface, int depth)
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
    // A picture of one colour shows no blocks; a single block, no text.
    if (reading.grid.columns > 1 && OneColour(pixels)) {
        found.error = Error::NoBlockPicture;
        return found;
    }

    // As made: the picture is, pixel for pixel, the one made of what the rule reads.
    const std::int64_t count = BlockDecoder(surface, reading.header.resolution,
        reading.header.offset)
                                   .Count();
    const AsMade asMade = CompareAsMade(pixels, r, count);
    // 1-pixel blocks smoothed by a display scale: a grid of blends of neighbouring blocks, which
    // may repeat a column or row where the scale clamps at the picture's edges. A reading that
    // its fill confirms well is none.
    if (r == 1 && asMade != AsMade::Differs) {
        auto sample = [&](std::int64_t c, std::int64_t j) { return pixels.At(c, j); };
        const bool weak = FillEvidence(sample, width, height, count) < kStrongFill;
        if (ShowsBlends(pixels) || (weak && ShowsScreenSmoothing(pixels))) {
            found.reading = AsMadeReading(pixels, reading.header, count);
            found.error = Error::ShownAtScale;
            return found;
        }
    }
    // Enlarged by nearest neighbour by a whole factor, a picture is itself one as made; one of
    // 1-pixel blocks, by any factor, repeats columns and rows as evenly. The smaller is read.
    if (asMade == AsMade::Exact || r == 1) {
        if (const std::optional<NearestSource> source = NearestEnlargement(pixels, r))
            return ReadNearestSource(surface, pixels, std::move(found), *source, depth);
    }
    if (asMade == AsMade::Exact) {
        found.reading = AsMadeReading(pixels, reading.header, count);
        if (r == 1 && count > 0)
            return ConfirmOnePixelBlocks(pixels, std::move(found));
        return found;
    }

    // Rescaled: the block grid found in the picture itself, each block read at its centre.
    const std::int64_t budget = pixels.Reads() + 4 * width * height + 65536;
    const PictureEdges edges = ScanEdges(pixels);
    std::variant<PictureReading, GridSearch> grid = SearchGrid(pixels, edges, budget);
    if (PictureReading* byGrid = std::get_if<PictureReading>(&grid)) {
        reading = std::move(*byGrid);
        return found;
    }

    // Nothing reads: why. The end marker right after the header: no text. Blocks of one colour
    // with a fill that repeats its rows, as many as another number of blocks a side holds, or
    // not tiling the picture: cut or padded. A grid that reads differently from another, or whose
    // blocks are not of one colour inside: altered.
    const GridSearch search = std::get<GridSearch>(grid);
    if (count == 0 && HeaderTwips(ColourValueOf(pixels.At(0, 0)))) {
        reading.count = 0;
        return found;
    }
    const bool doubt = search == GridSearch::Ambiguous || search == GridSearch::NotOneColour
        || search == GridSearch::Unconfirmed;
    reading.count = count;
    if (asMade == AsMade::OtherSize && !doubt && count > 0)
        found.error = Error::PictureCropped;
    else if (doubt || ShowsBlockGrid(pixels))
        found.error = Error::Altered;
    else
        found.error = Error::NoBlockPicture;
    // A picture of 1-pixel blocks smoothed by a display scale says so.
    if (MayBeSmoothedOnePixelBlocks(pixels) && (ShowsBlends(pixels) || ShowsScreenSmoothing(pixels)))
        found.error = Error::ShownAtScale;
    return found;
}

FoundReading ReadAsWhole(const BlockSurface& surface, int depth)
{
    FoundReading found = ReadAsItLies(surface, depth);
    // A reading without an end marker and a fill to confirm it stands only where the picture
    // does not read, turned or mirrored, with them.
    if (depth < kAsItLies && found.error == Error::None && found.reading.count > 0
        && FillBlocksChecked(found.reading) < 1 && ReadsBetterAnotherWayUp(surface))
        found.error = Error::Altered;
    return found;
}

} // namespace

FoundReading FindReadingAsWhole(const BlockSurface& surface)
{
    return ReadAsWhole(surface, 0);
}

FoundReading ConfirmedInCapture(const BlockSurface& region, FoundReading found)
{
    const PictureReading& reading = found.reading;
    if (found.error != Error::None || !reading.byRule || reading.header.resolution != 1)
        return found;
    Pixels pixels(region);
    auto sample = [&](std::int64_t c, std::int64_t j) { return pixels.At(c, j); };
    if (FillEvidence(sample, reading.grid.columns, reading.grid.rows, reading.count)
        >= kCaptureEvidence)
        return found;
    found.error
        = ShowsBlends(pixels) || ShowsScreenSmoothing(pixels) ? Error::ShownAtScale : Error::Altered;
    return found;
}

} // namespace tintscribe
