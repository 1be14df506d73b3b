// SPDX-License-Identifier: MIT
#include "picture_files/bitmap.h"

#include "block_picture/block_picture.h"
#include "picture_files/byte_source.h"
#include "picture_files/fields.h"
#include "picture_files/words.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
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

// A run-length bitmap's runs must set every pixel: a run that ends the bitmap early, ends a row
// early or jumps ahead leaves pixels that nothing sets, and a few bytes can so declare a picture
// of any size. The runs are walked (their colours are not looked at) before the picture is made;
// one that overruns its row is refused too, as no writer makes one.
Verdict CheckRuns(ByteSource& file, const BitmapLayout& layout)
{
    const std::int64_t width = layout.width;
    const std::int64_t rows = layout.height;
    const bool fourBits = layout.compression == kRunLength4;
    std::span<const std::uint8_t> piece;
    std::int64_t next = layout.pixelsAt; // where `piece` ends in the file
    // The next byte of the runs, or -1 where they end.
    auto take = [&]() -> int {
        if (piece.empty()) {
            constexpr std::size_t kPiece = std::size_t { 1 } << 16;
            piece = file.Read(next, kPiece);
            next += static_cast<std::int64_t>(piece.size());
            if (piece.empty())
                return -1;
        }
        const int byte = piece.front();
        piece = piece.subspan(1);
        return byte;
    };

    std::int64_t x = 0, y = 0;
    auto complete = [&] { return y >= rows || (y == rows - 1 && x == width); };
    auto unset = [&](std::string_view how) {
        return Fail(Error::FileTruncated,
            Words("its runs ", how, " after ", y * width + x, " of its ", width, " x ", rows,
                " pixels"));
    };
    auto overrun
        = [&] { return Fail(Error::Damaged, Words("a run goes past the end of row ", y)); };
    // The last row is complete without its end-of-row mark; what follows sets no further pixel.
    while (!complete()) {
        const int count = take();
        const int code = count < 0 ? -1 : take();
        if (code < 0)
            return unset("end");
        if (count > 0) { // a run of one colour (or two alternating ones)
            if (x + count > width)
                return overrun();
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of the row
            if (x < width)
                return unset("end a row early");
            x = 0;
            ++y;
            break;
        case 1: // end of the bitmap, before its last pixel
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

} // namespace tintscribe::picture_files
