// SPDX-License-Identifier: MIT
#include "display/picture_file.h"

#include "block_picture/block_picture.h"
#include "files/input_file.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstdlib>

using tintscribe::Error;
using tintscribe::kMaxPictureSide;

namespace PictureFile {

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureBytes = 8;

Error Fail(QString* detail, Error error, const QString& words = {})
{
    if (detail)
        *detail = words;
    return error;
}

// Little-endian fields of a bitmap's headers; 0 past the bytes at hand.
std::uint32_t Field(QByteArrayView bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        if (at + i >= bytes.size())
            return 0;
        value = value << 8 | static_cast<uchar>(bytes.at(at + i));
    }
    return value;
}

std::uint32_t Field32(QByteArrayView bytes, qsizetype at)
{
    return Field(bytes, at, 4);
}

std::uint16_t Field16(QByteArrayView bytes, qsizetype at)
{
    return static_cast<std::uint16_t>(Field(bytes, at, 2));
}

// A PNG's big-endian 32-bit fields.
std::uint32_t Big32(QByteArrayView bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uchar>(bytes.at(at + i));
    return value;
}

QByteArray ReadAt(QIODevice& device, qint64 at, qint64 size)
{
    if (!device.seek(at))
        return {};
    return device.read(size);
}

// ---- Bitmaps ------------------------------------------------------------------------------

constexpr int kFileHeader = 14;
// The file header and the fields of the information header that the checks use.
constexpr int kBitmapHeaders = kFileHeader + 40;
constexpr qint64 kRunLength8 = 1, kRunLength4 = 2;

// What a bitmap's headers declare.
struct BitmapLayout {
    qint64 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // rows, whichever way they run
    qint64 planes = 0;
    qint64 bits = 0;
    qint64 compression = 0;
    qint64 paletteEnd = 0; // where the palette ends
    qint64 pixelsAt = 0; // where the reader takes the pixels from
    qint64 pixelBytes = 0; // declared pixel bytes (a run-length bitmap: what its header says)
    bool RunLength() const { return compression == kRunLength8 || compression == kRunLength4; }
};

QString EndsIn(const QString& where, qint64 length, qint64 needed)
{
    return QStringLiteral("it ends %1 (%2 bytes of at least %3)")
        .arg(where)
        .arg(length)
        .arg(needed);
}

// The headers of a bitmap of `length` bytes (-1: not known yet) that starts with `head`, its first
// kBitmapHeaders bytes (fewer when it is shorter). The fields are read as the reader takes them.
Error ReadBitmapLayout(QByteArrayView head, qint64 length, BitmapLayout& layout, QString* detail)
{
    const qint64 known = length < 0 ? head.size() : length;
    if (head.size() < kFileHeader + 4 || !head.startsWith("BM"))
        return Fail(detail, Error::FileTruncated,
            EndsIn(QStringLiteral("in its header"), known, kFileHeader + 4));
    layout.infoSize = Field32(head, kFileHeader);
    // The fields below lie in what was peeked: at most kBitmapHeaders bytes, all the file has.
    const qint64 peekable = std::min<qint64>(layout.infoSize, kBitmapHeaders - kFileHeader);
    if (layout.infoSize < 12 || (length >= 0 && length < kFileHeader + layout.infoSize)
        || head.size() < kFileHeader + peekable)
        return Fail(detail, Error::FileTruncated,
            EndsIn(QStringLiteral("in its header"), known,
                kFileHeader + std::max<qint64>(layout.infoSize, 12)));

    qint64 imageBytes = 0, colours = 0, entryBytes = 4;
    const qint64 infoSize = layout.infoSize;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        layout.width = static_cast<std::int32_t>(Field32(head, 18));
        layout.height = std::abs(static_cast<qint64>(static_cast<std::int32_t>(Field32(head, 22))));
        layout.planes = Field16(head, 26);
        layout.bits = Field16(head, 28);
        layout.compression = Field32(head, 30);
        imageBytes = Field32(head, 34);
        colours = Field32(head, 46);
    } else {
        // The reader takes any other header as the old one: 16-bit sizes, no compression (and
        // 3-byte palette entries when it is the old one indeed).
        layout.width = static_cast<std::int16_t>(Field16(head, 18));
        layout.height = std::abs(static_cast<std::int16_t>(Field16(head, 20)));
        layout.planes = Field16(head, 22);
        layout.bits = Field16(head, 24);
        if (infoSize == 12)
            entryBytes = 3;
    }
    if (layout.width > kMaxPictureSide || layout.height > kMaxPictureSide)
        return Fail(detail, Error::PictureTooLarge,
            QStringLiteral("%1 x %2 pixels").arg(layout.width).arg(layout.height));
    if (layout.bits <= 8)
        colours = colours != 0 ? colours : qint64 { 1 } << layout.bits;
    else
        colours = 0;
    // The reader reads the palette after the whole information header (after the three channel
    // masks that follow a header too short to hold them), and the pixels from the declared
    // offset when that lies further on.
    constexpr qint64 kBitfields = 3;
    const qint64 masks = layout.compression == kBitfields && infoSize < 108
            && (layout.bits == 16 || layout.bits == 32)
        ? 12
        : 0;
    layout.paletteEnd = kFileHeader + infoSize + masks + colours * entryBytes;
    layout.pixelsAt = std::max<qint64>(Field32(head, 10), layout.paletteEnd);
    if (layout.RunLength())
        layout.pixelBytes = imageBytes;
    else if (layout.width > 0 && layout.bits > 0)
        layout.pixelBytes = (layout.width * layout.bits + 31) / 32 * 4 * layout.height;
    return Error::None;
}

