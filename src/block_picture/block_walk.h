// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tintscribe {

// A surface's pixels held in memory: one 32-bit word per pixel, 0xffRRGGBB (red in bits
// 16 ... 23, blue in the low byte), rows `stride` words apart. `bits` null: no such view.
template <typename Word>
struct BasicPixelRows {
    Word* bits = nullptr;
    std::int64_t width = 0; // pixels
    std::int64_t height = 0;
    std::int64_t stride = 0; // words from one row to the next
    explicit operator bool() const { return bits != nullptr; }
};
using PixelRows = BasicPixelRows<std::uint32_t>;
using ConstPixelRows = BasicPixelRows<const std::uint32_t>;

constexpr std::uint32_t ToPixelWord(std::int32_t color)
{
    const Rgb rgb = SplitColor(color);
    return 0xff000000u | static_cast<std::uint32_t>(rgb.red) << 16
        | static_cast<std::uint32_t>(rgb.green) << 8 | static_cast<std::uint32_t>(rgb.blue);
}

// What the block walk paints on and reads from, addressed in twips (kTwipsPerPixel to the
// pixel) with its origin at the top-left corner.
class BlockSurface {
public:
    virtual ~BlockSurface() = default;
    // The inner size in twips.
    virtual std::int64_t ScaleWidth() const = 0;
    virtual std::int64_t ScaleHeight() const = 0;
    // The colour value of the pixel under (x, y), or -1 outside the surface.
    virtual std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const = 0;
    // Paints the block whose top-left twip is (x, y): `side` vertical lines from (x + u, y) to
    // (x + u, y + side - 1), u = 0 ... side - 1, end points drawn. With 12 twips to the pixel a
    // block so reaches one pixel into the blocks to its right and below; those are painted later
    // and cover it.
    virtual void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color)
        = 0;

    // The pixels themselves, for a surface that holds them as PixelRows of exactly
    // ScaleWidth() / kTwipsPerPixel by ScaleHeight() / kTwipsPerPixel. The long walks
    // (BlockEncoder::PaintDataBlocks, BlockDecoder::Count and DecodeBlocks) then work on the
    // words directly, with the same result as ReadPoint and PaintBlock. By default: none.
    virtual PixelRows PaintablePixels() { return {}; }
    virtual ConstPixelRows ReadablePixels() const { return {}; }
};

// A small generator for the values after the end marker: seeded anew for every picture, so the
// same text and settings give the same picture, byte for byte.
class FillRandom {
public:
    // A uniform value in [0, 1) times 255, rounded to nearest (0 ... 255).
    int Next();

private:
    std::uint64_t mState = 0x7469'6e74'7363'7269; // the same seed for every picture
};

// Paints a text into a block picture, one block at a time so that a caller can report progress
// and let events run between blocks; Run() goes straight through.
//
// The surface must already be PictureSidePixels() pixels a side (ScaleWidth() ==
// ScaleHeight() == side * kTwipsPerPixel) and the text must outlive the encoder. The text is
// bytes; a byte 255 is stored as the offset itself and reads back as 0.
class BlockEncoder {
public:
    BlockEncoder(BlockSurface& surface, std::span<const std::uint8_t> text, int resolution,
        int offset);

    // The picture side in pixels for `length` bytes at `resolution`.
    static std::int64_t PictureSidePixels(std::int64_t length, int resolution);

    void PaintHeader();
    bool HasDataBlock() const { return mPosition <= mSlots; }
    // The 1-based position of the first byte of the next data block (1, 4, 7, ...).
    std::int64_t Position() const { return mPosition; }
    std::int64_t Length() const { return static_cast<std::int64_t>(mText.size()); }
    void PaintDataBlock();
    // Paints up to `blocks` data blocks, the same as as many PaintDataBlock() calls, and returns
    // how many it painted. On a surface with PaintablePixels() it costs one word per pixel and
    // no call per block: the straight-through path.
    std::int64_t PaintDataBlocks(std::int64_t blocks);
    // Paints the blocks after the data: they repeat the top of the picture, and the first one
    // carries the end marker in red when the data left no room for it.
    void PaintFill();
    void Run();

private:
    void Advance();
    std::int64_t PaintWholeBlocks(const PixelRows& pixels, std::int64_t blocks);

    BlockSurface& mSurface;
    std::span<const std::uint8_t> mText;
    std::int64_t mSide; // block side in twips
    int mOffset;
    std::int64_t mX = 1;
    std::int64_t mY = 1;
    std::int64_t mSlots;
    std::int64_t mPosition = 1;
    bool mMarkerPlaced = false;
    FillRandom mRandom;
};

// The surface's own pixels when they cover it exactly (ScaleWidth() / kTwipsPerPixel by
// ScaleHeight() / kTwipsPerPixel), otherwise none.
ConstPixelRows CoveringPixels(const BlockSurface& surface);

// Reads a block picture's header: the pixel (0, 0) and the run of its colour along row 0.
HeaderReading ReadHeader(const BlockSurface& surface);

struct PictureReading;

// Reads the text back from a block picture whose header has been read, one block at a time.
// Count() is the number of bytes the picture holds; DecodeBlock() appends the next block's bytes
// to Text() and tells whether the walk goes on.
class BlockDecoder {
public:
    // Reads by the resolution rule: blocks of `resolution` pixels, each at its top-left pixel.
    BlockDecoder(const BlockSurface& surface, int resolution, int offset);
    // Reads the way FindReading found: by the resolution rule as above, or by the grid found in
    // the picture, each block at its centre.
    BlockDecoder(const BlockSurface& surface, const PictureReading& reading);

    // Counts the bytes without decoding them (a quick pass, so progress can show a percentage).
    std::int64_t Count() const;
    bool Done() const { return mDone; }
    // Reads one block. Returns false when the walk has ended: at the end marker, or past the
    // last block of the picture.
    bool DecodeBlock();
    // Reads up to `blocks` blocks, the same as as many DecodeBlock() calls; on a surface with
    // ReadablePixels() without a call per block. Returns false when the walk has ended.
    bool DecodeBlocks(std::int64_t blocks);
    void Run();

    const std::string& Text() const { return mText; }
    std::string TakeText() { return std::move(mText); }
    // Empties Text(), keeping its storage: for a caller that writes the bytes out as it goes.
    void ClearText() { mText.clear(); }
    // Bytes to reserve up front when the count is known.
    void Reserve(std::int64_t bytes);

private:
    ConstPixelRows UsablePixels() const;
    void DecodeWholeRows(const ConstPixelRows& pixels, std::int64_t blocks);
    // The same for a grid found in the picture.
    std::int64_t CountOnGrid() const;
    bool DecodeBlockOnGrid();
    void DecodeOnGrid(const ConstPixelRows& pixels, std::int64_t blocks);
    // Appends the bytes of a block's colour; false at the end marker.
    bool Append(const Rgb& rgb);

    const BlockSurface& mSurface;
    std::int64_t mSide;
    int mOffset;
    std::int64_t mX;
    std::int64_t mY = 1;
    bool mDone = false;
    std::string mText;
    // A grid found in the picture: the pixel column and row each block is read at, and the
    // next block's column and row. Empty when reading by the resolution rule.
    std::vector<std::int64_t> mSampleX;
    std::vector<std::int64_t> mSampleY;
    std::int64_t mColumn = 0;
    std::int64_t mRow = 0;
};

} // namespace tintscribe
