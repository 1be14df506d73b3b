#include "canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

using tintscribe::Error;
using tintscribe::kMaxPictureSide;
using tintscribe::kTwipsPerPixel;

namespace {

Error Fail(QString* detail, Error error, const QString& words = {})
{
    if (detail)
        *detail = words;
    return error;
}

// Little-endian fields of a bitmap's headers; 0 past the bytes at hand.
std::uint32_t Field(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        if (at + i >= bytes.size())
            return 0;
        value = value << 8 | static_cast<uchar>(bytes.at(at + i));
    }
    return value;
}

std::uint32_t Field32(const QByteArray& bytes, qsizetype at) { return Field(bytes, at, 4); }

std::uint16_t Field16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint16_t>(Field(bytes, at, 2));
}

// Qt's bitmap reader stops without an error where the file ends and leaves the rows it did not
// reach as they were, so a bitmap cut in its pixels would load as garbage. Before reading, the
// file's length is held against what its headers declare: the file header, the information
// header, the palette, and for uncompressed pixels every row (run-length pixels: the size the
// header gives them). This reads no pixels; the reader still decodes the file.
constexpr int kBitmapHeaders = 14 + 40;

// `head`: the file's first kBitmapHeaders bytes (fewer when it is shorter).
Error CheckBitmapLength(const QByteArray& head, qint64 length, QString* detail)
{
    constexpr int kFileHeader = 14;
    auto cut = [&](const QString& where, qint64 needed) {
        *detail = QStringLiteral("it ends %1 (%2 bytes of at least %3)")
                      .arg(where)
                      .arg(length)
                      .arg(needed);
        return Error::CutShort;
    };
    if (head.size() < kFileHeader + 4 || !head.startsWith("BM"))
        return cut(QStringLiteral("in its header"), kFileHeader + 4);
    const qint64 infoSize = Field32(head, 10 + 4);
    // The fields below lie in what was peeked: at most kBitmapHeaders bytes, all the file has.
    const qint64 peekable = std::min<qint64>(infoSize, kBitmapHeaders - kFileHeader);
    if (infoSize < 12 || length < kFileHeader + infoSize || head.size() < kFileHeader + peekable)
        return cut(QStringLiteral("in its header"), kFileHeader + std::max<qint64>(infoSize, 12));

    qint64 width = 0, height = 0, bits = 0, compression = 0, imageBytes = 0, colours = 0;
    qint64 entryBytes = 4;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        width = static_cast<std::int32_t>(Field32(head, 18));
        height = std::abs(static_cast<qint64>(static_cast<std::int32_t>(Field32(head, 22))));
        bits = Field16(head, 28);
        compression = Field32(head, 30);
        imageBytes = Field32(head, 34);
        colours = Field32(head, 46);
    } else {
        // The reader takes any other header as the old one: 16-bit sizes, no compression (and
        // 3-byte palette entries when it is the old one indeed).
        width = static_cast<std::int16_t>(Field16(head, 18));
        height = std::abs(static_cast<std::int16_t>(Field16(head, 20)));
        bits = Field16(head, 24);
        if (infoSize == 12)
            entryBytes = 3;
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        *detail = QStringLiteral("%1 x %2 pixels").arg(width).arg(height);
        return Error::PictureTooLarge;
    }
    if (bits <= 8)
        colours = colours != 0 ? colours : qint64 { 1 } << bits;
    else
        colours = 0;
    // The reader reads the palette after the information header (after its first 40 bytes for
    // v4 and v5), and the pixels from the declared offset when that lies further on.
    const qint64 paletteEnd
        = kFileHeader + (infoSize >= 108 ? 40 : infoSize) + colours * entryBytes;
    if (length < paletteEnd)
        return cut(QStringLiteral("in its palette"), paletteEnd);
    const qint64 pixelsAt = std::max<qint64>(Field32(head, 10), paletteEnd);

    constexpr qint64 kRunLength8 = 1, kRunLength4 = 2;
    qint64 pixelBytes = 0;
    if (compression == kRunLength8 || compression == kRunLength4)
        pixelBytes = imageBytes;
    else if (width > 0 && bits > 0)
        pixelBytes = (width * bits + 31) / 32 * 4 * height;
    if (length < pixelsAt + pixelBytes)
        return cut(QStringLiteral("in its pixels"), pixelsAt + pixelBytes);
    return Error::None;
}

// floor(twip / 12) for negative twips too.
std::int64_t ToPixel(std::int64_t twips)
{
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

// Every picture we can write must load again: the largest is 16384 x 16384 pixels, which a
// 16-bit PNG reads as 2 GiB.
void RaiseAllocationLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(2048 + 64);
        return true;
    }();
    (void)raised;
}

