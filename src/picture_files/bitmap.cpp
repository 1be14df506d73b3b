// SPDX-License-Identifier: MIT
#include "picture_files/bitmap.h"

#include "block_picture/block_picture.h"
#include "picture_files/byte_source.h"
#include "picture_files/fields.h"
#include "picture_files/words.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tintscribe::picture_files {

namespace {

constexpr std::int64_t kFileHeader = 14;
constexpr std::int64_t kOldInfoHeader = 12;
constexpr std::int64_t kInfoHeader = 40;
constexpr std::int64_t kRunLength8 = 1, kRunLength4 = 2, kBitfields = 3, kJpeg = 4, kPng = 5;

bool HasWideSides(std::int64_t infoSize)
{
    return infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108
        || infoSize == 124;
}

std::string Hex(std::uint32_t value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xf];
    return out;
}

std::string EndsIn(std::string_view where, std::int64_t length, std::int64_t needed)
{
    return Words("it ends ", where, " (", length, " bytes of at least ", needed, ")");
}

// The fields of the headers, as the information header's size says they are laid out.
Verdict ReadLayout(ByteSource& file, BitmapLayout& layout)
{
    const std::vector<std::uint8_t> first = Copy(file.Read(0, kFileHeader + 4));
    if (first.size() < kFileHeader + 4)
        return Fail(Error::FileTruncated,
            EndsIn("in its header", static_cast<std::int64_t>(first.size()), kFileHeader + 4));
    layout.infoSize = Little32(first, kFileHeader);
    if (layout.infoSize < kOldInfoHeader)
        return Fail(Error::Damaged,
            Words("its information header says it is ", layout.infoSize,
                " bytes, fewer than any bitmap's"));
    const std::int64_t headers = kFileHeader + layout.infoSize;
    if (const std::int64_t length = file.LengthUpTo(headers); length < headers)
        return Fail(Error::FileTruncated, EndsIn("in its header", length, headers));

    const std::vector<std::uint8_t> head = Copy(
        file.Read(0, static_cast<std::size_t>(std::min(headers, kFileHeader + kInfoHeader))));
    std::int64_t imageBytes = 0, colours = 0;
    const std::int64_t infoSize = layout.infoSize;
    if (HasWideSides(infoSize)) {
        layout.width = static_cast<std::int32_t>(Little32(head, 18));
        const auto height = static_cast<std::int32_t>(Little32(head, 22));
        layout.height = std::abs(static_cast<std::int64_t>(height));
        layout.topDown = height < 0;
        layout.planes = Little16(head, 26);
        layout.bits = Little16(head, 28);
        layout.compression = Little32(head, 30);
        imageBytes = Little32(head, 34);
        colours = Little32(head, 46);
    } else {
        // 16-bit sides, no compression (and 3-byte palette entries in the oldest header indeed).
        layout.width = static_cast<std::int16_t>(Little16(head, 18));
        const auto height = static_cast<std::int16_t>(Little16(head, 20));
        layout.height = std::abs(static_cast<std::int64_t>(height));
        layout.topDown = height < 0;
        layout.planes = Little16(head, 22);
        layout.bits = Little16(head, 24);
        if (infoSize == kOldInfoHeader)
            layout.entryBytes = 3;
    }
    if (layout.width > kMaxPictureSide || layout.height > kMaxPictureSide)
        return Fail(Error::PictureTooLarge, Words(layout.width, " x ", layout.height, " pixels"));
    layout.colours
        = layout.bits <= 8 ? (colours != 0 ? colours : std::int64_t { 1 } << layout.bits) : 0;
    // Channel masks lie in the headers of 52 bytes and more, and follow the others.
    const bool masksInHeader = infoSize == 52 || infoSize == 56 || infoSize >= 108;
    layout.masksAt = kFileHeader + (masksInHeader ? kInfoHeader : infoSize);
    const std::int64_t masksAfter = !masksInHeader && layout.compression == kBitfields
            && (layout.bits == 16 || layout.bits == 32)
        ? 12
        : 0;
    layout.paletteAt = headers + masksAfter;
    layout.paletteEnd = layout.paletteAt + layout.colours * layout.entryBytes;
    // The pixels start at the declared offset, or after the palette where that lies further on.
    layout.pixelsAt = std::max<std::int64_t>(Little32(head, 10), layout.paletteEnd);
    if (layout.RunLength())
        layout.pixelBytes = imageBytes;
    else if (layout.width > 0 && layout.bits > 0)
        layout.pixelBytes = layout.RowBytes() * layout.height;
    return {};
}

