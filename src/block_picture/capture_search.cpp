// SPDX-License-Identifier: MIT
#include "block_picture/capture_search.h"

#include "block_picture/picture_pixels.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tintscribe {

RegionSurface::RegionSurface(const BlockSurface& whole, std::int64_t x, std::int64_t y,
    std::int64_t width, std::int64_t height)
    : mWhole(whole)
    , mX(x)
    , mY(y)
    , mWidth(width)
    , mHeight(height)
{ }

std::int64_t RegionSurface::ScaleWidth() const
{
    return mWidth * kTwipsPerPixel;
}

std::int64_t RegionSurface::ScaleHeight() const
{
    return mHeight * kTwipsPerPixel;
}

std::int32_t RegionSurface::ReadPoint(std::int64_t x, std::int64_t y) const
{
    if (x < 0 || y < 0 || x >= ScaleWidth() || y >= ScaleHeight())
        return -1;
    return mWhole.ReadPoint(x + mX * kTwipsPerPixel, y + mY * kTwipsPerPixel);
}

ConstPixelRows RegionSurface::ReadablePixels() const
{
    const ConstPixelRows rows = CoveringPixels(mWhole);
    if (!rows)
        return {};
    return { rows.bits + mY * rows.stride + mX, mWidth, mHeight, rows.stride };
}

namespace capture {

namespace {

// Steps of work allowed per pixel, besides the pass itself: far more than any capture of a
// page needs, and a bound on made-up patterns of corners.
constexpr std::int64_t kStepsPerPixel = 8;

class Looker {
public:
    explicit Looker(const ConstPixelRows& pixels)
        : mRows(pixels)
        , mWidth(pixels.width)
        , mHeight(pixels.height)
        , mDown(static_cast<std::size_t>(std::max<std::int64_t>(pixels.width, 0)), 0)
        , mBudget(kStepsPerPixel * pixels.width * pixels.height + (std::int64_t { 1 } << 20))
    { }

    FramedSearch Run()
    {
        FramedSearch search;
        if (!mRows || mWidth < kSmallestSide + 2 || mHeight < kSmallestSide + 2)
            return search;
        // Up the picture: mDown[x] is how many pixels from (x, y) down are of its colour. Row y
        // is the line above a framed region, row y + 1 its first row.
        for (std::int64_t y = mHeight - 1; y >= 0 && !search.gaveUp; --y) {
            const std::uint32_t* row = Row(y);
            if (y == mHeight - 1) {
                std::fill(mDown.begin(), mDown.end(), 1u);
                continue;
            }
            const std::uint32_t* below = Row(y + 1);
            for (std::int64_t x = 0; x < mWidth; ++x) {
                std::uint32_t& down = mDown[static_cast<std::size_t>(x)];
                // Without a branch, which noise would mispredict half the time.
                const std::uint32_t same = ((row[x] ^ below[x]) & 0xffffffu) == 0 ? ~0u : 0u;
                down = 1 + (down & same);
            }
            for (std::int64_t x0 = 1; x0 < mWidth && !search.gaveUp; ++x0) {
                // The top-left inner corner: the pixels above, left and above-left of one colour,
                // the corner pixel another, and the frame going down far enough on the left. All
                // told at once: in noise each alone is a coin's toss, and a branch on each is
                // mispredicted half the time.
                const std::uint32_t c = row[x0 - 1];
                const bool corner = static_cast<bool>(
                    static_cast<int>((((row[x0] ^ c) | (below[x0 - 1] ^ c)) & 0xffffffu) == 0)
                    & static_cast<int>(((below[x0] ^ c) & 0xffffffu) != 0)
                    & static_cast<int>(
                        mDown[static_cast<std::size_t>(x0 - 1)] >= kSmallestSide + 1));
                if (corner && !FromCorner(x0, y, c & 0xffffffu, search))
                    search.gaveUp = true;
            }
        }
        std::stable_sort(
            search.regions.begin(), search.regions.end(), [](const Framed& a, const Framed& b) {
                return a.width * a.height > b.width * b.height;
            });
        return search;
    }

private:
    const std::uint32_t* Row(std::int64_t y) const { return mRows.bits + y * mRows.stride; }
    static std::uint32_t Colour(const std::uint32_t* row, std::int64_t x)
    {
        return row[x] & 0xffffffu;
    }
    std::uint32_t At(std::int64_t x, std::int64_t y) const { return Colour(Row(y), x); }
    std::int64_t Down(std::int64_t x) const
    {
        return static_cast<std::int64_t>(mDown[static_cast<std::size_t>(x)]);
    }

