// SPDX-License-Identifier: MIT
#pragma once

#include "picture_files/pixels.h"
#include "picture_files/verdict.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tintscribe::picture_files {

class ByteSource;

inline constexpr std::int64_t kPngSignatureBytes = 8;

// The bits of a pixel of a PNG's colour type and depth (0 for none PNG has).
std::int64_t PngPixelBits(int colourType, int depth);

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
// channel are significant; a PLTE chunk holds 1 to 256 colours; no critical chunk is one a reader
// does not know.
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
// `layout` (when given) receives what a reader needs: the critical chunks, and where the
// compressed pixels are.
Verdict CheckPng(ByteSource& file, PngLayout* layout);

// Inflates the compressed pixels that `layout` finds and unfilters their rows (the pixels are not
// kept): a stream that is broken, cut short (even by a byte of its checksum) or whose checksum
// does not match, a row of a filter type PNG has not, too few rows, more inflated bytes after the
// rows than the rows themselves (a few bytes can inflate to gigabytes), and a palette shorter than
// the colours the pixels use are damaged. Bytes after the stream's end are left alone, as PNG
// readers leave them. ReadPng applies the same rule as it reads.
Verdict CheckPixelStream(ByteSource& file, const PngLayout& layout);

// Whether ReadPng takes a PNG of this layout: 8 bits a channel, RGB or RGBA, not interlaced, the
// kinds that programs save pictures as. Every other kind goes to a general PNG reader.
bool IsFastKind(const PngLayout& layout);

// Reads the pixels of a PNG that CheckPng passed, of a kind IsFastKind takes: the compressed
// pixels are inflated straight from the file as the walk found them, and unfiltered (every filter
// type) into the memory `allocate` gives; alpha is dropped. A broken or cut stream, a checksum
// that does not match, a filter type PNG has not and too few rows are damaged (CheckPixelStream's
// rule, in the same pass).
Verdict ReadPng(ByteSource& file, const PngLayout& layout, const Allocate& allocate);

// Where a writer's bytes go, in order; false stops the writing.
using Sink = std::function<bool(std::span<const std::uint8_t> bytes)>;

// The deflate level our PNGs are written at (bench/png_levels measures every level).
int PngLevel();
// Compressed pixels go out in IDAT chunks of this many bytes, the last one shorter.
inline constexpr std::size_t kPngChunkBytes = std::size_t { 1 } << 20;

// Writes `pixels` as every PNG the program makes is written, so that the window, the tool, the
// clipboard and the web page give the same file: the signature, IHDR (8-bit RGB), pHYs (the
// density in pixels per metre, when both are given), the rows unfiltered in one deflate stream
// of `level` in IDAT chunks, IEND. The bytes are the same on one machine; the deflated ones
// differ with the deflate library and with the processor (ISA-L's portable C, which processors
// without its assembly and WebAssembly run, finds other matches than its x86 assembly). Rows
// are deflated a band at a time: the memory it takes stays small, whatever the picture's size.
// False when the sink fails or the level is not one the deflate library has.
bool WritePng(const ConstPixelRows& pixels, std::uint32_t dotsPerMetreX,
    std::uint32_t dotsPerMetreY, const Sink& sink, int level = PngLevel());

} // namespace tintscribe::picture_files