// A bitmap's kind: pixels that exist, a bit depth and compression that a bitmap has, and 8 bits a
// colour kept. A palette's entries are 8-bit colours; 16-bit pixels keep 5 or 6 bits a colour,
// and 32-bit ones whatever their channel masks say.
Verdict CheckKind(ByteSource& file, BitmapLayout& layout)
{
    if (layout.width == 0 || layout.height == 0)
        return Fail(Error::NoPixels,
            Words("its header says ", layout.width, " x ", layout.height, " pixels"));
    if (layout.width < 0)
        return Fail(Error::Damaged, Words("its header says a width of ", layout.width, " pixels"));
    if (layout.planes != 1)
        return Fail(Error::UnknownKind,
            Words("it has ", layout.planes, " colour planes, where bitmaps have 1"));
    if (layout.compression == kJpeg)
        return Fail(Error::LossyPicture, "it is a bitmap that holds a JPEG");
    if (layout.compression == kPng)
        return Fail(Error::UnknownKind, "it is a bitmap that holds a PNG (compression 5)");
    const std::int64_t bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(Error::UnknownKind,
            Words("its pixels are ", bits, " bits each, which no bitmap reader takes"));
    // Alpha channel masks alone (compression 6) are no kind that bitmap readers take.
    const bool known = layout.compression == 0 || (layout.compression == kRunLength8 && bits == 8)
        || (layout.compression == kRunLength4 && bits == 4)
        || (layout.compression == kBitfields && (bits == 16 || bits == 32));
    if (!known)
        return Fail(Error::UnknownKind,
            Words("its compression ", layout.compression, " at ", bits,
                " bits a pixel is not one a bitmap reader takes"));
    if (bits == 16)
        return Fail(Error::FewerBits, "its pixels are 16 bits: 5 or 6 bits a colour");
    if (layout.colours > 256)
        return Fail(Error::Damaged,
            Words("its palette says it has ", layout.colours, " colours, more than 256"));
    if (bits == 32 && layout.compression == kBitfields) {
        const std::vector<std::uint8_t> masks = Copy(file.Read(layout.masksAt, 12));
        int kept[3] = {};
        for (std::size_t i = 0; i < 3; ++i) {
            layout.masks[i] = Little32(masks, 4 * i);
            kept[i] = std::popcount(layout.masks[i]);
        }
        if (std::min({ kept[0], kept[1], kept[2] }) < 8)
            return Fail(Error::FewerBits,
                Words(
                    "its channel masks keep ", kept[0], ", ", kept[1], " and ", kept[2], " bits"));
        // A channel is a run of bits: bits spread over the word hold no colour value.
        for (const std::uint32_t mask : layout.masks) {
            const std::uint32_t run = mask >> std::countr_zero(mask);
            if ((run & (run + 1)) != 0)
                return Fail(Error::UnknownKind,
                    Words("its channel mask ", Hex(mask), " is not one run of bits"));
        }
    }
    return {};
}

// A bitmap cut short in its palette or pixels would load with rows that no byte of it set.
Verdict CheckLength(ByteSource& file, const BitmapLayout& layout)
{
    if (const std::int64_t length = file.LengthUpTo(layout.paletteEnd); length < layout.paletteEnd)
        return Fail(Error::FileTruncated, EndsIn("in its palette", length, layout.paletteEnd));
    const std::int64_t end = layout.pixelsAt + layout.pixelBytes;
    if (const std::int64_t length = file.LengthUpTo(end); length < end)
        return Fail(Error::FileTruncated, EndsIn("in its pixels", length, end));
    return {};
}