    bool Spend(std::int64_t steps)
    {
        mBudget -= steps;
        return mBudget >= 0;
    }

    // From the inner corner (x0, top + 1): along the line above, as far as it is of colour c,
    // to the nearest column that can be the frame's right side (of colour c from the line above
    // down for as far as the region is wide, the region's pixel just left of it not). Inside a
    // picture no column keeps one colour that far, so the nearest is the only one. False once
    // the work allowed is spent.
    bool FromCorner(std::int64_t x0, std::int64_t top, std::uint32_t c, FramedSearch& search)
    {
        const std::int64_t left = Down(x0 - 1);
        if (left < kSmallestSide + 1)
            return true;
        const std::uint32_t* ring = Row(top);
        const std::uint32_t* first = Row(top + 1);
        for (std::int64_t x = x0 + 1; x < mWidth; ++x) {
            if (!Spend(1))
                return false;
            const std::int64_t width = x - x0;
            if (Colour(ring, x) != c || width + 1 > left)
                return true;
            if (Colour(first, x) != c || Colour(first, x - 1) == c || Down(x) < width + 1)
                continue;
            if (width < kSmallestSide)
                return true;
            // Square, or a pixel taller or shorter.
            for (const std::int64_t height : { width, width - 1, width + 1 }) {
                if (height < kSmallestSide - 1 || height + 2 > std::min(left, Down(x))
                    || top + 1 + height >= mHeight)
                    continue;
                if (!Spend(5 * (width + height) + 8))
                    return false;
                const Framed region { x0, top + 1, width, height };
                if (IsFramed(region, c)) {
                    if (search.regions.size() >= kMostFramed)
                        return false;
                    search.regions.push_back(region);
                    break;
                }
            }
            return true;
        }
        return true;
    }

    // The line below the region is of colour c (the lines above and beside it are, as
    // FromCorner found), at least half the pixels along each of the region's own edges differ
    // from it, and its colour changes along its first row and column: a picture's edge, not an
    // empty stretch of one colour.
    bool IsFramed(const Framed& r, std::uint32_t c) const
    {
        const std::int64_t bottom = r.y + r.height;
        for (std::int64_t x = r.x - 1; x <= r.x + r.width; ++x) {
            if (At(x, bottom) != c)
                return false;
        }
        auto differing = [&](std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                             std::int64_t length) {
            std::int64_t count = 0;
            for (std::int64_t i = 0; i < length; ++i)
                count += At(x + i * dx, y + i * dy) != c ? 1 : 0;
            return 2 * count >= length;
        };
        if (!differing(r.x, r.y, 1, 0, r.width) || !differing(r.x, bottom - 1, 1, 0, r.width)
            || !differing(r.x, r.y, 0, 1, r.height)
            || !differing(r.x + r.width - 1, r.y, 0, 1, r.height))
            return false;
        auto changes = [&](std::int64_t x, std::int64_t y, std::int64_t dx, std::int64_t dy,
                           std::int64_t length) {
            for (std::int64_t i = 1; i < length; ++i) {
                if (At(x + i * dx, y + i * dy) != At(x + (i - 1) * dx, y + (i - 1) * dy))
                    return true;
            }
            return false;
        };
        // Its first row and column change (at the header block's edge, in a block picture,
        // whatever its text): a border drawn around a picture frames a rectangle too, whose
        // edges are the border's one colour.
        return changes(r.x, r.y, 1, 0, r.width) && changes(r.x, r.y, 0, 1, r.height);
    }