// An uninitialised RGB32 image. A large one gets memory the system may back with huge pages:
// tens of megabytes in 4 KiB pages cost thousands of page faults, which on some virtual
// machines take longer than everything else an encoding or decoding does.
QImage NewImage(int width, int height)
{
#ifdef Q_OS_LINUX
    constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
    const auto bytesPerLine = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(std::max(height, 0));
    if (width > 0 && bytes >= 4 * kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
            madvise(memory, rounded, MADV_HUGEPAGE);
            return QImage(static_cast<uchar*>(memory), width, height,
                static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32,
                [](void* data) { std::free(data); }, memory);
        }
    }
#endif
    return QImage(width, height, QImage::Format_RGB32);
}

// Otherwise an image states the screen's resolution, or a default where there is none.
void StampResolution(QImage& image)
{
    image.setDotsPerMeterX(kPixelsPerMetre);
    image.setDotsPerMeterY(kPixelsPerMetre);
}

} // namespace

Canvas::Canvas(QObject* parent)
    : QObject(parent)
    , mImage(1, 1, QImage::Format_RGB32)
{
    mImage.fill(Qt::white);
    StampResolution(mImage);
}

void Canvas::Clear()
{
    mImage.fill(Qt::white);
    emit Changed();
}

void Canvas::SetNoPicture() { Clear(); }

Error Canvas::SetPictureFromFile(const QString& path, QString* detail)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Fail(detail, Error::CannotRead, QStringLiteral("no such file"));
    if (info.isDir())
        return Fail(detail, Error::CannotRead, QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(detail, Error::CannotRead, file.errorString());
    return SetPictureFromDevice(file, detail);
}

Error Canvas::SetPictureFromData(const QByteArray& bytes, QString* detail)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return SetPictureFromDevice(buffer, detail);
}

Error Canvas::SetPictureFromDevice(QIODevice& device, QString* detail)
{
    RaiseAllocationLimit();
    const QByteArray head = device.peek(kBitmapHeaders);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        if (device.size() == 0)
            return Fail(detail, Error::NotAPicture, QStringLiteral("the file is empty"));
        return Fail(detail, Error::NotAPicture, reader.errorString());
    }
    if (format == "jpeg" || format == "jpg")
        return Fail(detail, Error::LossyPicture);
    if (format == "bmp") {
        QString cut;
        if (const Error error = CheckBitmapLength(head, device.size(), &cut); error != Error::None)
            return Fail(detail, error, cut);
    }
    // The size limit holds before any pixel is allocated: a reader that cannot tell the size
    // first (MNG's) makes a picture of whatever size a few hundred bytes declare.
    QSize size = reader.size();
    if (format == "bmp")
        size.setHeight(std::abs(size.height())); // top-down rows: a negative height
    if (!size.isValid())
        return Fail(detail, Error::NotAPicture,
            QStringLiteral("its size cannot be read before its pixels"));
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return Fail(detail, Error::PictureTooLarge,
            QStringLiteral("%1 x %2 pixels").arg(size.width()).arg(size.height()));

    // Read straight into the image we keep, where the reader allows it. Any other image is
    // cleared first: a reader may leave pixels it does not write (a run-length bitmap's skipped
    // runs) as the allocator gave them.
    QImage image;
    if (size.width() > 0 && size.height() > 0) {
        const QImage::Format imageFormat = reader.imageFormat();
        if (imageFormat == QImage::Format_RGB32) {
            image = NewImage(size.width(), size.height());
        } else if (imageFormat != QImage::Format_Invalid) {
            image = QImage(size, imageFormat);
            image.fill(0);
        }
    }
    if (!reader.read(&image) || image.isNull())
        return Fail(detail, Error::NotAPicture, reader.errorString());
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return Fail(detail, Error::PictureTooLarge,
            QStringLiteral("%1 x %2 pixels").arg(image.width()).arg(image.height()));
    SetPicture(image);
    return Fail(detail, Error::None);
}

void Canvas::SetPicture(const QImage& image)
{
    const QSize old = mImage.size();
    // Alpha is dropped, not blended: the colour channels are what the picture carries.
    if (image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32)
        mImage = image.convertToFormat(QImage::Format_ARGB32);
    else
        mImage = image;
    mImage = std::move(mImage).convertToFormat(QImage::Format_RGB32);
    StampResolution(mImage);
    if (mImage.size() != old)
        emit Resized();
    emit Changed();
}

