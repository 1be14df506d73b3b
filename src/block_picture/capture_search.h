// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_walk.h"
#include "block_picture/picture_reading.h"

#include <cstdint>
#include <vector>

namespace tintscribe {

// A rectangle of a surface seen as a surface of its own, its top-left pixel at (0, 0). Only
// read: painting on it does nothing.
class RegionSurface final : public BlockSurface {
public:
    // (x, y) and the size in pixels; the rectangle lies inside `whole`.
    RegionSurface(const BlockSurface& whole, std::int64_t x, std::int64_t y, std::int64_t width,
        std::int64_t height);

    std::int64_t ScaleWidth() const override;
    std::int64_t ScaleHeight() const override;
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override;
    void PaintBlock(std::int64_t, std::int64_t, std::int64_t, std::int32_t) override { }
    ConstPixelRows ReadablePixels() const override;

private:
    const BlockSurface& mWhole;
    std::int64_t mX;
    std::int64_t mY;
    std::int64_t mWidth;
    std::int64_t mHeight;
};

namespace capture {

// A rectangle of a capture with a frame around it: the line of pixels just outside it on every
// side is of one colour (a border, a bubble's or a page's background), and the pixels along its
// own edges mostly differ from that colour.
struct Framed {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The smallest side of a picture looked for in a capture, in pixels.
constexpr std::int64_t kSmallestSide = 8;

// What FramedRegions found, and whether it stopped early.
struct FramedSearch {
    std::vector<Framed> regions; // at most kMostFramed, largest first
    bool gaveUp = false; // more work than a few passes over the pixels: stopped there
};

constexpr std::size_t kMostFramed = 4096;

// The rectangles of `pixels` (colours 0xRRGGBB in the low bits) that are framed as above, at
// least kSmallestSide pixels a side and square give or take a pixel (a display snaps each of a
// picture's edges to a whole pixel). One pass up the picture with a row of counts, and a short
// look along each corner found: the work is bounded by a few times the number of pixels.
FramedSearch FramedRegions(const ConstPixelRows& pixels);

} // namespace capture

// The framed regions in the order they are read: those whose first pixel is a header as the
// encoder makes one first (a gallery of thumbnails must not hide a block picture among them),
// each kind largest first.
std::vector<capture::Framed> LikeliestFirst(
    const BlockSurface& surface, std::vector<capture::Framed> regions);

// A reading of a picture found inside a capture (`place` says where) as a reading of that picture
// alone, its blocks read at the same pixels of it: for a picture cut out of the capture.
PictureReading AsFound(PictureReading reading);

// Looks for a block picture inside a picture that is not one itself (`whole` is what reading
// it as a whole found): a screen capture of a picture shown in a chat or web page, with what
// was around it. Each framed square region is read as a picture of its own, with every check of
// FindReading, likeliest first (LikeliestFirst), as far as reading them all twice over the
// capture's pixels allows; regions inside or across one that read are not read, nor is a part of
// one refused for what it shows (altered, say; regions of 32 pixels or more a side, smaller ones
// show too little). One that reads is taken, its grid placed in the whole picture and `place`
// saying where it was found; two or more are never chosen between: SeveralPictures, with each in
// `pictures` in the capture's reading order. When none reads, the reason the first such region
// was refused stands, unless the whole was refused as altered; otherwise the whole's.
FoundReading FindReadingInCapture(const BlockSurface& surface, FoundReading whole);

} // namespace tintscribe
