// SPDX-License-Identifier: MIT
#pragma once

// A picture in memory for the benchmarks, painted like the canvas (RGB32 words), that offers its
// words to the block walk or not (then the walk goes point by point, as the window steps it).

#include "block_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class WordSurface final : public tintscribe::BlockSurface {
public:
    explicit WordSurface(std::int64_t side, bool offerPixels = true)
        : mSide(side)
        , mOffer(offerPixels)
        , mWords(static_cast<std::size_t>(side * side), 0xffffffffu)
    { }
    std::int64_t ScaleWidth() const override { return mSide * tintscribe::kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mSide * tintscribe::kTwipsPerPixel; }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        const std::int64_t px = x / tintscribe::kTwipsPerPixel;
        const std::int64_t py = y / tintscribe::kTwipsPerPixel;
        if (px >= mSide || py >= mSide)
            return -1;
        const std::uint32_t word = mWords[static_cast<std::size_t>(py * mSide + px)];
        return static_cast<std::int32_t>(
            ((word >> 16) & 255) | (word & 0xff00u) | ((word & 255) << 16));
    }
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        using tintscribe::kTwipsPerPixel;
        const std::uint32_t word = tintscribe::ToPixelWord(color);
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mSide - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mSide - 1);
        for (std::int64_t py = y / kTwipsPerPixel; py <= bottom; ++py)
            std::fill(mWords.begin() + py * mSide + x / kTwipsPerPixel,
                mWords.begin() + py * mSide + right + 1, word);
    }
    tintscribe::PixelRows PaintablePixels() override
    {
        return mOffer ? tintscribe::PixelRows { mWords.data(), mSide, mSide, mSide }
                      : tintscribe::PixelRows {};
    }
    tintscribe::ConstPixelRows ReadablePixels() const override
    {
        return mOffer ? tintscribe::ConstPixelRows { mWords.data(), mSide, mSide, mSide }
                      : tintscribe::ConstPixelRows {};
    }

    std::int64_t Side() const { return mSide; }
    // Each pixel takes the source pixel under its middle.
    WordSurface Enlarged(double factor) const
    {
        const auto side
            = static_cast<std::int64_t>(std::llround(static_cast<double>(mSide) * factor));
        WordSurface out(side);
        std::vector<std::int64_t> from(static_cast<std::size_t>(side));
        const double step = static_cast<double>(mSide) / static_cast<double>(side);
        for (std::int64_t i = 0; i < side; ++i)
            from[static_cast<std::size_t>(i)] = std::min(
                mSide - 1, static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * step));
        for (std::int64_t y = 0; y < side; ++y) {
            const std::uint32_t* in = mWords.data() + from[static_cast<std::size_t>(y)] * mSide;
            std::uint32_t* line = out.mWords.data() + y * side;
            for (std::int64_t x = 0; x < side; ++x)
                line[x] = in[from[static_cast<std::size_t>(x)]];
        }
        return out;
    }

private:
    std::int64_t mSide;
    bool mOffer;
    std::vector<std::uint32_t> mWords;
};
