// SPDX-License-Identifier: MIT
#include "picture_format.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <spng.h>

#include <algorithm>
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
        constexpr std::size_t kFlushAt = std::size_t { 1 } << 18;
        const auto* bytes = static_cast<const char*>(data);
        sink->buffer.insert(sink->buffer.end(), bytes, bytes + length);
        if (sink->buffer.size() >= kFlushAt && !sink->Flush())
            return SPNG_IO_ERROR;
        return 0;
    }
};

QString SpngError(int code)
{
    return QStringLiteral("PNG: %1").arg(QString::fromLatin1(spng_strerror(code)));
}

bool WritePng(QIODevice& device, const QImage& source, QString* error, PngSettings settings)
{
    const QImage image = source.format() == QImage::Format_RGB32
            || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return Failed(error, QStringLiteral("the picture has no pixels"));

    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx)
        return Failed(error, QStringLiteral("out of memory"));
    PngSink sink { device, {}, false };
    sink.buffer.reserve(std::size_t { 1 } << 18);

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
        return Failed(error, why.isEmpty() ? QStringLiteral("the picture could not be written") : why);
    }
    if (code)
        return Failed(error, SpngError(code));
    return true;
}

} // namespace

bool WritePicture(QIODevice& device, const QImage& image, const QByteArray& format,
    QString* error, PngSettings png)
{
    if (format == "png")
        return WritePng(device, image, error, png);
    QImageWriter writer(&device, format);
    if (writer.write(image))
        return true;
    const QString why = device.errorString();
    return Failed(error, why.isEmpty() ? writer.errorString() : why);
}
