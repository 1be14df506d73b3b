// SPDX-License-Identifier: MIT
#pragma once

// The picture files the program reads, BMP and PNG, checked before a pixel of them is read: the
// kind by content, a bitmap's headers, a PNG's chunks, bit depths, palettes and lengths against
// what they declare, and cut files. Standard C++ (and the deflate library) only, so that every
// front end (the window, the tool, the web page) applies the same rules from the same code and
// says the same Error and detail of the same bytes.
//
// A web page holding a file's bytes calls CheckFile(); the programs give Check() a ByteSource
// over a file or a stream, so that a stream is read exactly as far as the checks look.

#include "picture_files/bitmap.h"
#include "picture_files/byte_source.h"
#include "picture_files/kind.h"
#include "picture_files/png.h"
#include "picture_files/verdict.h"

#include <cstdint>
#include <span>

namespace tintscribe::picture_files {

// The largest picture file read from a stream: a 16384 x 16384 PNG of 16-bit RGBA pixels stored
// without compression, the largest form any of our pictures can take.
inline constexpr std::int64_t kMaxStreamBytes
    = std::int64_t { 16384 } * (1 + 16384 * 8) * 65540 / 65535 + (std::int64_t { 1 } << 20);

// What the checks found: the file's kind and, for a BMP or PNG, what its headers declare.
struct PictureLayout {
    Kind kind = Kind::Empty;
    BitmapLayout bitmap;
    PngLayout png;
};

// Checks a file before a pixel of it is read. Empty files, JPEGs and other formats are refused in
// their own words (NotBmpOrPng with "it is empty" or the format's name, LossyPicture); a bitmap
// is held to CheckBitmap, a PNG to CheckPng. Reads no more of the file than those need.
Verdict Check(ByteSource& file, PictureLayout& layout);

// The same for a whole file held in memory, and what only reading the pixels finds (a palette
// shorter than the colours used, a broken or cut stream of compressed pixels): what every front
// end says of these bytes, but for the faults of a PNG kind that only a general PNG reader reads
// (16 bits a channel, grey, interlaced), which that reader finds. The pixels are not kept.
//
// To read the pixels too: Check(), then ReadBitmap() for a bitmap, ReadPng() for a PNG that
// IsFastKind() takes, and for any other PNG CheckPixelStream() before a general PNG reader.
Verdict CheckFile(std::span<const std::uint8_t> file);

} // namespace tintscribe::picture_files
