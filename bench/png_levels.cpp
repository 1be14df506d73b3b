// SPDX-License-Identifier: MIT
// Sizes and save times of a block picture written as a bitmap and as PNG, for an English text
// and for random bytes, each of 1 MB and 30 MB at resolution 1: PNG through Qt's writer (its
// default, and zlib level 1), and through libspng at every row filter and zlib levels 0 to 9.
// The settings the program uses (kPngSettings) are picked from these figures: a PNG save should
// cost at most about 2.5 times the bitmap's.
//
//   png_levels ENGLISH_TEXT [REPEATS, default 3] [all | none]
//
// ENGLISH_TEXT is any plain English text; it is repeated or cut to each size. "all": every zlib
// level, not only 0, 1, 2, 3, 6 and 9; "none": only unfiltered rows at levels 0 and 1 (and the
// strategies). Every write goes
// through a QSaveFile in a temporary folder, as Save! writes; the time is the best of REPEATS.

#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "display/picture_format.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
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

// Writes through Qt's writer, with the PNG's zlib level given (-1: Qt's default).
bool WriteQt(const QImage& image, const QString& path, const char* format, int level)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (level >= 0)
        writer.setCompression((91 * level + 8) / 9); // Qt's 0 ... 100 for zlib's 0 ... 9
    return writer.write(image) && file.flush() && file.commit();
}

// Writes as Canvas::SaveImage does, with the PNG settings given.
bool WriteOurs(const QImage& image, const QString& path, const char* format, PngSettings png)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return WritePicture(file, image, format, nullptr, png) && file.commit();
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
        std::fprintf(stderr, "usage: png_levels ENGLISH_TEXT [REPEATS] [all | none]\n");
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

    // zlib levels: all of them with REPEATS given as "all", else the ones worth a look.
    // "none": only the rows without a row filter, at zlib levels 0 and 1.
    std::vector<int> levels = { 0, 1, 2, 3, 6, 9 };
    const QByteArray which = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    if (which == "all")
        levels = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const bool noneOnly = which == "none";
    if (noneOnly)
        levels = { 0, 1 };
    std::printf("%-14s %-16s %12s %9s %10s %9s\n", "text", "format", "bytes", "seconds",
        "x bitmap", "x size");
    for (const Input& input : inputs) {
        Canvas canvas;
        Encode(canvas, input.bytes);
        const QImage& image = canvas.Image();
        const QString path = dir.filePath(QStringLiteral("picture"));
        const Figure bitmap
            = Measure(path, repeats, [&] { return WriteOurs(image, path, "bmp", {}); });
        auto row = [&](const char* format, const Figure& f) {
            std::printf("%-14s %-16s %12lld %9.3f %10.2f %9.3f\n", input.name, format,
                static_cast<long long>(f.bytes), f.seconds, f.seconds / bitmap.seconds,
                static_cast<double>(f.bytes) / static_cast<double>(bitmap.bytes));
        };
        row("bmp", bitmap);
        row("png Qt", Measure(path, repeats, [&] { return WriteQt(image, path, "png", -1); }));
        row("png Qt 1", Measure(path, repeats, [&] { return WriteQt(image, path, "png", 1); }));
        const struct {
            const char* name;
            int choice;
        } filters[] = {
            { "none", SPNG_FILTER_CHOICE_NONE },
            { "sub", SPNG_FILTER_CHOICE_SUB },
            { "up", SPNG_FILTER_CHOICE_UP },
            { "avg", SPNG_FILTER_CHOICE_AVG },
            { "paeth", SPNG_FILTER_CHOICE_PAETH },
            { "all", SPNG_FILTER_CHOICE_ALL },
        };
        for (const auto& filter : filters) {
            if (noneOnly && filter.choice != SPNG_FILTER_CHOICE_NONE)
                continue;
            for (int level : levels) {
                const QByteArray name
                    = QByteArray("spng ") + filter.name + " " + QByteArray::number(level);
                row(name.constData(), Measure(path, repeats, [&] {
                    return WriteOurs(image, path, "png", { level, filter.choice, Z_DEFAULT_STRATEGY });
                }));
            }
        }
        // zlib strategies that look for less than every match.
        const struct {
            const char* name;
            int strategy;
        } strategies[] = { { "rle", Z_RLE }, { "huffman", Z_HUFFMAN_ONLY } };
        for (const auto& strategy : strategies) {
            for (int level : { 1, 6 }) {
                const QByteArray name = QByteArray("spng none ") + strategy.name + " "
                    + QByteArray::number(level);
                row(name.constData(), Measure(path, repeats, [&] {
                    return WriteOurs(
                        image, path, "png", { level, SPNG_FILTER_CHOICE_NONE, strategy.strategy });
                }));
            }
        }
        // What Save! writes: the settings the program uses.
        row("Save! png", Measure(path, repeats, [&] {
            return canvas.SaveImage(path, nullptr, "png") == Error::None;
        }));
        std::fflush(stdout);
    }
    std::printf("the program's PNG: zlib level %d, filter choice %d, strategy %d\n",
        kPngSettings.zlibLevel, kPngSettings.filterChoice, kPngSettings.zlibStrategy);
    return 0;
}
