// SPDX-License-Identifier: MIT
// Sizes and save times of a block picture written as a bitmap and as PNG, for an English text
// and for random bytes, each of 1 MB and 30 MB at resolution 1: PNG through Qt's writer (its
// default), through libspng with zlib level 1 and unfiltered rows (as a reference), and through
// our own writer at every level of the deflate library the build uses (ISA-L's 0 to 3, or zlib's
// 1 to 9). The level the program writes at (PngLevel) is picked from these figures: the smallest
// file within about 2.5 times the bitmap's save time.
//
//   png_levels ENGLISH_TEXT [REPEATS, default 3]
//
// ENGLISH_TEXT is any plain English text; it is repeated or cut to each size. Every write goes
// through a QSaveFile in a temporary folder, as Save! writes; the time is the best of REPEATS.

#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "display/picture_format.h"
#include "picture_files/deflate.h"
#include "picture_files/png.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace tintscribe;

namespace {

std::vector<std::uint8_t> English(const QByteArray& source, std::size_t bytes)
{
    std::vector<std::uint8_t> text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        const std::size_t take = std::min<std::size_t>(bytes - text.size(), source.size());
        text.insert(text.end(), source.begin(), source.begin() + static_cast<qsizetype>(take));
    }
    return text;
}

// Bytes 0 ... 254: a block picture cannot carry 255.
std::vector<std::uint8_t> Random(std::size_t bytes)
{
    std::mt19937 generator(12345);
    std::uniform_int_distribution<int> byte(0, 254);
    std::vector<std::uint8_t> text(bytes);
    for (auto& b : text)
        b = static_cast<std::uint8_t>(byte(generator));
    return text;
}

void Encode(Canvas& canvas, const std::vector<std::uint8_t>& text)
{
    const auto length = static_cast<std::int64_t>(text.size());
    const std::int64_t side = BlockEncoder::PictureSidePixels(length, 1);
    canvas.Clear();
    canvas.SetOuterSize(side * kTwipsPerPixel, side * kTwipsPerPixel);
    BlockEncoder(canvas, text, 1, 0).Run();
}

// Writes a bitmap, as Save! does.
bool WriteBitmap(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && WritePicture(file, image, "bmp") && file.commit();
}

// Writes through Qt's writer, at its default settings.
bool WriteQt(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && QImageWriter(&file, "png").write(image)
        && file.commit();
}

// Writes through libspng: zlib level 1, rows unfiltered.
bool WriteSpng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(
        spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    spng_ihdr header {};
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(image.width()) * 3);
    int code = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (!code)
        code = spng_set_ihdr(ctx.get(), &header);
    if (!code)
        code = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
    if (!code)
        code = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    if (!code)
        code = spng_encode_image(
            ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    for (int y = 0; !code && y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            rgb[3 * x] = static_cast<unsigned char>(qRed(pixels[x]));
            rgb[3 * x + 1] = static_cast<unsigned char>(qGreen(pixels[x]));
            rgb[3 * x + 2] = static_cast<unsigned char>(qBlue(pixels[x]));
        }
        code = spng_encode_row(ctx.get(), rgb.data(), rgb.size());
        if (code == SPNG_EOI && y == image.height() - 1)
            code = 0;
    }
    std::size_t size = 0;
    int error = 0;
    void* png = code ? nullptr : spng_get_png_buffer(ctx.get(), &size, &error);
    const bool written = png
        && file.write(static_cast<const char*>(png), static_cast<qint64>(size))
            == static_cast<qint64>(size);
    std::free(png);
    return written && file.commit();
}

// Writes our PNG at `level`, as Save! does at the program's own.
bool WriteOurs(const QImage& image, const QString& path, int level)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const ConstPixelRows pixels { reinterpret_cast<const std::uint32_t*>(image.constBits()),
        image.width(), image.height(), image.bytesPerLine() / 4 };
    return picture_files::WritePng(
               pixels, 4724, 4724,
               [&file](std::span<const std::uint8_t> bytes) {
                   return file.write(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qint64>(bytes.size()))
                       == static_cast<qint64>(bytes.size());
               },
               level)
        && file.commit();
}

struct Figure {
    double seconds = 0;
    qint64 bytes = 0;
};

template <typename WriteOnce> Figure Measure(const QString& path, int repeats, WriteOnce write)
{
    Figure figure;
    figure.seconds = 1e9;
    for (int i = 0; i < repeats; ++i) {
        QFile::remove(path);
        QElapsedTimer timer;
        timer.start();
        if (!write()) {
            std::fprintf(stderr, "writing %s failed\n", qPrintable(path));
            return {};
        }
        figure.seconds = std::min(figure.seconds, timer.nsecsElapsed() / 1e9);
    }
    figure.bytes = QFile(path).size();
    return figure;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: png_levels ENGLISH_TEXT [REPEATS]\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly) || source.size() == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray english = source.readAll();
    english.replace('\xff', ' ');
    const int repeats = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 3;
    QTemporaryDir dir;

    struct Input {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::size_t mb = 1000 * 1000;
    const Input inputs[] = {
        { "English 1 MB", English(english, 1 * mb) },
        { "random 1 MB", Random(1 * mb) },
        { "English 30 MB", English(english, 30 * mb) },
        { "random 30 MB", Random(30 * mb) },
    };

    const std::vector<int> levels = picture_files::kFastDeflate
        ? std::vector<int> { 0, 1, 2, 3 }
        : std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::printf("%-14s %-16s %12s %9s %10s %9s\n", "text", "format", "bytes", "seconds", "x bitmap",
        "x size");
    for (const Input& input : inputs) {
        Canvas canvas;
        Encode(canvas, input.bytes);
        const QImage& image = canvas.Image();
        const QString path = dir.filePath(QStringLiteral("picture"));
        const Figure bitmap = Measure(path, repeats, [&] { return WriteBitmap(image, path); });
        auto row = [&](const char* format, const Figure& f) {
            std::printf("%-14s %-16s %12lld %9.3f %10.2f %9.3f\n", input.name, format,
                static_cast<long long>(f.bytes), f.seconds, f.seconds / bitmap.seconds,
                static_cast<double>(f.bytes) / static_cast<double>(bitmap.bytes));
        };
        row("bmp", bitmap);
        row("png Qt", Measure(path, repeats, [&] { return WriteQt(image, path); }));
        row("spng none 1", Measure(path, repeats, [&] { return WriteSpng(image, path); }));
        for (const int level : levels) {
            const QByteArray name
                = QByteArray(picture_files::kFastDeflate ? "ours isa-l " : "ours zlib ")
                + QByteArray::number(level);
            row(name.constData(),
                Measure(path, repeats, [&] { return WriteOurs(image, path, level); }));
        }
        // What Save! writes: the settings the program uses.
        row("Save! png", Measure(path, repeats, [&] {
            return canvas.SaveImage(path, nullptr, "png") == Error::None;
        }));
        std::fflush(stdout);
    }
    std::printf("the program's PNG: %s level %d\n", picture_files::kFastDeflate ? "ISA-L" : "zlib",
        picture_files::PngLevel());
    return 0;
}
