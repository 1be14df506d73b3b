// SPDX-License-Identifier: MIT
#pragma once

#include "picture_files/verdict.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tintscribe::picture_files {

class ByteSource;

inline constexpr std::int64_t kPngSignatureBytes = 8;

// A stretch of a file: `size` bytes from `at`.
struct Span {
    std::int64_t at = 0;
    std::int64_t size = 0;
};

// What a PNG's chunks may hold, chunk by chunk, before the data of each is read: the header first
// (a picture of some pixels, no larger than the limit, in a depth and colour type that PNG has and
// that keeps 8 bits a channel); compressed pixels no more than a picture of that size can need;
// and the other chunks (text, colour profiles, anything unknown, none of which is ever inflated)
// no more than a small fixed budget. An sBIT chunk must not say that fewer than 8 bits of a
// channel are significant.
class PngChunkRule {
public:
    // The next chunk: its type (4 bytes), its length and, for IHDR and sBIT, its data.
    Verdict Next(std::string_view type, std::int64_t size, std::span<const std::uint8_t> data);
    bool HasHeader() const { return mHeader; }
    std::int64_t Width() const { return mWidth; }
    std::int64_t Height() const { return mHeight; }
    int Depth() const { return mDepth; }
    int ColourType() const { return mColourType; }
    bool Interlaced() const { return mInterlaced; }
    std::int64_t BitsPerPixel() const { return mBitsPerPixel; }

private:
    bool mHeader = false;
    std::int64_t mWidth = 0, mHeight = 0, mBitsPerPixel = 0;
    int mDepth = 0, mColourType = 0;
    bool mInterlaced = false;
    std::int64_t mPixelChunks = 0; // IDAT chunks' bytes so far, framing included
    std::int64_t mOtherChunks = 0; // every other chunk's bytes so far, framing included
};

// What a PNG's chunks declare, as the readers take them.
struct PngLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 0; // bits a channel (or a palette index)
    int colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::int64_t paletteEntries = 0; // PLTE's colours
    std::vector<Span> given; // the signature and the chunks a reader needs, whole
    std::vector<Span> pixelData; // the data of the IDAT chunks, in order
};

// Walks a PNG's chunks, file or stream alike, in the order it arrives: each chunk is held to
// PngChunkRule before its data are read, and to its CRC (every chunk's, one rule for all) once
// they are. Then compressed pixels that cannot inflate to the rows the header declares are refused
// before a pixel is made. The walk ends at IEND, or where the file ends between two chunks.
// `layout` (when given) receives what a reader needs: the critical chunks and the transparency,
// and where the compressed pixels are.
Verdict CheckPng(ByteSource& file, PngLayout* layout);

// Inflates the compressed pixels that `layout` finds (the output is not kept): a stream that is
// broken, cut short (even by a byte of its checksum) or whose checksum does not match is damaged.
// Bytes after the stream's end are left alone, as PNG readers leave them.
Verdict CheckPixelStream(ByteSource& file, const PngLayout& layout);

} // namespace tintscribe::picture_files
