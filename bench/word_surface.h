// SPDX-License-Identifier: MIT
#pragma once

// A picture in memory for the benchmarks, painted like the canvas (RGB32 words), that offers its
// words to the block walk or not (then the walk goes point by point, as the window steps it).

#include "block_picture/block_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Keeps a width-by-height picture as row-major 32-bit words, all 0xffffffff at the start, and
// shows it to the block walk in twips. ScaleWidth and ScaleHeight multiply the pixel size by
// kTwipsPerPixel, and ReadPoint and PaintBlock divide twip coordinates back down to pixels. When
// offerPixels is false, PaintablePixels and ReadablePixels return empty rows. At, Set and Enlarged
// work on the words directly, for benchmarks that prepare or inspect pictures.
class WordSurface final : public tintscribe::BlockSurface {
public:
    explicit WordSurface(std::int64_t side, bool offerPixels = true)
        : WordSurface(side, side, offerPixels)
    { }
    // A picture of any proportions (a screen, a capture).
    WordSurface(std::int64_t width, std::int64_t height, bool offerPixels)
        : mWidth(width)
        , mHeight(height)
        , mOffer(offerPixels)
        , mWords(static_cast<std::size_t>(width * height), 0xffffffffu)
    { }
    std::int64_t ScaleWidth() const override { return mWidth * tintscribe::kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mHeight * tintscribe::kTwipsPerPixel; }
    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        const std::int64_t px = x / tintscribe::kTwipsPerPixel;
        const std::int64_t py = y / tintscribe::kTwipsPerPixel;
        // Points past the right or bottom edge read as -1, which no colour from the conversion
        // below can equal, since its top byte is always 0.
        if (px >= mWidth || py >= mHeight)
            return -1;
        const std::uint32_t word = At(px, py);
        // Turns the stored 0xffRRGGBB word into 0x00BBGGRR with alpha dropped: 0xff112233 gives
        // 0x00332211.
        return static_cast<std::int32_t>(
            ((word >> 16) & 255) | (word & 0xff00u) | ((word & 255) << 16));
    }
    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        using tintscribe::kTwipsPerPixel;
        const std::uint32_t word = tintscribe::ToPixelWord(color);
        // The last pixel the block reaches, kept inside the picture: with k twips per pixel, a
        // block at x = 0 of side 2k ends at (2k - 1) / k = 1, so it covers pixels 0 and 1.
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mWidth - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mHeight - 1);
        for (std::int64_t py = y / kTwipsPerPixel; py <= bottom; ++py)
            std::fill(mWords.begin() + py * mWidth + x / kTwipsPerPixel,
                mWords.begin() + py * mWidth + right + 1, word);
    }
    tintscribe::PixelRows PaintablePixels() override
    {
        return mOffer ? tintscribe::PixelRows { mWords.data(), mWidth, mHeight, mWidth }
                      : tintscribe::PixelRows {};
    }
    tintscribe::ConstPixelRows ReadablePixels() const override
    {
        return mOffer ? tintscribe::ConstPixelRows { mWords.data(), mWidth, mHeight, mWidth }
                      : tintscribe::ConstPixelRows {};
    }

    std::int64_t Width() const { return mWidth; }
    std::int64_t Height() const { return mHeight; }
    // The pixel's 0xffRRGGBB word.
    std::uint32_t At(std::int64_t x, std::int64_t y) const
    {
        // Row-major index with no bounds check, so callers keep 0 <= x < width and 0 <= y <
        // height.
        return mWords[static_cast<std::size_t>(y * mWidth + x)];
    }
    // Sets the pixel to 0xRRGGBB, opaque.
    void Set(std::int64_t x, std::int64_t y, std::uint32_t word)
    {
        // The top byte is forced to ff, so At returns an opaque word whatever the caller passes.
        mWords[static_cast<std::size_t>(y * mWidth + x)] = 0xff000000u | word;
    }

    // Equal to the width, which is the side only for square pictures.
    std::int64_t Side() const { return mWidth; }
    // A square picture enlarged: each pixel takes the source pixel under its middle.
    WordSurface Enlarged(double factor) const
    {
        const auto side
            = static_cast<std::int64_t>(std::llround(static_cast<double>(mWidth) * factor));
        // The copy offers its pixels whatever this picture's offerPixels was.
        WordSurface out(side);
        std::vector<std::int64_t> from(static_cast<std::size_t>(side));
        const double step = static_cast<double>(mWidth) / static_cast<double>(side);
        for (std::int64_t i = 0; i < side; ++i)
            from[static_cast<std::size_t>(i)] = std::min(
                mWidth - 1, static_cast<std::int64_t>((static_cast<double>(i) + 0.5) * step));
        for (std::int64_t y = 0; y < side; ++y) {
            // The column table also picks the source row, which holds only because the picture is
            // square.
            const std::uint32_t* in = mWords.data() + from[static_cast<std::size_t>(y)] * mWidth;
            std::uint32_t* line = out.mWords.data() + y * side;
            for (std::int64_t x = 0; x < side; ++x)
                line[x] = in[from[static_cast<std::size_t>(x)]];
        }
        return out;
    }

private:
    std::int64_t mWidth;
    std::int64_t mHeight;
    bool mOffer;
    std::vector<std::uint32_t> mWords;
};