// Qt's bitmap reader stops without an error where the file ends and leaves the rows it did not
// reach as they were, so a bitmap cut in its pixels would load as garbage: its length is held
// against the palette and pixels its headers declare.
Error CheckBitmapLength(const BitmapLayout& layout, qint64 length, QString* detail)
{
    if (length < layout.paletteEnd)
        return Fail(detail, Error::FileTruncated,
            EndsIn(QStringLiteral("in its palette"), length, layout.paletteEnd));
    if (length < layout.pixelsAt + layout.pixelBytes)
        return Fail(detail, Error::FileTruncated,
            EndsIn(QStringLiteral("in its pixels"), length, layout.pixelsAt + layout.pixelBytes));
    return Error::None;
}

// A run-length bitmap's runs must set every pixel: a run that ends the bitmap early, ends a row
// early or jumps ahead leaves pixels that its reader never sets, and a few bytes can so declare a
// picture of any size. The runs are walked (their colours are not looked at) before the picture
// is made; one that overruns its row is refused too, as no writer makes one.
Error CheckRuns(QIODevice& device, const BitmapLayout& layout, QString* detail)
{
    const qint64 width = layout.width;
    const qint64 rows = layout.height;
    if (width <= 0 || rows <= 0)
        return Error::None; // the reader refuses it
    const bool fourBits = layout.compression == kRunLength4;
    if (!device.seek(layout.pixelsAt))
        return Fail(detail, Error::FileTruncated,
            EndsIn(QStringLiteral("in its pixels"), device.size(), layout.pixelsAt));

    QByteArray buffer;
    qsizetype at = 0;
    bool ended = false;
    // The next byte of the runs, or -1 where they end.
    auto next = [&]() -> int {
        if (at == buffer.size()) {
            if (ended)
                return -1;
            buffer = device.read(qint64 { 1 } << 16);
            at = 0;
            if (buffer.isEmpty()) {
                ended = true;
                return -1;
            }
        }
        return static_cast<uchar>(buffer.at(at++));
    };
    auto skip = [&](qint64 count) {
        for (; count > 0; --count) {
            if (next() < 0)
                return false;
        }
        return true;
    };

    qint64 x = 0, y = 0;
    auto complete = [&] { return y >= rows || (y == rows - 1 && x == width); };
    auto unset = [&](const QString& how) {
        return Fail(detail, Error::FileTruncated,
            QStringLiteral("its runs %1 after %2 of its %3 x %4 pixels")
                .arg(how)
                .arg(y * width + x)
                .arg(width)
                .arg(rows));
    };
    auto overrun = [&] {
        return Fail(
            detail, Error::Damaged, QStringLiteral("a run goes past the end of row %1").arg(y));
    };
    // The last row is complete without its end-of-row mark; what follows changes no pixel's being
    // set.
    while (!complete()) {
        const int count = next();
        if (count < 0)
            return unset(QStringLiteral("end"));
        const int code = next();
        if (code < 0)
            return unset(QStringLiteral("end"));
        if (count > 0) { // a run of one colour (or two alternating ones)
            if (x + count > width)
                return overrun();
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of the row
            if (x < width)
                return unset(QStringLiteral("end a row early"));
            x = 0;
            ++y;
            break;
        case 1: // end of the bitmap, before its last pixel
            return unset(QStringLiteral("end the bitmap early"));
        case 2: { // jump ahead
            const int right = next();
            const int down = next();
            if (right < 0 || down < 0)
                return unset(QStringLiteral("end"));
            if (right != 0 || down != 0)
                return unset(QStringLiteral("skip pixels"));
            break;
        }
        default: { // `code` pixels given one by one, padded to a 16-bit boundary
            if (x + code > width)
                return overrun();
            const qint64 bytes = fourBits ? (code + 1) / 2 : code;
            if (!skip(bytes + (bytes & 1)))
                return unset(QStringLiteral("end"));
            x += code;
        }
        }
    }
    return Error::None;
}

