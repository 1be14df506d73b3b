#pragma once

#include "block_picture.h"

#include <cstdint>
#include <span>
#include <string>

namespace tintscribe {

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
    // Paints the blocks after the data: they repeat the top of the picture, and the first one
    // carries the end marker in red when the data left no room for it.
    void PaintFill();
    void Run();

private:
    void Advance();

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

// Reads a block picture's header: the pixel (0, 0) and the run of its colour along row 0.
HeaderReading ReadHeader(const BlockSurface& surface);

// Reads the text back from a block picture whose header has been read, one block at a time.
// Count() is the number of bytes the picture holds; DecodeBlock() appends the next block's bytes
// to Text() and tells whether the walk goes on.
class BlockDecoder {
public:
    BlockDecoder(const BlockSurface& surface, int resolution, int offset);

    // Counts the bytes without decoding them (a quick pass, so progress can show a percentage).
    std::int64_t Count() const;
    bool Done() const { return mDone; }
    // Reads one block. Returns false when the walk has ended: at the end marker, or past the
    // last block of the picture.
    bool DecodeBlock();
    void Run();

    const std::string& Text() const { return mText; }
    std::string TakeText() { return std::move(mText); }
    // Bytes to reserve up front when the count is known.
    void Reserve(std::int64_t bytes);

private:
    const BlockSurface& mSurface;
    std::int64_t mSide;
    int mOffset;
    std::int64_t mX;
    std::int64_t mY = 1;
    bool mDone = false;
    std::string mText;
};

} // namespace tintscribe
