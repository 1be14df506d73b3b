// SPDX-License-Identifier: MIT
#include "display/canvas.h"

#include "display/picture_format.h"
#include "display/picture_sources.h"
#include "files/hugepages.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "picture_files/picture_files.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using tintscribe::Error;
using tintscribe::kMaxPictureSide;
using tintscribe::kTwipsPerPixel;

namespace {

// Writes words into detail when the caller asked for one, and hands back error. Success paths call
// it with Error::None and no words, so a caller's detail is left empty rather than holding an
// older reason.
Error Fail(QString* detail, Error error, const QString& words = {})
{
    if (detail)
        *detail = words;
    return error;
}

// floor(twip / 12) for negative twips too.
std::int64_t ToPixel(std::int64_t twips)
{
    // Rounds towards minus infinity so that pixel edges stay evenly spaced across zero. With 12
    // twips per pixel: 25 gives 2, -1 gives -((1 + 11) / 12) = -1, -12 gives -1, and -13 gives -2.
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

// An uninitialised image. A large one gets memory the system may back with huge pages (see
// AdviseHugePages), aligned to them.
QImage NewImage(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
    const auto bits = static_cast<std::size_t>(QImage::toPixelFormat(format).bitsPerPixel());
    // Each row is rounded up to whole 32-bit words. RGB32 at width 1000 gives (32000 + 31) / 32 *
    // 4 = 4000 bytes.
    const auto bytesPerLine = (static_cast<std::size_t>(std::max(width, 0)) * bits + 31) / 32 * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(std::max(height, 0));
    // Only images of at least four huge pages (8 MiB) take this path. A 2000 x 1100 RGB32 image is
    // 8,800,000 bytes, so it qualifies and is rounded up to 5 pages.
    if (width > 0 && bytes >= 4 * kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        // aligned_alloc needs the size to be a multiple of the alignment, which is why the rounded
        // size is used. If the allocation fails, the ordinary allocation below is used instead.
        if (void* memory = std::aligned_alloc(kHugePage, rounded)) {
            // Only the huge pages the pixels fill: the last, partly used one would take memory
            // the picture never needs (up to 2 MiB), so its pixels get ordinary pages.
            AdviseHugePages(memory, bytes);
            // The image draws on the block without copying it, and the cleanup function frees the
            // block when the last handle to the image goes. The pixels start out uninitialised.
            return QImage(
                static_cast<uchar*>(memory), width, height, static_cast<qsizetype>(bytesPerLine),
                format, [](void* data) { std::free(data); }, memory);
        }
    }
    // This gives a null image when a side is zero or memory runs out; callers check isNull.
    return QImage(width, height, format);
}

// The image in RGB32, converted a band of rows at a time into a new image: alpha is dropped,
// not blended, since the colour channels are what a picture carries.
QImage ToRgb32(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    // The result has to hold every row at once, but each temporary conversion holds at most 64
    // rows.
    QImage converted = NewImage(width, height);
    if (converted.isNull())
        return converted;
    const QList<QRgb> colours = image.colorTable();
    constexpr int kBandRows = 64;
    for (int y = 0; y < height; y += kBandRows) {
        const int rows = std::min(kBandRows, height - y);
        // Each band wraps the source rows in place, with no copy. Indexed formats also need the
        // colour table, since the wrapper does not carry it over.
        QImage band(image.constScanLine(y), width, rows, image.bytesPerLine(), image.format());
        if (!colours.isEmpty())
            band.setColorTable(colours);
        // Alpha formats other than ARGB32, such as premultiplied ones, are first made plain ARGB32
        // so that the RGB32 step drops a straight alpha channel.
        if (band.hasAlphaChannel() && band.format() != QImage::Format_ARGB32)
            band = band.convertToFormat(QImage::Format_ARGB32);
        band = band.convertToFormat(QImage::Format_RGB32);
        // Rows are copied one at a time because the band's bytesPerLine can differ from that of
        // the image being filled.
        for (int row = 0; row < rows; ++row)
            std::copy_n(band.constScanLine(row), static_cast<std::size_t>(width) * 4,
                converted.scanLine(y + row));
    }
    return converted;
}

// Otherwise an image states the screen's resolution, or a default where there is none.
void StampResolution(QImage& image)
{
    image.setDotsPerMeterX(kPixelsPerMetre);
    image.setDotsPerMeterY(kPixelsPerMetre);
}

} // namespace

// Starts as one white pixel rather than a null image, so ReadablePixels and PaintablePixels give
// rows from the first call.
Canvas::Canvas(QObject* parent)
    : QObject(parent)
    , mImage(1, 1, QImage::Format_RGB32)
{
    mImage.fill(Qt::white);
    StampResolution(mImage);
}

// Keeps the size, so only Changed is emitted, never Resized.
void Canvas::Clear()
{
    mImage.fill(Qt::white);
    emit Changed();
}

Error Canvas::SetPictureFromFile(const QString& path, QString* detail, const CancelSignal* cancel)
{
    InputFile input;
    QString why;
    // The open step, which can be cancelled, fails as CannotRead with its reason.
    if (!input.Open(path, &why, cancel))
        return Fail(detail, Error::CannotRead, why);
    return SetPictureFromInput(input, detail);
}

Error Canvas::SetPictureFromInput(InputFile& input, QString* detail)
{
    if (!input.IsStream()) {
        FileSource file(input.File());
        const Error error = SetPictureFromSource(file, nullptr, detail);
        // A read failure outranks the parser's verdict, since a parse error that comes from failed
        // reads would mislead the user.
        if (!file.Failure().isEmpty())
            return Fail(detail, Error::CannotRead, file.Failure());
        return error;
    }
    // A stream is read as far as the picture's own headers say it goes, and no further.
    namespace files = tintscribe::picture_files;
    // The buffer is one byte larger than the limit the source enforces. Read failures are reported
    // first, then running past the limit, then the verdict.
    StreamBytes bytes(files::kMaxStreamBytes + 1);
    StreamSource stream(input, bytes, files::kMaxStreamBytes);
    const Error error = SetPictureFromSource(stream, &input, detail);
    if (!stream.Failure().isEmpty())
        return Fail(detail, Error::CannotRead, stream.Failure());
    if (stream.PastLimit())
        return Fail(detail, Error::FileTooLarge,
            QStringLiteral("it goes on past %1 bytes").arg(files::kMaxStreamBytes));
    return error;
}

Error Canvas::SetPictureFromData(const QByteArray& bytes, QString* detail)
{
    tintscribe::picture_files::MemorySource memory(
        { reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size()) });
    // No stream is passed, so an unknown format never gets a description here.
    return SetPictureFromSource(memory, nullptr, detail);
}