void Canvas::Resize(int widthPixels, int heightPixels)
{
    widthPixels = std::max(widthPixels, 0);
    heightPixels = std::max(heightPixels, 0);
    if (widthPixels == mImage.width() && heightPixels == mImage.height())
        return;
    QImage resized = NewImage(widthPixels, heightPixels);
    resized.fill(Qt::white);
    const int rows = std::min(heightPixels, mImage.height());
    const int bytes = std::min(widthPixels, mImage.width()) * 4;
    for (int y = 0; y < rows; ++y)
        std::copy_n(mImage.constScanLine(y), bytes, resized.scanLine(y));
    StampResolution(resized);
    mImage = std::move(resized);
    emit Resized();
}

void Canvas::SetOuterWidth(std::int64_t twips) { SetOuterSize(twips, OuterHeight()); }

void Canvas::SetOuterHeight(std::int64_t twips) { SetOuterSize(OuterWidth(), twips); }

void Canvas::SetOuterSize(std::int64_t widthTwips, std::int64_t heightTwips)
{
    auto pixels = [](std::int64_t twips) {
        return static_cast<int>(std::clamp<std::int64_t>(ToPixel(twips), 0, kMaxPictureSide));
    };
    Resize(pixels(widthTwips), pixels(heightTwips));
}

std::int64_t Canvas::ScaleWidth() const
{
    return static_cast<std::int64_t>(mImage.width()) * kTwipsPerPixel;
}

std::int64_t Canvas::ScaleHeight() const
{
    return static_cast<std::int64_t>(mImage.height()) * kTwipsPerPixel;
}

std::int32_t Canvas::ReadPoint(std::int64_t x, std::int64_t y) const
{
    const std::int64_t px = ToPixel(x), py = ToPixel(y);
    if (px < 0 || py < 0 || px >= mImage.width() || py >= mImage.height())
        return -1;
    const auto* row = reinterpret_cast<const QRgb*>(mImage.constScanLine(static_cast<int>(py)));
    return FromQRgb(row[px]);
}

void Canvas::DrawLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
    std::int32_t color)
{
    // Bresenham between the two end pixels, both drawn.
    std::int64_t px = ToPixel(x1), py = ToPixel(y1);
    const std::int64_t ex = ToPixel(x2), ey = ToPixel(y2);
    const std::int64_t dx = std::abs(ex - px), dy = -std::abs(ey - py);
    const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
    std::int64_t err = dx + dy;
    const QRgb pixel = ToQRgb(color);
    for (;;) {
        if (px >= 0 && py >= 0 && px < mImage.width() && py < mImage.height())
            reinterpret_cast<QRgb*>(mImage.scanLine(static_cast<int>(py)))[px] = pixel;
        if (px == ex && py == ey)
            break;
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
}

void Canvas::PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color)
{
    if (side <= 0)
        return;
    // The lines x ... x + side - 1, each from y to y + side - 1, cover exactly these pixels.
    const std::int64_t left = std::max<std::int64_t>(ToPixel(x), 0);
    const std::int64_t top = std::max<std::int64_t>(ToPixel(y), 0);
    const std::int64_t right = std::min<std::int64_t>(ToPixel(x + side - 1), mImage.width() - 1);
    const std::int64_t bottom
        = std::min<std::int64_t>(ToPixel(y + side - 1), mImage.height() - 1);
    if (left > right || top > bottom)
        return;
    const QRgb pixel = ToQRgb(color);
    const auto width = static_cast<std::size_t>(right - left + 1);
    for (std::int64_t row = top; row <= bottom; ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(mImage.scanLine(static_cast<int>(row))) + left;
        std::fill_n(line, width, pixel);
    }
}

tintscribe::PixelRows Canvas::PaintablePixels()
{
    if (mImage.isNull() || mImage.format() != QImage::Format_RGB32)
        return {};
    return { reinterpret_cast<std::uint32_t*>(mImage.bits()), mImage.width(), mImage.height(),
        mImage.bytesPerLine() / 4 };
}

tintscribe::ConstPixelRows Canvas::ReadablePixels() const
{
    if (mImage.isNull() || mImage.format() != QImage::Format_RGB32)
        return {};
    return { reinterpret_cast<const std::uint32_t*>(mImage.constBits()), mImage.width(),
        mImage.height(), mImage.bytesPerLine() / 4 };
}

Error Canvas::SaveImage(const QString& path, QString* detail, const char* format) const
{
    QSaveFile file(path);
    auto fail = [&](const QString& words) {
        if (detail)
            *detail = words;
        file.cancelWriting();
        return Error::CannotWrite;
    };
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("it is a folder"));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QImageWriter writer(&file, format);
    if (!writer.write(mImage))
        return fail(writer.errorString());
    // QSaveFile::commit() can miss a write that failed while its buffer was flushed (a full disk,
    // a size limit) and would then put a cut picture in place of the old file.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    if (detail)
        detail->clear();
    return Error::None;
}
