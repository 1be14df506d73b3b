// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_walk.h"

#include <algorithm>
#include <cstdint>

namespace tintscribe::web {

// A picture held as words in memory the page hands over, one 32-bit word a pixel, 0xAARRGGBB
// (the bytes blue, green, red, alpha, as the browser's decoder copies a frame in BGRA order),
// rows one after the other. The walk paints and reads it as the window's canvas does: a block
// reaches one pixel into the blocks to its right and below. Alpha must be 0xff, as the canvas's
// words have it.
class WordPicture final : public BlockSurface {
public:
    WordPicture(std::uint32_t* words, std::int64_t width, std::int64_t height)
        : mWords(words)
        , mWidth(width)
        , mHeight(height)
    { }

    std::int64_t ScaleWidth() const override { return mWidth * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mHeight * kTwipsPerPixel; }

    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (x < 0 || y < 0 || px >= mWidth || py >= mHeight)
            return -1;
        const std::uint32_t word = mWords[py * mWidth + px];
        return MakeColor(static_cast<int>((word >> 16) & 255), static_cast<int>((word >> 8) & 255),
            static_cast<int>(word & 255));
    }

    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        if (side <= 0)
            return;
        // The lines x ... x + side - 1, each from y to y + side - 1, cover exactly these pixels.
        const std::int64_t left = std::max<std::int64_t>(x / kTwipsPerPixel, 0);
        const std::int64_t top = std::max<std::int64_t>(y / kTwipsPerPixel, 0);
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mWidth - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mHeight - 1);
        const std::uint32_t word = ToPixelWord(color);
        for (std::int64_t py = top; py <= bottom; ++py)
            std::fill(mWords + py * mWidth + left, mWords + py * mWidth + right + 1, word);
    }

    PixelRows PaintablePixels() override { return { mWords, mWidth, mHeight, mWidth }; }
    ConstPixelRows ReadablePixels() const override { return { mWords, mWidth, mHeight, mWidth }; }

private:
    std::uint32_t* mWords;
    std::int64_t mWidth;
    std::int64_t mHeight;
};

} // namespace tintscribe::web
