// SPDX-License-Identifier: MIT
// Where the time of reading a picture file goes, phase by phase, as tintscribe-cli decode spends
// it: the checks of the file, reading its pixels into the picture's memory, finding how to read
// the picture, decoding the blocks, and writing the text out durably; beside them a durable copy
// of the picture file itself (the floor of cli_bench.sh). Then, for the same pixels, writing our
// PNG. Each figure is the median of REPEATS runs, with the file in the page cache.
//
//   picture_files_bench PICTURE [REPEATS, default 7]

#include "block_picture/block_walk.h"
#include "block_picture/picture_reading.h"
#include "display/canvas.h"
#include "display/picture_sources.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "median_time.h"
#include "picture_files/picture_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace tintscribe;
namespace files = tintscribe::picture_files;

namespace {

// Writes `bytes` durably, as the tool writes its outputs.
bool WriteOut(const QString& path, const char* bytes, qint64 size)
{
    OutputFile file(path);
    QString why;
    return file.Open(&why) && file.Write(bytes, size, &why) && file.Commit(&why);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_files_bench PICTURE [REPEATS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 7;
    QTemporaryDir dir;
    InputFile input;
    QString why;
    if (!input.Open(path, &why) || input.IsStream()) {
        std::fprintf(stderr, "%s cannot be read as a file\n", argv[1]);
        return 1;
    }
    const qint64 fileBytes = input.Size();

    files::PictureLayout layout;
    std::vector<std::uint32_t> pixels;
    const files::Allocate allocate = [&pixels](std::int64_t width, std::int64_t height) {
        pixels.resize(static_cast<std::size_t>(width * height));
        return PixelRows { pixels.data(), width, height, width };
    };
    const double check = MedianMilliseconds(runs, [&] {
        FileSource file(input.File());
        files::Check(file, layout);
    });
    files::Verdict verdict;
    const double read = MedianMilliseconds(runs, [&] {
        FileSource file(input.File());
        verdict = layout.kind == files::Kind::Bmp ? files::ReadBitmap(file, layout.bitmap, allocate)
            : files::IsFastKind(layout.png)       ? files::ReadPng(file, layout.png, allocate)
                                                  : files::Fail(Error::UnknownKind, "not ours");
    });
    if (!verdict.Ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], verdict.detail.c_str());
        return 1;
    }

    Canvas canvas;
    if (canvas.SetPictureFromFile(path, &why) != Error::None) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(why));
        return 1;
    }
    FoundReading found;
    const double find = MedianMilliseconds(runs, [&] { found = FindReading(canvas); });
    if (found.error != Error::None) {
        std::fprintf(stderr, "%s holds no text\n", argv[1]);
        return 1;
    }
    std::string text;
    const double decode = MedianMilliseconds(runs, [&] {
        BlockDecoder decoder(canvas, found.reading);
        decoder.Reserve(found.reading.count);
        while (decoder.DecodeBlocks(std::int64_t { 1 } << 16)) { }
        text = decoder.Text();
    });
    const QString out = dir.filePath(QStringLiteral("text"));
    const double write = MedianMilliseconds(
        runs, [&] { WriteOut(out, text.data(), static_cast<qint64>(text.size())); });
    QFile picture(path);
    picture.open(QIODevice::ReadOnly);
    const QByteArray bytes = picture.readAll();
    const double copy = MedianMilliseconds(runs,
        [&] { WriteOut(dir.filePath(QStringLiteral("copy")), bytes.constData(), bytes.size()); });
    const std::int64_t width = canvas.Image().width(), height = canvas.Image().height();
    std::size_t pngBytes = 0;
    const double png = MedianMilliseconds(runs, [&] {
        pngBytes = 0;
        files::WritePng(
            canvas.ReadablePixels(), 4724, 4724, [&pngBytes](std::span<const std::uint8_t> piece) {
                pngBytes += piece.size();
                return true;
            });
    });

    std::printf("%s: %lld bytes, %lld x %lld pixels, %zu bytes of text; median of %d runs\n",
        argv[1], static_cast<long long>(fileBytes), static_cast<long long>(width),
        static_cast<long long>(height), text.size(), runs);
    auto row = [](const char* what, double ms) { std::printf("%-40s %9.1f ms\n", what, ms); };
    row("checks of the file", check);
    row("its pixels into the picture's memory", read);
    row("finding how to read it", find);
    row("decoding the blocks", decode);
    row("writing the text durably", write);
    row("  sum", check + read + find + decode + write);
    row("a durable copy of the file", copy);
    row("our PNG of the pixels (in memory)", png);
    std::printf("%-40s %9zu bytes\n", "  its size", pngBytes);
    return 0;
}
