// SPDX-License-Identifier: MIT
#pragma once

#include "picture_files/pixels.h"
#include "picture_files/verdict.h"

#include <array>
#include <cstdint>

namespace tintscribe::picture_files {

class ByteSource;

// What a bitmap's headers declare, as the checks and the reader take them.
struct BitmapLayout {
    std::int64_t infoSize = 0; // the information header's bytes
    std::int64_t width = 0;
    std::int64_t height = 0; // rows, whichever way they run
    bool topDown = false; // rows from the top (a negative height)
    std::int64_t planes = 0;
    std::int64_t bits = 0; // a pixel's bits: 1, 4, 8, 24 or 32 where the checks pass
    std::int64_t compression = 0; // 0 none, 1 and 2 runs of 8 and 4 bits, 3 channel masks
    std::int64_t colours = 0; // palette entries (bits <= 8)
    std::int64_t entryBytes = 4; // a palette entry's bytes: 3 in the oldest header
    std::int64_t paletteAt = 0;
    std::int64_t masksAt = 0; // where the channel masks are read from
    std::int64_t paletteEnd = 0; // where the palette (or the masks that follow the header) ends
    std::int64_t pixelsAt = 0; // where the pixels start
    std::int64_t pixelBytes = 0; // declared pixel bytes (a run-length bitmap: what its header says)
    // Red, green and blue masks (compression 3): runs of at least 8 bits, the top 8 read.
    std::array<std::uint32_t, 3> masks { 0x00ff0000u, 0x0000ff00u, 0x000000ffu };

    bool RunLength() const { return compression == 1 || compression == 2; }
    // The bytes of one row of pixels, padded to 4 bytes.
    std::int64_t RowBytes() const { return (width * bits + 31) / 32 * 4; }
};

// Holds a bitmap's headers and length against what they declare: the size limit, a depth and
// compression that a bitmap has, 8 bits a colour kept, a palette of at most 256 colours, and its
// palette and pixel rows there in full (a run-length bitmap's runs must set every pixel). Reads
// no more than the headers and, for a run-length bitmap, its runs.
//
// Information headers of 40 bytes and the longer ones (52 and 56 bytes with channel masks, 64,
// 108 and 124) hold 32-bit sides; every other size is read as the oldest, 12-byte one (16-bit
// sides, no compression), as bitmap readers do.
Verdict CheckBitmap(ByteSource& file, BitmapLayout& layout);

// Reads the pixels of a bitmap that CheckBitmap passed, in one pass, into the memory `allocate`
// gives: every depth and compression the checks take, rows bottom-up or top-down. A palette
// shorter than the colours the pixels use is damaged, never read as black.
Verdict ReadBitmap(ByteSource& file, const BitmapLayout& layout, const Allocate& allocate);

} // namespace tintscribe::picture_files