// A run-length bitmap's runs, a byte at a time, read from the file a piece at a time.
class RunBytes {
public:
    RunBytes(ByteSource& file, std::int64_t at, std::size_t piece)
        : mFile(file)
        , mNext(at)
        , mPieceSize(piece)
    { }

    // The next byte, or -1 where the file ends.
    int Take()
    {
        if (mPiece.empty()) {
            mPiece = mFile.Read(mNext, mPieceSize);
            mNext += static_cast<std::int64_t>(mPiece.size());
            if (mPiece.empty())
                return -1;
        }
        const int byte = mPiece.front();
        mPiece = mPiece.subspan(1);
        return byte;
    }

private:
    ByteSource& mFile;
    std::int64_t mNext; // where mPiece ends in the file
    const std::size_t mPieceSize;
    std::span<const std::uint8_t> mPiece;
};

// A run-length bitmap's runs must set every pixel: a run that ends the bitmap early, ends a row
// early or jumps ahead leaves pixels that nothing sets, and a few bytes can so declare a picture
// of any size. The runs are walked (their colours are not looked at) before the picture is made;
// one that overruns its row is refused too, as no writer makes one.
Verdict CheckRuns(ByteSource& file, const BitmapLayout& layout)
{
    const std::int64_t width = layout.width;
    const std::int64_t rows = layout.height;
    const bool fourBits = layout.compression == kRunLength4;
    RunBytes runs(file, layout.pixelsAt, std::size_t { 1 } << 16);
    auto take = [&runs] { return runs.Take(); };

    std::int64_t x = 0, y = 0;
    auto complete = [&] { return y >= rows || (y == rows - 1 && x == width); };
    auto unset = [&](std::string_view how) {
        return Fail(Error::FileTruncated,
            Words("its runs ", how, " after ", y * width + x, " of its ", width, " x ", rows,
                " pixels"));
    };
    auto overrun
        = [&] { return Fail(Error::Damaged, Words("a run goes past the end of row ", y)); };
    // The last row is complete without its end-of-row mark; after it may come that mark, the end
    // of the bitmap or the end of the file, but no run: a reader would write it past the rows.
    while (y < rows) {
        const int count = take();
        if (count < 0) {
            if (complete())
                break;
            return unset("end");
        }
        if (count > 0) { // a run of one colour (or two alternating ones)
            if (x + count > width)
                return overrun();
            if (take() < 0)
                return unset("end");
            x += count;
            continue;
        }
        const int code = take();
        if (code < 0) {
            if (complete())
                break;
            return unset("end");
        }
        switch (code) {
        case 0: // end of the row
            if (x < width)
                return unset("end a row early");
            x = 0;
            ++y;
            break;
        case 1: // end of the bitmap
            if (complete())
                return {};
            return unset("end the bitmap early");
        case 2: { // jump ahead
            const int right = take();
            const int down = right < 0 ? -1 : take();
            if (down < 0)
                return unset("end");
            if (right != 0 || down != 0)
                return unset("skip pixels");
            break;
        }
        default: { // `code` pixels given one by one, padded to a 16-bit boundary
            if (x + code > width)
                return overrun();
            std::int64_t bytes = fourBits ? (code + 1) / 2 : code;
            for (bytes += bytes & 1; bytes > 0; --bytes) {
                if (take() < 0)
                    return unset("end");
            }
            x += code;
        }
        }
    }
    return {};
}

} // namespace

Verdict CheckBitmap(ByteSource& file, BitmapLayout& layout)
{
    layout = {};
    if (Verdict verdict = ReadLayout(file, layout); !verdict.Ok())
        return verdict;
    if (Verdict verdict = CheckKind(file, layout); !verdict.Ok())
        return verdict;
    if (Verdict verdict = CheckLength(file, layout); !verdict.Ok())
        return verdict;
    if (layout.RunLength())
        return CheckRuns(file, layout);
    return {};
}

