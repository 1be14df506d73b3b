// SPDX-License-Identifier: MIT
#include "display/picture_format.h"

#include "block_picture/block_picture.h"
#include "block_picture/block_walk.h"
#include "picture_files/byte_source.h"
#include "picture_files/png.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Any path whose suffix is "png" in any case gives "png", and every other path gives "bmp". For
// example, "a.PNG" gives png, while "a.jpg" or a name with no suffix gives bmp.
QByteArray PictureFormatForPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
        ? QByteArray("png")
        : QByteArray("bmp");
}

namespace {

// Stores the reason only when the caller asked for one, and always returns false, so a caller can
// return its result directly.
bool Failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// libspng's input: the stretches of the file it is given, one after the other, read as it asks.
struct PngSource {
    tintscribe::picture_files::ByteSource& file;
    const std::vector<tintscribe::picture_files::Span>& spans;
    std::size_t span = 0;
    std::int64_t into = 0; // bytes of that span already given

    // Fills exactly `length` bytes by walking the spans in order, carrying `span` and `into`
    // across calls. Exhausted or empty spans are stepped over. Running out of spans is end of
    // file, and an empty read is an I/O error. For example, with spans of 8 and 25 bytes, `into`
    // at 6 and a length of 10, it takes 2 bytes from the first span and 8 from the second.
    static int Read(spng_ctx*, void* user, void* data, size_t length)
    {
        auto* source = static_cast<PngSource*>(user);
        auto* out = static_cast<std::uint8_t*>(data);
        while (length > 0) {
            if (source->span == source->spans.size())
                return SPNG_IO_EOF;
            const tintscribe::picture_files::Span& span = source->spans[source->span];
            if (source->into == span.size) {
                ++source->span;
                source->into = 0;
                continue;
            }
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
                span.size - source->into, static_cast<std::int64_t>(length)));
            const std::span<const std::uint8_t> got
                = source->file.Read(span.at + source->into, want);
            if (got.empty())
                return SPNG_IO_ERROR;
            std::copy(got.begin(), got.end(), out);
            out += got.size();
            length -= got.size();
            source->into += static_cast<std::int64_t>(got.size());
        }
        return 0;
    }
};

QString SpngError(int code)
{
    return QStringLiteral("PNG: %1").arg(QString::fromLatin1(spng_strerror(code)));
}

bool WritePng(QIODevice& device, const QImage& source, QString* error)
{
    // The pixels are handed on as 32-bit words, so only RGB32 and ARGB32 are used as they are; any
    // other format is converted to RGB32 first.
    const QImage image
        = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return Failed(error, QStringLiteral("the picture has no pixels"));
    // The row stride is given in words, which is why the bytes per line are divided by 4.
    const tintscribe::ConstPixelRows pixels { reinterpret_cast<const std::uint32_t*>(
                                                  image.constBits()),
        image.width(), image.height(), image.bytesPerLine() / 4 };
    bool written = true;
    // Negative dots-per-metre values are clamped to 0 before the unsigned cast.
    const bool made = tintscribe::picture_files::WritePng(pixels,
        static_cast<std::uint32_t>(std::max(image.dotsPerMeterX(), 0)),
        static_cast<std::uint32_t>(std::max(image.dotsPerMeterY(), 0)),
        [&device, &written](std::span<const std::uint8_t> bytes) {
            const auto size = static_cast<qint64>(bytes.size());
            written = device.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
            return written;
        });
    if (!written) {
        const QString why = device.errorString();
        return Failed(
            error, why.isEmpty() ? QStringLiteral("the picture could not be written") : why);
    }
    if (!made)
        return Failed(error, QStringLiteral("the picture could not be compressed"));
    return true;
}

} // namespace

bool WritePicture(QIODevice& device, const QImage& image, const QByteArray& format, QString* error)
{
    // PNG goes through this file's own encoder. Any other format name goes to QImageWriter, and
    // the device's error string is preferred over the writer's.
    if (format == "png")
        return WritePng(device, image, error);
    QImageWriter writer(&device, format);
    if (writer.write(image))
        return true;
    const QString why = device.errorString();
    return Failed(error, why.isEmpty() ? writer.errorString() : why);
}

bool ReadPng(tintscribe::picture_files::ByteSource& file,
    const tintscribe::picture_files::PngLayout& layout,
    const std::function<QImage(int, int)>& allocate, QImage* image, QString* error)
{
    // The context is freed with spng_ctx_free on every return path.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx)
        return Failed(error, QStringLiteral("out of memory"));
    PngSource source { file, layout.given };
    // No chunk but the pixels' own larger than 4 MiB (libspng sees only the critical chunks and
    // the transparency: a palette is 768 bytes), nor more than that kept in memory; no side
    // larger than the largest picture.
    constexpr std::uint32_t kMostChunkBytes = std::uint32_t { 4 } << 20;
    constexpr std::uint32_t kMostKeptBytes = kMostChunkBytes;
    constexpr auto kMostSide = static_cast<std::uint32_t>(tintscribe::kMaxPictureSide);
    // Each setup step runs only while every earlier one has returned 0, so the first non-zero code
    // is the one that is reported.
    int code = spng_set_png_stream(ctx.get(), &PngSource::Read, &source);
    if (!code)
        code = spng_set_image_limits(ctx.get(), kMostSide, kMostSide);
    if (!code)
        code = spng_set_chunk_limits(ctx.get(), kMostChunkBytes, kMostKeptBytes);
    spng_ihdr header {};
    if (!code)
        code = spng_get_ihdr(ctx.get(), &header);
    std::size_t bytes = 0;
    // `bytes` is the size of the picture decoded as RGBA8, four bytes a pixel.
    if (!code)
        code = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes);
    if (code)
        return Failed(error, SpngError(code));

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    // The allocator must give an RGB32 image whose size in bytes equals the decoded size exactly,
    // so the rows carry no padding. For example, a 3 x 2 picture needs 24 bytes.
    QImage decoded = allocate(width, height);
    if (decoded.isNull() || decoded.format() != QImage::Format_RGB32
        || static_cast<std::size_t>(decoded.sizeInBytes()) != bytes)
        return Failed(error,
            QStringLiteral("there is no memory for its %1 x %2 pixels").arg(width).arg(height));
    // Decoded as red, green, blue and alpha bytes straight into the image we keep (four bytes a
    // pixel, as RGB32 has), then made RGB32 words in place: no second copy of the pixels.
    code = spng_decode_image(ctx.get(), decoded.bits(), bytes, SPNG_FMT_RGBA8, 0);
    if (code)
        return Failed(error, SpngError(code));
    // Each red, green, blue and alpha byte quad is rewritten as a QRgb word with alpha forced
    // opaque. For example, the bytes 10, 20, 30, 0 become 0xFF0A141E. memcpy stores the word
    // without relying on the pointer's alignment.
    for (int y = 0; y < height; ++y) {
        uchar* pixel = decoded.scanLine(y);
        for (int x = 0; x < width; ++x, pixel += 4) {
            const QRgb word = qRgb(pixel[0], pixel[1], pixel[2]);
            std::memcpy(pixel, &word, sizeof word);
        }
    }
    *image = std::move(decoded);
    return true;
}
