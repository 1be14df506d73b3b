// SPDX-License-Identifier: MIT
#include "picture_files/png.h"

#include "block_picture/block_picture.h"
#include "picture_files/byte_source.h"
#include "picture_files/deflate.h"
#include "picture_files/fields.h"
#include "picture_files/words.h"

#include <algorithm>
#include <array>
#include <string>

namespace tintscribe::picture_files {

namespace {

// The most that deflate's longest matches can make of one compressed byte.
constexpr std::int64_t kMostInflation = 1032;
// No PNG chunk holds more than 2^31 - 1 bytes.
constexpr std::int64_t kMostChunkBytes = 0x7fffffff;
// The chunks besides the pixels' own (text, colour profiles, anything unknown) are never inflated
// nor given to a reader, but a file or stream may hold no more of them than this.
constexpr std::int64_t kMostOtherChunkBytes = std::int64_t { 2 } << 20;
constexpr std::int64_t kChunkFrame = 12; // length, type and CRC
// The bytes a file is read in, to check.
constexpr std::size_t kPiece = std::size_t { 1 } << 20;

bool IsPngDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    }
    return false;
}

bool IsChunkType(std::string_view type)
{
    return std::all_of(type.begin(), type.end(),
        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string_view NameOf(std::string_view type)
{
    return IsChunkType(type) ? type : "?";
}

// "its IDAT chunk", or "a chunk" where the type is no chunk name.
std::string Its(std::string_view type)
{
    return IsChunkType(type) ? Words("its ", type, " chunk") : std::string("a chunk");
}

// The chunks a reader is given: the critical ones (header, palette, pixels, end). Every other
// chunk is ancillary, and skipped unread; the transparency (tRNS) too, as alpha is dropped.
bool GivenToReader(std::string_view type)
{
    return type[0] >= 'A' && type[0] <= 'Z';
}

// Whether the chunk of `size` bytes at `at` (8 bytes of length and type before its data) matches
// its CRC; false too where the file ends before the CRC does.
bool MatchesCrc(ByteSource& file, std::int64_t at, std::int64_t size)
{
    std::uint32_t crc = Crc32(0, file.Read(at + 4, 4));
    for (std::int64_t done = 0; done < size;) {
        const std::span<const std::uint8_t> piece = file.Read(
            at + 8 + done, static_cast<std::size_t>(std::min<std::int64_t>(size - done, kPiece)));
        if (piece.empty())
            return false;
        crc = Crc32(crc, piece);
        done += static_cast<std::int64_t>(piece.size());
    }
    const std::vector<std::uint8_t> stated = Copy(file.Read(at + 8 + size, 4));
    return stated.size() == 4 && Big32(stated, 0) == crc;
}

} // namespace

std::int64_t PngPixelBits(int colourType, int depth)
{
    switch (colourType) {
    case 0: // grey
    case 3: // palette
        return depth;
    case 2: // RGB
        return 3 * depth;
    case 4: // grey and alpha
        return 2 * depth;
    case 6: // RGBA
        return 4 * depth;
    }
    return 0;
}

Verdict PngChunkRule::Next(
    std::string_view type, std::int64_t size, std::span<const std::uint8_t> data)
{
    const std::string_view name = NameOf(type);
    if (!mHeader) {
        if (type != "IHDR" || size != 13 || data.size() < 13)
            return Fail(Error::Damaged, Words("its first chunk is ", name, ", not a 13-byte IHDR"));
        mHeader = true;
        mWidth = Big32(data, 0);
        mHeight = Big32(data, 4);
        mDepth = data[8];
        mColourType = data[9];
        mInterlaced = data[12] != 0;
        if (mWidth == 0 || mHeight == 0)
            return Fail(
                Error::NoPixels, Words("its header says ", mWidth, " x ", mHeight, " pixels"));
        if (mWidth > kMaxPictureSide || mHeight > kMaxPictureSide)
            return Fail(Error::PictureTooLarge, Words(mWidth, " x ", mHeight, " pixels"));
        if (!IsPngDepth(mColourType, mDepth))
            return Fail(Error::UnknownKind,
                Words("no PNG has colour type ", mColourType, " at ", mDepth, " bits"));
        if (mColourType == 0 && mDepth < 8)
            return Fail(Error::FewerBits, Words("its pixels are ", mDepth, "-bit grey"));
        mBitsPerPixel = PngPixelBits(mColourType, mDepth);
        return {};
    }
    if (type == "IDAT") {
        // Deflate stores what it cannot compress in blocks of 64 KiB with 5 bytes of framing;
        // interlacing adds a filter byte to each row of its seven passes. Allow for those,
        // generously, and for the chunks' own framing.
        const std::int64_t rows = mHeight * ((mWidth * mBitsPerPixel + 7) / 8 + 1);
        const std::int64_t most = rows + rows / 16 + 8 * mHeight + (std::int64_t { 64 } << 10);
        mPixelChunks += size + kChunkFrame;
        if (mPixelChunks > most)
            return Fail(Error::Damaged,
                Words("its compressed pixels go on past ", most, " bytes, more than ", mWidth,
                    " x ", mHeight, " pixels can need"));
        return {};
    }
    if (type == "IHDR")
        return Fail(Error::Damaged, "it has a second IHDR chunk");
    // A critical chunk (its first letter upper case) is one a reader must understand.
    if (type[0] >= 'A' && type[0] <= 'Z' && type != "PLTE" && type != "IEND")
        return Fail(Error::UnknownKind,
            Words("its ", name, " chunk is one a reader must know, and no PNG reader knows it"));
    if (type == "PLTE" && (size == 0 || size % 3 != 0 || size > 3 * 256))
        return Fail(Error::Damaged,
            Words("its PLTE chunk of ", size, " bytes holds no whole number of 1 to 256 colours"));
    mOtherChunks += size + kChunkFrame;
    if (mOtherChunks > kMostOtherChunkBytes)
        return Fail(Error::Damaged,
            Words("its chunks besides the pixels (", name, " among them) go on past ",
                kMostOtherChunkBytes, " bytes"));
    // The significant bits a writer kept: a picture made of fewer than 8 bits a channel (one of
    // 5 or 6 bits, then widened) can no longer hold the bytes it was made with.
    if (type == "sBIT") {
        const std::size_t channels = mColourType == 0 || mColourType == 4 ? 1 : 3;
        for (std::size_t i = 0; i < channels && i < data.size(); ++i) {
            if (data[i] < 8)
                return Fail(
                    Error::FewerBits, Words("its sBIT chunk says ", data[i], " significant bits"));
        }
    }
    return {};
}

Verdict CheckPng(ByteSource& file, PngLayout* layout)
{
    PngChunkRule rule;
    std::int64_t compressed = 0;
    if (layout) {
        *layout = {};
        layout->given.push_back({ 0, kPngSignatureBytes });
    }
    for (std::int64_t at = kPngSignatureBytes;;) {
        const std::vector<std::uint8_t> head = Copy(file.Read(at, 8));
        if (head.size() < 8)
            break;
        const std::int64_t size = Big32(head, 0);
        const std::string type(head.begin() + 4, head.end());
        const std::int64_t end = at + 8 + size + 4;
        auto cutShort = [&] {
            return Fail(Error::FileTruncated,
                Words("it ends in ", Its(type), " (", file.LengthUpTo(end), " bytes of at least ",
                    end, ")"));
        };
        // In the order a stream meets them: a chunk is held to the rule before its data are read,
        // and only the header and sBIT chunks need theirs.
        const bool small = (type == "IHDR" || type == "sBIT") && size <= 13;
        if (size > kMostChunkBytes || (small && file.LengthUpTo(end) < end))
            return cutShort();
        const std::vector<std::uint8_t> data = small
            ? Copy(file.Read(at + 8, static_cast<std::size_t>(size)))
            : std::vector<std::uint8_t>();
        if (Verdict verdict = rule.Next(type, size, data); !verdict.Ok())
            return verdict;
        if (file.LengthUpTo(end) < end)
            return cutShort();
        if (!MatchesCrc(file, at, size))
            return Fail(Error::Damaged, Words(Its(type), " does not match its CRC"));
        if (type == "IDAT")
            compressed += size;
        if (layout) {
            if (GivenToReader(type))
                layout->given.push_back({ at, end - at });
            if (type == "IDAT")
                layout->pixelData.push_back({ at + 8, size });
            if (type == "PLTE")
                layout->paletteEntries = size / 3;
        }
        if (type == "IEND")
            break;
        at = end;
    }
    if (!rule.HasHeader()) {
        constexpr std::int64_t kHeaderEnd = kPngSignatureBytes + kChunkFrame + 13;
        return Fail(Error::FileTruncated,
            Words("it ends in its header (", file.LengthUpTo(kHeaderEnd), " bytes of at least ",
                kHeaderEnd, ")"));
    }
    // The pixel rows need at least height x (width x bits per pixel / 8) bytes once inflated; data
    // that cannot inflate to that many cannot hold the picture the header declares. Pixels of one
    // bit are counted as two: a block picture in two colours has at most 2 x 2 blocks, far inside
    // this bound, while 10 KB of such a PNG could otherwise declare a picture that fills 300 MB.
    const std::int64_t rowBytes
        = (rule.Width() * std::max<std::int64_t>(rule.BitsPerPixel(), 2) + 7) / 8;
    if (compressed * kMostInflation < rule.Height() * rowBytes)
        return Fail(Error::FileTruncated,
            Words("its ", compressed, " bytes of compressed pixels cannot hold ", rule.Width(),
                " x ", rule.Height(), " pixels"));
    if (layout) {
        layout->width = rule.Width();
        layout->height = rule.Height();
        layout->depth = rule.Depth();
        layout->colourType = rule.ColourType();
        layout->interlaced = rule.Interlaced();
    }
    return {};
}

} // namespace tintscribe::picture_files