namespace {

// The bytes a bitmap's pixels are read in.
constexpr std::int64_t kPiece = std::int64_t { 1 } << 20;

// The words of a palette's colours, 0 past its end (every colour word has its alpha byte set).
using Palette = std::array<std::uint32_t, 256>;

Verdict ReadPalette(ByteSource& file, const BitmapLayout& layout, Palette& palette)
{
    palette.fill(0);
    const std::int64_t count = std::min<std::int64_t>(layout.colours, 256);
    const auto size = static_cast<std::size_t>(count * layout.entryBytes);
    const std::span<const std::uint8_t> entries = file.Read(layout.paletteAt, size);
    if (entries.size() < size)
        return Fail(Error::FileTruncated, "it ends in its palette");
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * layout.entryBytes;
        palette[static_cast<std::size_t>(i)] = Word(entry[2], entry[1], entry[0]);
    }
    return {};
}

Verdict PastPalette(unsigned index, const BitmapLayout& layout)
{
    return Fail(Error::Damaged,
        Words("its pixels use colour ", index, " of a palette of ", layout.colours));
}

// One channel of a pixel under a channel mask of 8 or more bits: its top 8 bits.
struct Channel {
    int shift = 0;
    std::uint32_t mask = 0;

    explicit Channel(std::uint32_t channelMask)
        : shift(std::countr_zero(channelMask) + std::popcount(channelMask) - 8)
        , mask(channelMask)
    { }
    std::uint32_t operator()(std::uint32_t pixel) const { return ((pixel & mask) >> shift) & 0xff; }
};

// One row of pixels as the file holds it, into words; false where a pixel's colour lies past the
// palette (`bad` receives its index).
bool ConvertRow(const std::uint8_t* in, std::uint32_t* out, const BitmapLayout& layout,
    const Palette& palette, unsigned& bad)
{
    const auto width = static_cast<std::size_t>(layout.width);
    auto indexed = [&](auto index) {
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned colour = index(x);
            if ((out[x] = palette[colour]) == 0) {
                bad = colour;
                return false;
            }
        }
        return true;
    };
    switch (layout.bits) {
    case 1:
        return indexed([in](std::size_t x) { return (in[x / 8] >> (7 - x % 8)) & 1u; });
    case 4:
        return indexed([in](std::size_t x) { return (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xfu; });
    case 8:
        return indexed([in](std::size_t x) { return unsigned { in[x] }; });
    case 24: {
        std::size_t x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Four pixels from three words at a time.
            for (; x + 4 <= width; x += 4, in += 12) {
                std::uint32_t a, b, c;
                std::memcpy(&a, in, 4);
                std::memcpy(&b, in + 4, 4);
                std::memcpy(&c, in + 8, 4);
                out[x] = 0xff000000u | a;
                out[x + 1] = 0xff000000u | a >> 24 | b << 8;
                out[x + 2] = 0xff000000u | b >> 16 | c << 16;
                out[x + 3] = 0xff000000u | c >> 8;
            }
        }
        for (; x < width; ++x, in += 3)
            out[x] = Word(in[2], in[1], in[0]);
        return true;
    }
    case 32:
        if (layout.compression == 0) {
            for (std::size_t x = 0; x < width; ++x, in += 4)
                out[x] = Word(in[2], in[1], in[0]);
        } else {
            const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
            for (std::size_t x = 0; x < width; ++x, in += 4) {
                const std::uint32_t pixel = Little32({ in, 4 }, 0);
                out[x] = Word(red(pixel), green(pixel), blue(pixel));
            }
        }
        return true;
    }
    return true;
}