    ConstPixelRows mRows;
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::vector<std::uint32_t> mDown;
    std::int64_t mBudget;
};

} // namespace

FramedSearch FramedRegions(const ConstPixelRows& pixels)
{
    return Looker(pixels).Run();
}

} // namespace capture

namespace {

// The pixels the regions read as pictures of their own may cover together, in wholes of the
// capture: each reading reads its region a few times over at most.
constexpr std::int64_t kMostTriedArea = 2;

// A region smaller than this shows too little for its failure to tell more than that it holds
// no block picture: a word of a caption or an icon, framed by the page, may look altered.
constexpr std::int64_t kSmallestTellingSide = 32;

// Reasons that say no more about a capture than that a region is no block picture.
bool Telling(Error error)
{
    return error != Error::None && error != Error::NoBlockPicture && error != Error::NoText
        && error != Error::BlockSizeZero;
}

// A region's reading as a reading of the whole picture: its blocks read at the same pixels,
// placed where the region lies.
PictureReading Placed(PictureReading reading, std::int64_t x, std::int64_t y, std::int64_t side)
{
    BlockGrid& grid = reading.grid;
    if (reading.byRule) {
        // The rule reads each block at its top-left pixel.
        const std::int64_t r = reading.header.resolution;
        const std::int64_t blocks = (side + r - 1) / r;
        grid.columns = grid.rows = blocks;
        grid.pitchX = grid.pitchY = static_cast<double>(r);
        grid.sampleX.resize(static_cast<std::size_t>(blocks));
        grid.sampleY.resize(static_cast<std::size_t>(blocks));
        for (std::int64_t i = 0; i < blocks; ++i) {
            grid.sampleX[static_cast<std::size_t>(i)] = x + i * r;
            grid.sampleY[static_cast<std::size_t>(i)] = y + i * r;
        }
        reading.byRule = false;
    } else {
        for (std::int64_t& at : grid.sampleX)
            at += x;
        for (std::int64_t& at : grid.sampleY)
            at += y;
    }
    reading.place = { x, y, side };
    return reading;
}

bool Inside(const capture::Framed& r, const capture::Framed& f)
{
    return r.x >= f.x && r.y >= f.y && r.x + r.width <= f.x + f.width
        && r.y + r.height <= f.y + f.height;
}

bool Overlap(const capture::Framed& r, const capture::Framed& f)
{
    return r.x < f.x + f.width && f.x < r.x + r.width && r.y < f.y + f.height
        && f.y < r.y + r.height;
}

} // namespace

std::vector<capture::Framed> LikeliestFirst(
    const BlockSurface& surface, std::vector<capture::Framed> regions)
{
    // A block picture's first pixel is a header as the encoder makes one; a photo's, a
    // thumbnail's or an icon's seldom is. Those first, each kind largest first.
    auto headed = [&surface](const capture::Framed& r) {
        return HeaderTwips(surface.ReadPoint(r.x * kTwipsPerPixel + 1, r.y * kTwipsPerPixel + 1))
            .has_value();
    };
    std::stable_sort(regions.begin(), regions.end(),
        [&](const capture::Framed& a, const capture::Framed& b) {
            const bool ha = headed(a), hb = headed(b);
            if (ha != hb)
                return ha;
            return a.width * a.height > b.width * b.height;
        });
    return regions;
}

PictureReading AsFound(PictureReading reading)
{
    const PictureReading::Place place = reading.place;
    if (place.side == 0)
        return reading;
    for (std::int64_t& at : reading.grid.sampleX)
        at -= place.x;
    for (std::int64_t& at : reading.grid.sampleY)
        at -= place.y;
    reading.place = {};
    return reading;
}

