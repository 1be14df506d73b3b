// SPDX-License-Identifier: MIT
// libFuzzer target: looking for a block picture inside a capture. The input draws a page: filled
// rectangles, noise, 1-pixel checkerboards, stripes, frames, and block pictures made by the
// encoder (enlarged to the nearest pixel), up to 200 x 200 pixels. The search must stay within
// its bounds, every region it names must be framed as it says, and a reading it finds must
// count and decode as it says: a picture placed where one was drawn reads as that picture's
// text, never as other bytes.

#include "block_picture/block_walk.h"
#include "block_picture/capture_search.h"
#include "block_picture/picture_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

using namespace tintscribe;

namespace {

// Prints which rule broke and aborts, which libFuzzer records as a crash for this input.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_capture: %s\n", what);
    std::abort();
}

// The page's pixels; through its rows, or point by point only.
class Page final : public BlockSurface {
public:
    Page(std::int64_t width, std::int64_t height, std::uint32_t colour)
        : mWidth(width)
        , mHeight(height)
        , mWords(static_cast<std::size_t>(width * height), 0xff000000u | colour)
    { }

    std::int64_t ScaleWidth() const override { return mWidth * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mHeight * kTwipsPerPixel; }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        // x and y are tested for being negative before the division result is trusted, since -1 /
        // kTwipsPerPixel truncates to 0 and would read pixel 0.
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (x < 0 || y < 0 || px >= mWidth || py >= mHeight)
            return -1;
        const std::uint32_t word = At(px, py);
        return MakeColor(static_cast<int>(word >> 16 & 255), static_cast<int>(word >> 8 & 255),
            static_cast<int>(word & 255));
    }
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        // Each twip of the block is set in turn, so one pixel is written kTwipsPerPixel squared
        // times; points off the page are dropped by Set.
        for (std::int64_t u = 0; u < side; ++u)
            for (std::int64_t v = 0; v < side; ++v)
                Set((x + u) / kTwipsPerPixel, (y + v) / kTwipsPerPixel, ToPixelWord(color));
    }
    ConstPixelRows ReadablePixels() const override
    {
        // In points-only mode no rows are offered, leaving ReadPoint as the only way to read the
        // page.
        if (mPointsOnly)
            return {};
        return { mWords.data(), mWidth, mHeight, mWidth };
    }

    std::uint32_t At(std::int64_t x, std::int64_t y) const
    {
        // Alpha is masked off, so the frame checks and the picture copies compare plain 0xRRGGBB
        // colours.
        return mWords[static_cast<std::size_t>(y * mWidth + x)] & 0xffffffu;
    }
    void Set(std::int64_t x, std::int64_t y, std::uint32_t colour)
    {
        // Writes off the page are dropped, since a drawing step's rectangle can run past the right
        // and bottom edges.
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            mWords[static_cast<std::size_t>(y * mWidth + x)] = 0xff000000u | colour;
    }
    std::int64_t Width() const { return mWidth; }
    std::int64_t Height() const { return mHeight; }
    void SetPointsOnly(bool pointsOnly) { mPointsOnly = pointsOnly; }

private:
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::vector<std::uint32_t> mWords;
    bool mPointsOnly = false;
};

// The input's bytes, read in turn; zeros once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : mData(data)
        , mSize(size)
    { }
    // Past the end every read gives 0, so a short input still draws a whole page from zeros.
    int Next() { return mAt < mSize ? mData[mAt++] : 0; }
    std::uint32_t Colour() { return static_cast<std::uint32_t>(Next() << 16 | Next() << 8 | Next()); }
    bool Left() const { return mAt < mSize; }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// Where a block picture was drawn, its enlarged side in pixels and the text encoded into it.
struct Drawn {
    std::int64_t x = 0, y = 0, side = 0;
    std::string text;
    int op = 0; // the drawing step that drew it
};