Error Canvas::SetPictureFromSource(
    tintscribe::picture_files::ByteSource& file, const InputFile* stream, QString* detail)
{
    namespace files = tintscribe::picture_files;
    auto fail = [detail](const files::Verdict& verdict) {
        return Fail(detail, verdict.error, QString::fromStdString(verdict.detail));
    };
    files::PictureLayout layout;
    // Check fills layout, which then decides which reader runs.
    if (const files::Verdict verdict = files::Check(file, layout); !verdict.Ok()) {
        // What a stream is, where its first bytes name no format.
        if (verdict.error == Error::NotBmpOrPng && verdict.detail.empty() && stream
            && !stream->Description().isEmpty())
            return Fail(
                detail, verdict.error, QStringLiteral("it is %1").arg(stream->Description()));
        return fail(verdict);
    }

    // Bitmaps and the common PNGs are read straight into the image kept.
    QImage image;
    // Readers call this once they know the size. It gives them the image's own rows (stride in
    // pixels, bytesPerLine / 4), or empty rows when the image could not be made.
    const files::Allocate allocate = [&image](std::int64_t width, std::int64_t height) {
        image = NewImage(static_cast<int>(width), static_cast<int>(height));
        if (image.isNull())
            return tintscribe::PixelRows {};
        return tintscribe::PixelRows { reinterpret_cast<std::uint32_t*>(image.bits()), width,
            height, image.bytesPerLine() / 4 };
    };
    if (layout.kind == files::Kind::Bmp || files::IsFastKind(layout.png)) {
        const files::Verdict verdict = layout.kind == files::Kind::Bmp
            ? files::ReadBitmap(file, layout.bitmap, allocate)
            : files::ReadPng(file, layout.png, allocate);
        if (!verdict.Ok())
            return fail(verdict);
    } else {
        // Every other kind of PNG through libspng, its compressed pixels held to the same rule.
        if (const files::Verdict verdict = files::CheckPixelStream(file, layout.png); !verdict.Ok())
            return fail(verdict);
        QString why;
        if (!ReadPng(
                file, layout.png, [](int width, int height) { return NewImage(width, height); },
                &image, &why))
            return Fail(detail, Error::Damaged, why);
    }
    SetPicture(std::move(image));
    // The image is only taken over after the whole read succeeded, so a failed load leaves the
    // canvas as it was.
    return Fail(detail, Error::None);
}