// A bitmap's kind: pixels that exist, a bit depth and compression that a reader takes, and 8 bits
// a colour kept. A palette's entries are 8-bit colours; 16-bit pixels keep 5 or 6 bits a colour,
// and 32-bit ones whatever their channel masks say.
Error CheckBitmapKind(QIODevice& device, const BitmapLayout& layout, QString* detail)
{
    constexpr qint64 kJpeg = 4, kPng = 5;
    if (layout.width == 0 || layout.height == 0)
        return Fail(detail, Error::NoPixels,
            QStringLiteral("its header says %1 x %2 pixels").arg(layout.width).arg(layout.height));
    if (layout.width < 0)
        return Fail(detail, Error::Damaged,
            QStringLiteral("its header says a width of %1 pixels").arg(layout.width));
    if (layout.planes != 1)
        return Fail(detail, Error::UnknownKind,
            QStringLiteral("it has %1 colour planes, where bitmaps have 1").arg(layout.planes));
    if (layout.compression == kJpeg)
        return Fail(detail, Error::LossyPicture, QStringLiteral("it is a bitmap that holds a JPEG"));
    if (layout.compression == kPng)
        return Fail(detail, Error::UnknownKind,
            QStringLiteral("it is a bitmap that holds a PNG (compression 5)"));
    const qint64 bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(detail, Error::UnknownKind,
            QStringLiteral("its pixels are %1 bits each, which no bitmap reader takes").arg(bits));
    // The reader takes no alpha channel masks (compression 6) at all.
    const bool known = layout.compression == 0 || (layout.compression == kRunLength8 && bits == 8)
        || (layout.compression == kRunLength4 && bits == 4)
        || (layout.compression == 3 && (bits == 16 || bits == 32));
    if (!known)
        return Fail(detail, Error::UnknownKind,
            QStringLiteral("its compression %1 at %2 bits a pixel is not one a bitmap reader takes")
                .arg(layout.compression)
                .arg(bits));
    if (bits == 16)
        return Fail(detail, Error::FewerBits,
            QStringLiteral("its pixels are 16 bits: 5 or 6 bits a colour"));
    if (bits == 32 && layout.compression != 0) {
        // The red, green and blue masks follow the 40-byte information header, in it or after it.
        const QByteArray masks = ReadAt(device, kBitmapHeaders, 12);
        int kept[3] = {};
        for (int i = 0; i < 3; ++i)
            kept[i] = std::popcount(Field32(masks, 4 * i));
        if (std::min({ kept[0], kept[1], kept[2] }) < 8)
            return Fail(detail, Error::FewerBits,
                QStringLiteral("its channel masks keep %1, %2 and %3 bits")
                    .arg(kept[0])
                    .arg(kept[1])
                    .arg(kept[2]));
    }
    return Error::None;
}

Error CheckBitmap(QIODevice& device, QString* detail)
{
    const QByteArray head = ReadAt(device, 0, kBitmapHeaders);
    BitmapLayout layout;
    if (const Error error = ReadBitmapLayout(head, device.size(), layout, detail);
        error != Error::None)
        return error;
    if (const Error error = CheckBitmapKind(device, layout, detail); error != Error::None)
        return error;
    if (const Error error = CheckBitmapLength(layout, device.size(), detail); error != Error::None)
        return error;
    if (layout.RunLength())
        return CheckRuns(device, layout, detail);
    return Error::None;
}

// ---- PNG ----------------------------------------------------------------------------------