// A drawing step's rectangle.
struct Drawing {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// A block picture of `text` at `resolution`, enlarged `times` to the nearest pixel, at (x, y).
Drawn DrawPicture(Page& page, const std::string& text, int resolution, int offset, int times,
    std::int64_t x, std::int64_t y)
{
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::int64_t side = BlockEncoder::PictureSidePixels(
        static_cast<std::int64_t>(text.size()), resolution);
    // The encoder paints onto a separate white page of the picture's own side before it is copied
    // into the main page.
    Page picture(side, side, 0xffffff);
    BlockEncoder(picture, bytes, resolution, offset).Run();
    // Each picture pixel becomes a times-by-times square: a 10-pixel picture at times 3 fills 30
    // by 30 pixels, and page offset (29, 0) takes picture pixel (9, 0).
    for (std::int64_t v = 0; v < side * times; ++v)
        for (std::int64_t u = 0; u < side * times; ++u)
            page.Set(x + u, y + v, picture.At(u / times, v / times));
    return { x, y, side * times, text };
}

void CheckRegions(const Page& page, const capture::FramedSearch& search)
{
    if (search.regions.size() > capture::kMostFramed)
        Fail("too many regions");
    for (std::size_t i = 0; i < search.regions.size(); ++i) {
        const capture::Framed& r = search.regions[i];
        // Regions must come largest area first; regions of equal area may appear in either order.
        if (i > 0 && r.width * r.height > search.regions[i - 1].width * search.regions[i - 1].height)
            Fail("regions not largest first");
        // Each region needs a one-pixel ring on the page around it: x >= 1 and x + width <= page
        // width - 1, and the same down the page.
        if (r.x < 1 || r.y < 1 || r.x + r.width >= page.Width() || r.y + r.height >= page.Height())
            Fail("region outside the page, or without a frame");
        // Sides may differ by one pixel, and the shorter one must be at least kSmallestSide - 1.
        if (std::min(r.width, r.height) < capture::kSmallestSide - 1
            || std::abs(r.width - r.height) > 1)
            Fail("region too small or not square");
        // The ring's colour is taken at its top-left corner; every other ring pixel, the corners
        // included, must match it.
        const std::uint32_t c = page.At(r.x - 1, r.y - 1);
        for (std::int64_t x = r.x - 1; x <= r.x + r.width; ++x)
            if (page.At(x, r.y - 1) != c || page.At(x, r.y + r.height) != c)
                Fail("frame broken along a row");
        for (std::int64_t y = r.y - 1; y <= r.y + r.height; ++y)
            if (page.At(r.x - 1, y) != c || page.At(r.x + r.width, y) != c)
                Fail("frame broken down a column");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    // Page sizes run from 10 to 200 pixels each way, one byte each.
    const std::int64_t width = 10 + in.Next() % 191, height = 10 + in.Next() % 191;
    Page page(width, height, in.Colour());
    // Read now so the bytes are used in order, but applied only after the region search, which
    // must be given the page's rows.
    const bool pointsOnly = in.Next() % 4 == 0;
    std::vector<Drawn> pictures;
    std::vector<Drawing> drawings;
    // At most 24 steps, and none once the input is spent; each step reads kind, place, size and
    // colour before what its kind needs.
    for (int op = 0; op < 24 && in.Left(); ++op) {
        const int kind = in.Next() % 6;
        const std::int64_t x = in.Next() % width, y = in.Next() % height;
        // Sizes run from 1 to the page's own size, so a step that starts near the far edge runs
        // off the page.
        const std::int64_t w = 1 + in.Next() % width, h = 1 + in.Next() % height;
        const std::uint32_t a = in.Colour();
        drawings.push_back({ x, y, w, h });
        switch (kind) {
        case 0: // a rectangle of one colour
            for (std::int64_t v = y; v < y + h; ++v)
                for (std::int64_t u = x; u < x + w; ++u)
                    page.Set(u, v, a);
            break;
        case 1: { // noise of two colours, or of many
            // An odd seed taken from the colour, advanced by a multiply and an add with 32-bit
            // wraparound; two-colour noise picks by bit 28, and many-colour noise uses the top 24
            // bits as the colour.
            std::uint32_t state = a | 1;
            const std::uint32_t b = in.Colour();
            const bool two = in.Next() % 2 == 0;
            for (std::int64_t v = y; v < y + h; ++v)
                for (std::int64_t u = x; u < x + w; ++u) {
                    state = state * 1664525u + 1013904223u;
                    page.Set(u, v, two ? ((state >> 28) & 1 ? a : b) : state >> 8);
                }
            break;
        }
        case 2: { // a checkerboard of squares of 1 to 3 pixels
            const std::uint32_t b = in.Colour();
            // With squares of 2, pixels (0, 0) and (1, 1) take b and (2, 0) takes a, as u / 2 + v
            // / 2 is even or odd.
            const std::int64_t square = 1 + in.Next() % 3;
            for (std::int64_t v = y; v < y + h; ++v)
                for (std::int64_t u = x; u < x + w; ++u)
                    page.Set(u, v, ((u / square + v / square) % 2) ? a : b);
            break;
        }
        case 3: { // stripes
            const std::uint32_t b = in.Colour();
            const bool across = in.Next() % 2 == 0;
            for (std::int64_t v = y; v < y + h; ++v)
                for (std::int64_t u = x; u < x + w; ++u)
                    page.Set(u, v, ((across ? v : u) % 2) ? a : b);
            break;
        }
        case 4: // a frame of one colour
            // Top and bottom rows, then left and right columns; a width or height of 1 makes two
            // sides land on the same pixels.
            for (std::int64_t u = x; u < x + w; ++u) {
                page.Set(u, y, a);
                page.Set(u, y + h - 1, a);
            }
            for (std::int64_t v = y; v < y + h; ++v) {
                page.Set(x, v, a);
                page.Set(x + w - 1, v, a);
            }
            break;
        case 5: { // a block picture
            // Texts of 1 to 120 bytes, each byte from 0 to 254.
            std::string text(static_cast<std::size_t>(1 + in.Next() % 120), '\0');
            for (char& byte : text)
                byte = static_cast<char>(in.Next() % 255);
            const int resolution = 1 + in.Next() % 4, offset = in.Next() % 255;
            const int times = 1 + in.Next() % 3;
            pictures.push_back(DrawPicture(page, text, resolution, offset, times, x, y));
            pictures.back().op = op;
            // The picture's size comes from its text, not from w and h, so the step's rectangle
            // becomes the picture's square for the overlap test later.
            drawings.back().width = drawings.back().height = pictures.back().side;
            break;
        }
        }
    }

    // Points-only mode is still off here, so FramedRegions receives the rows.
    CheckRegions(page, capture::FramedRegions(page.ReadablePixels()));
    page.SetPointsOnly(pointsOnly);

    const FoundReading found = FindReading(page);
    // An error or an empty reading leaves nothing to decode and compare.
    if (found.error != Error::None || found.reading.count == 0)
        return 0;
    const PictureReading& reading = found.reading;
    BlockDecoder decoder(page, reading);
    // The decoder's own count must match what the reading found, before any decoding.
    if (decoder.Count() != reading.count)
        Fail("the count differs from the reading's");
    decoder.Run();
    if (static_cast<std::int64_t>(decoder.Text().size()) != reading.count)
        Fail("decoded another number of bytes than counted");
    const PictureReading::Place& place = reading.place;
    // A reading with a zero side names no square in the page, so there is no drawn picture to
    // compare it with.
    if (place.side == 0)
        return 0;
    // A found square, like a framed region, must leave a pixel of page on every side.
    if (place.x < 1 || place.y < 1 || place.x + place.side >= width
        || place.y + place.side >= height)
        Fail("found outside the page");
    // A picture drawn there and not drawn over since is what must read.
    for (const Drawn& p : pictures) {
        // Only a picture drawn at exactly that place and enlarged side is held to the reading.
        if (p.x != place.x || p.y != place.y || p.side != place.side)
            continue;
        bool intact = true;
        for (std::size_t later = static_cast<std::size_t>(p.op) + 1; later < drawings.size();
             ++later) {
            const Drawing& d = drawings[later];
            // A later step leaves the picture intact only if its rectangle lies wholly right of,
            // below, left of or above the square: a picture at (5, 5) of side 20 spans pixels 5 to
            // 24, so a step at x = 25 misses it and one at x = 24 does not.
            intact = intact
                && (d.x >= p.x + p.side || d.y >= p.y + p.side || d.x + d.width <= p.x
                    || d.y + d.height <= p.y);
        }
        // Pictures drawn over since are skipped; an intact one must decode to its own text byte
        // for byte.
        if (intact && decoder.Text() != p.text)
            Fail("a picture found where one was drawn read as other bytes");
    }
    return 0;
}
