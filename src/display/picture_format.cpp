// SPDX-License-Identifier: MIT
#include "display/picture_format.h"

#include "block_picture/block_picture.h"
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

QByteArray PictureFormatForPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
        ? QByteArray("png")
        : QByteArray("bmp");
}

namespace {

bool Failed(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// libspng's output, gathered into large writes: the device may be unbuffered, and the encoder
// hands over a chunk at a time.
struct PngSink {
    QIODevice& device;
    std::vector<char> buffer;
    bool failed = false;

    bool Flush()
    {
        if (!buffer.empty() && !failed) {
            if (device.write(buffer.data(), static_cast<qint64>(buffer.size()))
                != static_cast<qint64>(buffer.size()))
                failed = true;
        }
        buffer.clear();
        return !failed;
    }

    static int Write(spng_ctx*, void* user, void* data, size_t length)
    {
        auto* sink = static_cast<PngSink*>(user);
        // A megabyte: what a gathering device (OutputFile) passes on without copying it.
        constexpr std::size_t kFlushAt = std::size_t { 1 } << 20;
        const auto* bytes = static_cast<const char*>(data);
        sink->buffer.insert(sink->buffer.end(), bytes, bytes + length);
        if (sink->buffer.size() >= kFlushAt && !sink->Flush())
            return SPNG_IO_ERROR;
        return 0;
    }
};

// libspng's input: the stretches of the file it is given, one after the other, read as it asks.
struct PngSource {
    tintscribe::picture_files::ByteSource& file;
    const std::vector<tintscribe::picture_files::Span>& spans;
    std::size_t span = 0;
    std::int64_t into = 0; // bytes of that span already given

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

bool WritePng(QIODevice& device, const QImage& source, QString* error, PngSettings settings)
{
    const QImage image
        = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return Failed(error, QStringLiteral("the picture has no pixels"));

    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(
        spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx)
        return Failed(error, QStringLiteral("out of memory"));
    PngSink sink { device, {}, false };
    sink.buffer.reserve((std::size_t { 1 } << 20) + (std::size_t { 1 } << 16));

    spng_ihdr header {};
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int code = spng_set_png_stream(ctx.get(), &PngSink::Write, &sink);
    if (!code)
        code = spng_set_ihdr(ctx.get(), &header);
    if (!code && image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        spng_phys density {};
        density.ppu_x = static_cast<std::uint32_t>(image.dotsPerMeterX());
        density.ppu_y = static_cast<std::uint32_t>(image.dotsPerMeterY());
        density.unit_specifier = 1; // per metre
        code = spng_set_phys(ctx.get(), &density);
    }
    if (!code)
        code = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, settings.filterChoice);
    if (!code)
        code = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, settings.zlibLevel);
    if (!code)
        code = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, settings.zlibStrategy);
    if (!code)
        code = spng_encode_image(
            ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);

    // Each row of 0xAARRGGBB words becomes red, green, blue bytes.
    const auto width = static_cast<std::size_t>(image.width());
    std::vector<unsigned char> row(width * 3);
    for (int y = 0; !code && y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = row.data();
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            const QRgb pixel = pixels[x];
            out[0] = static_cast<unsigned char>(qRed(pixel));
            out[1] = static_cast<unsigned char>(qGreen(pixel));
            out[2] = static_cast<unsigned char>(qBlue(pixel));
        }
        code = spng_encode_row(ctx.get(), row.data(), row.size());
        if (code == SPNG_EOI && y == image.height() - 1)
            code = 0;
    }
    if (sink.failed || !sink.Flush()) {
        const QString why = device.errorString();
        return Failed(
            error, why.isEmpty() ? QStringLiteral("the picture could not be written") : why);
    }
    if (code)
        return Failed(error, SpngError(code));
    return true;
}

} // namespace

bool WritePicture(QIODevice& device, const QImage& image, const QByteArray& format, QString* error,
    PngSettings png)
{
    if (format == "png")
        return WritePng(device, image, error, png);
    QImageWriter writer(&device, format);
    if (writer.write(image))
        return true;
    const QString why = device.errorString();
    return Failed(error, why.isEmpty() ? writer.errorString() : why);
}

namespace {

// The palette's colours for the indices of a palette PNG decoded as it is stored (rows of packed
// indices of `depth` bits), into the image's RGB32 words; false, with `error` set, where an index
// lies past the palette's end.
bool ApplyPalette(const std::vector<std::uint8_t>& indices, int depth, const spng_plte& palette,
    QImage& image, QString* error)
{
    const int width = image.width();
    const std::size_t rowBytes
        = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
    const unsigned mask = (1u << depth) - 1;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = indices.data() + rowBytes * static_cast<std::size_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(depth);
            const unsigned index = (row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & mask;
            if (index >= palette.n_entries)
                return Failed(error,
                    QStringLiteral("its pixels use colour %1 of a palette of %2")
                        .arg(index)
                        .arg(palette.n_entries));
            const spng_plte_entry& colour = palette.entries[index];
            out[x] = qRgb(colour.red, colour.green, colour.blue);
        }
    }
    return true;
}

} // namespace

bool ReadPng(tintscribe::picture_files::ByteSource& file,
    const tintscribe::picture_files::PngLayout& layout,
    const std::function<QImage(int, int)>& allocate, QImage* image, QString* error)
{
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
    int code = spng_set_png_stream(ctx.get(), &PngSource::Read, &source);
    if (!code)
        code = spng_set_image_limits(ctx.get(), kMostSide, kMostSide);
    if (!code)
        code = spng_set_chunk_limits(ctx.get(), kMostChunkBytes, kMostKeptBytes);
    spng_ihdr header {};
    if (!code)
        code = spng_get_ihdr(ctx.get(), &header);
    // A palette picture is decoded as its indices, each held to the palette's length.
    const bool indexed = header.color_type == SPNG_COLOR_TYPE_INDEXED;
    const int format = indexed ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    std::size_t bytes = 0;
    if (!code)
        code = spng_decoded_image_size(ctx.get(), format, &bytes);
    if (code)
        return Failed(error, SpngError(code));

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    QImage decoded = allocate(width, height);
    if (decoded.isNull() || decoded.format() != QImage::Format_RGB32
        || (!indexed && static_cast<std::size_t>(decoded.sizeInBytes()) != bytes))
        return Failed(error,
            QStringLiteral("there is no memory for its %1 x %2 pixels").arg(width).arg(height));
    if (indexed) {
        std::vector<std::uint8_t> indices(bytes);
        spng_plte palette {};
        code = spng_decode_image(ctx.get(), indices.data(), bytes, format, 0);
        if (!code)
            code = spng_get_plte(ctx.get(), &palette);
        if (code)
            return Failed(error, SpngError(code));
        if (!ApplyPalette(indices, header.bit_depth, palette, decoded, error))
            return false;
        *image = std::move(decoded);
        return true;
    }
    // Decoded as red, green, blue and alpha bytes straight into the image we keep (four bytes a
    // pixel, as RGB32 has), then made RGB32 words in place: no second copy of the pixels.
    code = spng_decode_image(ctx.get(), decoded.bits(), bytes, format, 0);
    if (code)
        return Failed(error, SpngError(code));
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
