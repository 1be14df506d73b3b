// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_walk.h"

#include <vector>

// A plain pixel grid behind the block walk, so the format's rules can be checked without Qt's
// image classes. Painting follows the canvas's line rule: a block reaches one pixel into the
// blocks to its right and below.
class MemorySurface : public tintscribe::BlockSurface {
public:
    MemorySurface(std::int64_t width, std::int64_t height)
        : mWidth(width)
        , mHeight(height)
        , mPixels(static_cast<std::size_t>(width * height), 0xFFFFFF)
    {
    }

    std::int64_t ScaleWidth() const override { return mWidth * tintscribe::kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mHeight * tintscribe::kTwipsPerPixel; }

    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        return At(x / tintscribe::kTwipsPerPixel, y / tintscribe::kTwipsPerPixel);
    }

    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        for (std::int64_t u = 0; u < side; ++u)
            for (std::int64_t v = 0; v < side; ++v)
                Set((x + u) / tintscribe::kTwipsPerPixel, (y + v) / tintscribe::kTwipsPerPixel,
                    color);
    }

    std::int32_t At(std::int64_t px, std::int64_t py) const
    {
        if (px < 0 || py < 0 || px >= mWidth || py >= mHeight)
            return -1;
        return mPixels[static_cast<std::size_t>(py * mWidth + px)];
    }

    void Set(std::int64_t px, std::int64_t py, std::int32_t color)
    {
        if (px >= 0 && py >= 0 && px < mWidth && py < mHeight)
            mPixels[static_cast<std::size_t>(py * mWidth + px)] = color;
    }

private:
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::vector<std::int32_t> mPixels;
};
