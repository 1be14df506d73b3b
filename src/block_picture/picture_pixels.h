// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_picture.h"
#include "block_picture/block_walk.h"

#include <algorithm>
#include <cstdint>

// The pixels a picture is read from, and what one pixel's colour tells.
namespace tintscribe::reading {

// A colour that no pixel has: 2 x 2 pixels of more than one colour.
inline constexpr std::uint32_t kBroken = 0xffffffffu;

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

inline int RedOf(std::uint32_t rgb)
{
    return static_cast<int>((rgb >> 16) & 255);
}
inline int GreenOf(std::uint32_t rgb)
{
    return static_cast<int>((rgb >> 8) & 255);
}
inline int BlueOf(std::uint32_t rgb)
{
    return static_cast<int>(rgb & 255);
}

// The colour value (red + 256 green + 65536 blue) of a pixel 0xRRGGBB.
inline std::int32_t ColourValueOf(std::uint32_t rgb)
{
    return MakeColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// The channel of the end marker: 0 red, 1 green, 2 blue, 3 none.
inline int MarkerChannelOf(std::uint32_t rgb)
{
    if (RedOf(rgb) == kEndMarker)
        return 0;
    if (GreenOf(rgb) == kEndMarker)
        return 1;
    return BlueOf(rgb) == kEndMarker ? 2 : 3;
}

// Where a walk that read `count` bytes found the end marker: the block (from 0, in reading
// order) and the channel.
struct MarkerPlace {
    std::int64_t block = 0;
    int channel = 0;
};

inline MarkerPlace MarkerAfter(std::int64_t count)
{
    return { count / 3 + 1, static_cast<int>(count % 3) };
}

// The first block after the text: the marker's own when the text filled its last block (the
// marker in red), else the one after it.
inline std::int64_t FirstFillBlock(MarkerPlace marker)
{
    return marker.channel == 0 ? marker.block : marker.block + 1;
}

} // namespace tintscribe::reading
