// SPDX-License-Identifier: MIT
#include "picture_format.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
        return Failed(error, why.isEmpty() ? QStringLiteral("the picture could not be written") : why);
    }
    if (code)
        return Failed(error, SpngError(code));
    return true;
}

void PutLittleEndian(unsigned char*& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        *out++ = static_cast<unsigned char>(value & 0xff);
}

// A 24-bit Windows bitmap straight from the image's rows: bottom row first, each pixel blue,
// green, red, each row padded with zeros to a multiple of four bytes. The rows are gathered into
// large writes from one buffer, so no copy of the whole picture is made. Byte for byte the file
// Qt's BMP writer gives for the same image (the files we have always written).
bool WriteBmp(QIODevice& device, const QImage& image, QString* error)
{
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    constexpr std::int64_t kHeaders = 14 + 40;
    const std::int64_t rowBytes = (width * 24 + 31) / 32 * 4;
    const std::int64_t fileBytes = kHeaders + rowBytes * height;
    if (width <= 0 || height <= 0 || fileBytes > std::numeric_limits<std::uint32_t>::max())
        return Failed(error, QStringLiteral("the picture cannot be kept in a bitmap"));
    auto density = [](int dotsPerMetre) {
        return static_cast<std::uint32_t>(dotsPerMetre ? dotsPerMetre : 2834);
    };

    // Bands of at least a megabyte, which a gathering device passes on without copying them.
    constexpr std::int64_t kGather = std::int64_t { 1 } << 20;
    const std::int64_t bandRows = std::min((kGather + rowBytes - 1) / rowBytes, height);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bandRows * rowBytes));

    std::array<unsigned char, kHeaders> header {};
    unsigned char* out = header.data();
    *out++ = 'B';
    *out++ = 'M';
    PutLittleEndian(out, static_cast<std::uint32_t>(fileBytes), 4);
    PutLittleEndian(out, 0, 4); // reserved
    PutLittleEndian(out, kHeaders, 4); // where the pixels begin
    PutLittleEndian(out, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(out, 1, 2); // planes
    PutLittleEndian(out, 24, 2); // bits a pixel
    PutLittleEndian(out, 0, 4); // uncompressed
    PutLittleEndian(out, static_cast<std::uint32_t>(rowBytes * height), 4);
    PutLittleEndian(out, density(image.dotsPerMeterX()), 4);
    PutLittleEndian(out, density(image.dotsPerMeterY()), 4);
    PutLittleEndian(out, 0, 4); // colours used
    PutLittleEndian(out, 0, 4); // colours important
    auto send = [&](const unsigned char* data, std::int64_t bytes) {
        if (device.write(reinterpret_cast<const char*>(data), bytes) == bytes)
            return true;
        const QString why = device.errorString();
        return Failed(error, why.isEmpty() ? QStringLiteral("the picture could not be written") : why);
    };
    if (!send(header.data(), kHeaders))
        return false;

    for (std::int64_t y = height - 1; y >= 0;) {
        const std::int64_t rows = std::min(bandRows, y + 1);
        unsigned char* row = buffer.data();
        for (std::int64_t i = 0; i < rows; ++i, --y, row += rowBytes) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(y)));
            unsigned char* b = row;
            for (std::int64_t x = 0; x < width; ++x, b += 3) {
                const QRgb pixel = pixels[x];
                b[0] = static_cast<unsigned char>(qBlue(pixel));
                b[1] = static_cast<unsigned char>(qGreen(pixel));
                b[2] = static_cast<unsigned char>(qRed(pixel));
            }
            std::fill(b, row + rowBytes, 0);
        }
        if (!send(buffer.data(), rows * rowBytes))
            return false;
    }
    return true;
}

} // namespace

bool WritePicture(QIODevice& device, const QImage& image, const QByteArray& format,
    QString* error, PngSettings png)
{
    if (format == "png")
        return WritePng(device, image, error, png);
    if (format == "bmp"
        && (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32))
        return WriteBmp(device, image, error);
    QImageWriter writer(&device, format);
    if (writer.write(image))
        return true;
    const QString why = device.errorString();
    return Failed(error, why.isEmpty() ? writer.errorString() : why);
}