// The most that deflate's longest matches can make of one compressed byte.
constexpr qint64 kMostInflation = 1032;
// No PNG chunk holds more than 2^31 - 1 bytes.
constexpr qint64 kMostChunkBytes = 0x7fffffff;
// The chunks besides the pixels' own (text, colour profiles, anything unknown) are never inflated
// nor given to the reader, but a file or stream may hold no more of them than this.
constexpr qint64 kMostOtherChunkBytes = qint64 { 2 } << 20;
constexpr qint64 kChunkFrame = 12; // length, type and CRC

qint64 BitsPerPixel(int colourType, int depth)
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

// The chunks the reader is given: the critical ones (header, palette, pixels, end, and any other
// a reader must know, so that it refuses the file) and the transparency, which it applies to the
// pixels. Every other chunk is ancillary, and skipped unread.
bool GivenToReader(QByteArrayView type)
{
    return (type.at(0) >= 'A' && type.at(0) <= 'Z') || type == "tRNS";
}

bool IsChunkType(QByteArrayView type)
{
    return std::all_of(type.begin(), type.end(),
        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

Error PngChunkRule::Next(QByteArrayView type, qint64 size, QByteArrayView data, QString* detail)
{
    const QString name = IsChunkType(type) ? QString::fromLatin1(type) : QStringLiteral("?");
    if (!mHeader) {
        if (type != "IHDR" || size != 13 || data.size() < 13)
            return Fail(detail, Error::Damaged,
                QStringLiteral("its first chunk is %1, not a 13-byte IHDR").arg(name));
        mHeader = true;
        mWidth = Big32(data, 0);
        mHeight = Big32(data, 4);
        const int depth = static_cast<uchar>(data.at(8));
        const int colourType = static_cast<uchar>(data.at(9));
        if (mWidth == 0 || mHeight == 0)
            return Fail(detail, Error::NoPixels,
                QStringLiteral("its header says %1 x %2 pixels").arg(mWidth).arg(mHeight));
        if (mWidth > kMaxPictureSide || mHeight > kMaxPictureSide)
            return Fail(detail, Error::PictureTooLarge,
                QStringLiteral("%1 x %2 pixels").arg(mWidth).arg(mHeight));
        if (!IsPngDepth(colourType, depth))
            return Fail(detail, Error::UnknownKind,
                QStringLiteral("no PNG has colour type %1 at %2 bits").arg(colourType).arg(depth));
        if (colourType == 0 && depth < 8)
            return Fail(detail, Error::FewerBits,
                QStringLiteral("its pixels are %1-bit grey").arg(depth));
        mColourType = colourType;
        mBitsPerPixel = PictureFile::BitsPerPixel(colourType, depth);
        return Error::None;
    }
    if (type == "IDAT") {
        // Deflate stores what it cannot compress in blocks of 64 KiB with 5 bytes of framing;
        // interlacing adds a filter byte to each row of its seven passes. Allow for those,
        // generously, and for the chunks' own framing.
        const qint64 rows = mHeight * ((mWidth * mBitsPerPixel + 7) / 8 + 1);
        const qint64 most = rows + rows / 16 + 8 * mHeight + (qint64 { 64 } << 10);
        mPixelChunks += size + kChunkFrame;
        if (mPixelChunks > most)
            return Fail(detail, Error::Damaged,
                QStringLiteral("its compressed pixels go on past %1 bytes, more than %2 x %3 "
                               "pixels can need")
                    .arg(most)
                    .arg(mWidth)
                    .arg(mHeight));
        return Error::None;
    }
    if (type == "IHDR")
        return Fail(detail, Error::Damaged, QStringLiteral("it has a second IHDR chunk"));
    mOtherChunks += size + kChunkFrame;
    if (mOtherChunks > kMostOtherChunkBytes)
        return Fail(detail, Error::Damaged,
            QStringLiteral("its chunks besides the pixels (%1 among them) go on past %2 bytes")
                .arg(name)
                .arg(kMostOtherChunkBytes));
    // The significant bits a writer kept: a picture made of fewer than 8 bits a channel (one of
    // 5 or 6 bits, then widened) can no longer hold the bytes it was made with.
    if (type == "sBIT") {
        const qsizetype channels = mColourType == 0 || mColourType == 4 ? 1 : 3;
        for (qsizetype i = 0; i < channels && i < data.size(); ++i) {
            const int bits = static_cast<uchar>(data.at(i));
            if (bits < 8)
                return Fail(detail, Error::FewerBits,
                    QStringLiteral("its sBIT chunk says %1 significant bits").arg(bits));
        }
    }
    return Error::None;
}

namespace {

// Walks a PNG's chunks (no more than their 8-byte headers, and the few bytes of the header and
// sBIT chunks), holding them to PngChunkRule and noting which the reader is given. The pixel rows
// need at least height x (width x bits per pixel / 8) bytes once inflated; data that cannot
// inflate to that many cannot hold the picture its header declares, and is refused before a pixel
// is made. Pixels of one bit are counted as two: a block picture in two colours has at most 2 x 2
// blocks, far inside this bound, while 10 KB of such a PNG could otherwise declare a picture that
// fills 300 MB.
Error CheckPng(QIODevice& device, Spans* given, QString* detail)
{
    const qint64 length = device.size();
    qint64 at = kSignatureBytes;
    qint64 compressed = 0;
    PngChunkRule rule;
    if (given)
        given->append({ 0, kSignatureBytes });
    while (at + 8 <= length) {
        const QByteArray chunk = ReadAt(device, at, 8);
        if (chunk.size() < 8)
            break;
        const qint64 size = Big32(chunk, 0);
        const QByteArrayView type = QByteArrayView(chunk).sliced(4, 4);
        const qint64 end = at + 8 + size + 4;
        auto cutShort = [&] {
            const QString where = IsChunkType(type)
                ? QStringLiteral("in its %1 chunk").arg(QString::fromLatin1(type))
                : QStringLiteral("in a chunk");
            return Fail(detail, Error::FileTruncated, EndsIn(where, length, end));
        };
        // In the order a stream meets them: a chunk is held to the rule before its data are
        // read, and only the header and sBIT chunks need theirs.
        const bool small = (type == "IHDR" || type == "sBIT") && size <= 13;
        if (size > kMostChunkBytes || (small && end > length))
            return cutShort();
        const QByteArray data = small ? ReadAt(device, at + 8, size) : QByteArray();
        if (const Error error = rule.Next(type, size, data, detail); error != Error::None)
            return error;
        if (end > length)
            return cutShort();
        if (type == "IDAT")
            compressed += size;
        if (given && GivenToReader(type))
            given->append({ at, end - at });
        if (type == "IEND")
            break;
        at = end;
    }
    if (!rule.HasHeader())
        return Fail(detail, Error::FileTruncated, EndsIn(QStringLiteral("in its header"), length, 33));
    const qint64 rowBytes = (rule.Width() * std::max<qint64>(rule.BitsPerPixel(), 2) + 7) / 8;
    if (compressed * kMostInflation < rule.Height() * rowBytes)
        return Fail(detail, Error::FileTruncated,
            QStringLiteral("its %1 bytes of compressed pixels cannot hold %2 x %3 pixels")
                .arg(compressed)
                .arg(rule.Width())
                .arg(rule.Height()));
    return Error::None;
}

} // namespace

Format Sniff(QByteArrayView head)
{
    if (head.isEmpty())
        return Format::Empty;
    if (head.startsWith("BM"))
        return Format::Bmp;
    if (head.startsWith(QByteArrayView(kPngSignature, kSignatureBytes)))
        return Format::Png;
    if (head.startsWith("\xff\xd8\xff"))
        return Format::Jpeg;
    return Format::Other;
}

Error ReadStream(InputFile& input, StreamBytes& bytes, QString* detail)
{
    QString why;
    auto readTo = [&](qint64 size) {
        if (bytes.size() >= size)
            return true;
        switch (input.ReadUpTo(bytes, size - 1, &why)) {
        case InputFile::ReadEnd::Failed:
            break;
        case InputFile::ReadEnd::Abandoned:
            why = QStringLiteral("the reading was abandoned");
            break;
        default:
            return true;
        }
        if (detail)
            *detail = why;
        return false;
    };
    auto tooLarge = [&] {
        return Fail(detail, Error::FileTooLarge,
            QStringLiteral("it goes on past %1 bytes").arg(kMaxStreamBytes));
    };

    if (!readTo(kSignatureBytes))
        return Error::CannotRead;
    switch (Sniff(bytes.View())) {
    case Format::Empty:
    case Format::Jpeg:
    case Format::Other:
        // Refused by the canvas from these bytes alone; nothing more is read.
        return Error::None;
    case Format::Bmp: {
        // The headers whole, as far as the stream has them: what the canvas makes of them is then
        // what it makes of a file that long.
        if (!readTo(kBitmapHeaders))
            return Error::CannotRead;
        const qint64 headers = kFileHeader + qint64 { Field32(bytes.View(), kFileHeader) };
        if (!readTo(std::min(std::max<qint64>(headers, kBitmapHeaders), kMaxStreamBytes + 1)))
            return Error::CannotRead;
        if (bytes.size() > kMaxStreamBytes)
            return tooLarge();
        BitmapLayout layout;
        if (ReadBitmapLayout(bytes.View(), -1, layout, nullptr) != Error::None)
            return Error::None; // the canvas says what is wrong with the headers
        // Run-length pixels run to their end mark; the reader reads on to the end of the file.
        const qint64 end = layout.RunLength()
            ? kMaxStreamBytes + 1
            : std::max(layout.paletteEnd, layout.pixelsAt + layout.pixelBytes);
        if (!readTo(std::min(end, kMaxStreamBytes + 1)))
            return Error::CannotRead;
        return bytes.size() > kMaxStreamBytes ? tooLarge() : Error::None;
    }
    case Format::Png: {
        // Chunk by chunk, each held to the rule before its data are read: a stream of chunks that
        // no picture of its declared size needs is refused as soon as they pass what it could.
        PngChunkRule rule;
        for (qint64 at = kSignatureBytes;;) {
            if (!readTo(at + 8))
                return Error::CannotRead;
            if (bytes.size() < at + 8)
                return Error::None; // cut short: the canvas says so
            const qint64 size = Big32(bytes.View(), at);
            if (size > kMostChunkBytes)
                return Error::None; // the canvas says it is cut short, as for a file
            const qint64 end = at + 8 + size + 4;
            if (end > kMaxStreamBytes)
                return tooLarge();
            const QByteArray type = bytes.View().sliced(at + 4, 4);
            const bool small = (type == "IHDR" || type == "sBIT") && size <= 13;
            if (small && !readTo(end))
                return Error::CannotRead;
            if (small && bytes.size() < end)
                return Error::None;
            const QByteArray data = small ? bytes.View().sliced(at + 8, size) : QByteArray();
            if (const Error error = rule.Next(type, size, data, detail); error != Error::None)
                return error;
            if (!readTo(end))
                return Error::CannotRead;
            if (type == "IEND" || bytes.size() < end)
                return Error::None;
            at = end;
        }
    }
    }
    return Error::None;
}

Error Check(QIODevice& device, Format format, Spans* given, QString* detail)
{
    const qint64 position = device.pos();
    Error error = Error::None;
    if (given)
        given->clear();
    if (format == Format::Bmp) {
        error = CheckBitmap(device, detail);
        if (given)
            given->append({ 0, device.size() });
    } else if (format == Format::Png) {
        error = CheckPng(device, given, detail);
    }
    device.seek(position);
    return error;
}

} // namespace PictureFile

namespace PictureFile {

SpanDevice::SpanDevice(QIODevice& source, Spans spans)
    : mSource(source)
    , mSpans(std::move(spans))
{
    mStarts.reserve(mSpans.size());
    for (const Span& span : mSpans) {
        mStarts.append(mSize);
        mSize += span.size;
    }
}

bool SpanDevice::seek(qint64 position)
{
    if (position < 0 || position > mSize || !QIODevice::seek(position))
        return false;
    mAt = position;
    return true;
}

qint64 SpanDevice::readData(char* data, qint64 maxSize)
{
    // The span that holds the position: the last one that starts at or before it.
    qsizetype index = std::upper_bound(mStarts.cbegin(), mStarts.cend(), mAt) - mStarts.cbegin() - 1;
    qint64 done = 0;
    for (; index >= 0 && index < mSpans.size() && done < maxSize; ++index) {
        const Span& span = mSpans.at(index);
        const qint64 into = mAt - mStarts.at(index);
        const qint64 count = std::min(span.size - into, maxSize - done);
        if (count <= 0)
            continue;
        if (mSource.pos() != span.at + into && !mSource.seek(span.at + into))
            break;
        const qint64 got = mSource.read(data + done, count);
        if (got <= 0)
            break;
        done += got;
        mAt += got;
        if (got < count)
            break;
    }
    return done > 0 || maxSize == 0 ? done : (mAt == mSize ? 0 : -1);
}

qint64 SpanDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace PictureFile