// Rows as stored, a piece of the file at a time.
Verdict ReadRows(
    ByteSource& file, const BitmapLayout& layout, const Palette& palette, const PixelRows& pixels)
{
    const std::int64_t rowBytes = layout.RowBytes();
    const std::int64_t rowsAtOnce = std::max<std::int64_t>(1, kPiece / rowBytes);
    for (std::int64_t row = 0; row < layout.height;) {
        const std::int64_t rows = std::min(rowsAtOnce, layout.height - row);
        const std::span<const std::uint8_t> piece = file.Read(
            layout.pixelsAt + row * rowBytes, static_cast<std::size_t>(rows * rowBytes));
        if (static_cast<std::int64_t>(piece.size()) < rows * rowBytes)
            return Fail(Error::FileTruncated, "it ends in its pixels");
        for (std::int64_t i = 0; i < rows; ++i, ++row) {
            const std::int64_t y = layout.topDown ? row : layout.height - 1 - row;
            unsigned bad = 0;
            if (!ConvertRow(piece.data() + i * rowBytes, pixels.bits + y * pixels.stride, layout,
                    palette, bad))
                return PastPalette(bad, layout);
        }
    }
    return {};
}

// Runs of 8 or 4 bits a pixel, which CheckBitmap found to set every pixel, row by row. What the
// checks walked is read again: runs that differ now (a file changed meanwhile) are refused.
Verdict ReadRuns(
    ByteSource& file, const BitmapLayout& layout, const Palette& palette, const PixelRows& pixels)
{
    const bool fourBits = layout.compression == 2;
    RunBytes runs(file, layout.pixelsAt, static_cast<std::size_t>(kPiece));
    auto take = [&runs] { return runs.Take(); };
    const std::int64_t width = layout.width;
    std::int64_t x = 0, row = 0;
    std::uint32_t* out = pixels.bits + (layout.topDown ? 0 : layout.height - 1) * pixels.stride;
    // The colour of the next pixel of the row; false where it lies past the palette.
    auto put = [&](unsigned index) { return (out[x++] = palette[index]) != 0; };
    // The index of the `i`th pixel of a run or of pixels given one by one, from `byte`.
    auto index = [fourBits](int byte, int i) {
        return static_cast<unsigned>(fourBits ? (i % 2 ? byte & 0xf : byte >> 4) : byte);
    };
    const Verdict changed = Fail(Error::Damaged, "its runs changed while it was read");
    while (row < layout.height && !(row == layout.height - 1 && x == width)) {
        const int count = take();
        const int code = count < 0 ? -1 : take();
        if (code < 0)
            return changed;
        if (count > 0) { // a run of one colour, or of two alternating ones
            if (x + count > width)
                return changed;
            for (int i = 0; i < count; ++i) {
                if (!put(index(code, i)))
                    return PastPalette(index(code, i), layout);
            }
            continue;
        }
        if (code == 0) { // end of the row
            if (x < width)
                return changed;
            x = 0;
            if (++row < layout.height)
                out = pixels.bits
                    + (layout.topDown ? row : layout.height - 1 - row) * pixels.stride;
            continue;
        }
        if (code == 2) { // a jump, which the checks let through only where it goes nowhere
            const int right = take();
            const int down = right < 0 ? -1 : take();
            if (right != 0 || down != 0)
                return changed;
            continue;
        }
        if (code == 1 || x + code > width)
            return changed;
        // `code` pixels given one by one, padded to a 16-bit boundary.
        int byte = 0;
        for (int i = 0; i < code; ++i) {
            if ((!fourBits || i % 2 == 0) && (byte = take()) < 0)
                return changed;
            if (!put(index(byte, i)))
                return PastPalette(index(byte, i), layout);
        }
        if ((fourBits ? (code + 1) / 2 : code) % 2 && take() < 0)
            return changed;
    }
    return {};
}

} // namespace

Verdict ReadBitmap(ByteSource& file, const BitmapLayout& layout, const Allocate& allocate)
{
    Palette palette {};
    if (layout.bits <= 8) {
        if (Verdict verdict = ReadPalette(file, layout, palette); !verdict.Ok())
            return verdict;
    }
    const PixelRows pixels = allocate(layout.width, layout.height);
    if (!pixels || pixels.width != layout.width || pixels.height != layout.height)
        return Fail(Error::Damaged,
            Words("there is no memory for its ", layout.width, " x ", layout.height, " pixels"));
    return layout.RunLength() ? ReadRuns(file, layout, palette, pixels)
                              : ReadRows(file, layout, palette, pixels);
}

} // namespace tintscribe::picture_files