FoundReading FindReadingInCapture(const BlockSurface& surface, FoundReading whole)
{
    const std::int64_t width = surface.ScaleWidth() / kTwipsPerPixel;
    const std::int64_t height = surface.ScaleHeight() / kTwipsPerPixel;
    if (width < capture::kSmallestSide + 2 || height < capture::kSmallestSide + 2)
        return whole;
    // The search walks the pixels in memory: a surface without rows of its own is copied once.
    ConstPixelRows rows = CoveringPixels(surface);
    std::vector<std::uint32_t> copy;
    if (!rows) {
        copy.resize(static_cast<std::size_t>(width * height));
        for (std::int64_t y = 0; y < height; ++y) {
            for (std::int64_t x = 0; x < width; ++x)
                copy[static_cast<std::size_t>(y * width + x)] = ToPixelWord(
                    surface.ReadPoint(x * kTwipsPerPixel + 1, y * kTwipsPerPixel + 1));
        }
        rows = { copy.data(), width, height, width };
    }
    const capture::FramedSearch search = capture::FramedRegions(rows);
    copy = {};

    // Every framed region, likeliest first, as long as the work allows; each read as a picture
    // of its own. A region inside one that read, or one refused for what it shows (altered,
    // say), is part of that picture and not read again.
    std::optional<Error> reason;
    std::vector<capture::Framed> read, refused;
    std::vector<PictureReading> pictures;
    std::int64_t area = kMostTriedArea * width * height;
    // A region is read after every region around it, so that a part of one refused is known.
    const std::vector<capture::Framed> likeliest = LikeliestFirst(surface, search.regions);
    std::vector<capture::Framed> order;
    std::vector<char> placed(likeliest.size(), 0);
    for (std::size_t i = 0; i < likeliest.size(); ++i) {
        if (placed[i])
            continue;
        std::vector<std::size_t> around;
        for (std::size_t j = 0; j < likeliest.size(); ++j) {
            if (!placed[j] && j != i && Inside(likeliest[i], likeliest[j]))
                around.push_back(j);
        }
        std::stable_sort(around.begin(), around.end(), [&](std::size_t a, std::size_t b) {
            return likeliest[a].width * likeliest[a].height
                > likeliest[b].width * likeliest[b].height;
        });
        for (const std::size_t j : around) {
            placed[j] = 1;
            order.push_back(likeliest[j]);
        }
        placed[i] = 1;
        order.push_back(likeliest[i]);
    }
    for (const capture::Framed& region : order) {
        const std::int64_t side = std::min(region.width, region.height);
        const capture::Framed square { region.x, region.y, side, side };
        if (side * side > area
            || std::any_of(read.begin(), read.end(),
                [&](const capture::Framed& f) { return Overlap(square, f); })
            || std::any_of(refused.begin(), refused.end(),
                [&](const capture::Framed& f) { return Inside(square, f); }))
            continue;
        RegionSurface part(surface, region.x, region.y, side, side);
        // A header whose block side rounds to 0: not a picture's corner.
        if (ReadHeader(part).resolution < 1)
            continue;
        area -= side * side;
        FoundReading found = ConfirmedInCapture(part, FindReadingAsWhole(part));
        if (found.error == Error::None && found.reading.count > 0) {
            pictures.push_back(Placed(std::move(found.reading), region.x, region.y, side));
            read.push_back(square);
            continue;
        }
        if ((side >= kSmallestTellingSide || found.error == Error::ShownAtScale)
            && Telling(found.error)) {
            refused.push_back(square);
            if (!reason)
                reason = found.error;
        }
    }
    if (pictures.empty()) {
        if (reason && whole.error != Error::Altered)
            whole.error = *reason;
        return whole;
    }
    // In the capture's reading order: top to bottom, then left to right.
    std::stable_sort(pictures.begin(), pictures.end(),
        [](const PictureReading& a, const PictureReading& b) {
            return a.place.y != b.place.y ? a.place.y < b.place.y : a.place.x < b.place.x;
        });
    FoundReading found;
    found.reading = pictures.front();
    if (pictures.size() > 1) {
        // Never one of them silently: the caller asks which.
        found.error = Error::SeveralPictures;
        found.pictures = std::move(pictures);
    }
    return found;
}

FoundReading FindReading(const BlockSurface& surface)
{
    FoundReading found = FindReadingAsWhole(surface);
    if (found.error == Error::None && found.reading.count > 0)
        return found;
    return FindReadingInCapture(surface, std::move(found));
}

} // namespace tintscribe