void Canvas::SetPicture(QImage image)
{
    // The old size is captured first so that Resized is emitted only when the size changes;
    // Changed is emitted every time.
    const QSize old = mImage.size();
    // Taken over, not shared: stamping our resolution on an image that another handle still
    // holds would copy every pixel (a picture stating 96 dpi, for one).
    mImage = image.format() == QImage::Format_RGB32 ? std::move(image) : ToRgb32(image);
    // Drops the parameter's handle on the source pixels. On the converted path this frees the
    // original before the call returns.
    image = QImage();
    StampResolution(mImage);
    if (mImage.size() != old)
        emit Resized();
    emit Changed();
}

QImage Canvas::WhitePicture(int widthPixels, int heightPixels)
{
    // Negative sides count as zero. A zero side gives a null image, and filling or stamping it
    // does nothing.
    QImage image = NewImage(std::max(widthPixels, 0), std::max(heightPixels, 0));
    image.fill(Qt::white);
    StampResolution(image);
    return image;
}

// Keeps the overlapping top-left part and fills the rest white. Going from 100 x 50 to 80 x 60
// copies 50 rows of 320 bytes and leaves 10 white rows. Emits Resized but not Changed, and emits
// nothing at all when the size stays the same.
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

void Canvas::SetOuterWidth(std::int64_t twips)
{
    SetOuterSize(twips, OuterHeight());
}

void Canvas::SetOuterSize(std::int64_t widthTwips, std::int64_t heightTwips)
{
    // Clamps the pixel count into [0, kMaxPictureSide]. With 12 twips per pixel, 25 twips gives 2
    // pixels and -5 twips gives 0.
    auto pixels = [](std::int64_t twips) {
        return static_cast<int>(std::clamp<std::int64_t>(ToPixel(twips), 0, kMaxPictureSide));
    };
    Resize(pixels(widthTwips), pixels(heightTwips));
}

std::int64_t Canvas::ScaleWidth() const
{
    // Reports the pixel count back in twips, so a width set as 25 twips reads back as 24.
    return static_cast<std::int64_t>(mImage.width()) * kTwipsPerPixel;
}

std::int64_t Canvas::ScaleHeight() const
{
    return static_cast<std::int64_t>(mImage.height()) * kTwipsPerPixel;
}

std::int32_t Canvas::ReadPoint(std::int64_t x, std::int64_t y) const
{
    const std::int64_t px = ToPixel(x), py = ToPixel(y);
    // Points off the picture read as -1.
    if (px < 0 || py < 0 || px >= mImage.width() || py >= mImage.height())
        return -1;
    const auto* row = reinterpret_cast<const QRgb*>(mImage.constScanLine(static_cast<int>(py)));
    return FromQRgb(row[px]);
}

void Canvas::DrawLine(
    std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t color)
{
    // Bresenham between the two end pixels, both drawn.
    std::int64_t px = ToPixel(x1), py = ToPixel(y1);
    const std::int64_t ex = ToPixel(x2), ey = ToPixel(y2);
    const std::int64_t dx = std::abs(ex - px), dy = -std::abs(ey - py);
    const int sx = px < ex ? 1 : -1, sy = py < ey ? 1 : -1;
    std::int64_t err = dx + dy;
    const QRgb pixel = ToQRgb(color);
    for (;;) {
        // Off-picture pixels are skipped but the walk goes on, so a line that starts outside still
        // draws its visible part. From (0,0) to (3,1) the loop sets (0,0), (1,0), (2,1) and (3,1).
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
    // With 12 twips per pixel, x = 0 and side = 30 gives columns 0 to ToPixel(29) = 2, so three
    // pixels.
    if (side <= 0)
        return;
    // The lines x ... x + side - 1, each from y to y + side - 1, cover exactly these pixels.
    const std::int64_t left = std::max<std::int64_t>(ToPixel(x), 0);
    const std::int64_t top = std::max<std::int64_t>(ToPixel(y), 0);
    const std::int64_t right = std::min<std::int64_t>(ToPixel(x + side - 1), mImage.width() - 1);
    const std::int64_t bottom = std::min<std::int64_t>(ToPixel(y + side - 1), mImage.height() - 1);
    // A block entirely off the picture leaves these bounds crossed.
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
    // Empty rows tell the caller it cannot paint. bits() also makes the pixels the canvas's own
    // when another handle shares them.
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

Error Canvas::SaveImage(const QString& path, QString* detail, const char* format,
    OutputFile::FifoReader fifoReader) const
{
    OutputFile file(path, fifoReader);
    QString why;
    // Each step is tried in turn and the first one that fails ends the save as CannotWrite with
    // its reason. Commit only runs once the whole picture has been written.
    if (!file.Open(&why))
        return Fail(detail, Error::CannotWrite, why);
    if (!WritePicture(*file.Device(), mImage, format, &why))
        return Fail(detail, Error::CannotWrite, why);
    if (!file.Commit(&why))
        return Fail(detail, Error::CannotWrite, why);
    return Fail(detail, Error::None);
}
