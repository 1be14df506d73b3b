// SPDX-License-Identifier: MIT
// libFuzzer target: a picture file's bytes through everything a decoding does before it writes
// text out. The canvas loads them as it loads a file, and again as a stream (a pipe, read as
// standard input or a FIFO is): both must give the same answer. The way to read the picture is
// found (the resolution rule, or a grid found in the picture), then the count and decode passes
// run the straight-through way (tintscribe-cli) and, on pictures of up to a million pixels, the
// block-by-block way through ReadPoint (the window). All must agree with each other and with
// the count the reading found.

#include "block_picture/block_walk.h"
#include "block_picture/picture_reading.h"
#include "display/canvas.h"
#include "files/input_file.h"
#include "fixtures/points_only.h"
#include "picture_files/picture_files.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace tintscribe;

namespace {

// A picture that may be loaded but has more pixels than this takes seconds under the
// sanitizers, as it would for real; a few bytes of run-length bitmap can declare one. Such inputs
// are left out, so that an input slower than a second stays a finding.
constexpr qint64 kMostPixels = qint64 { 1 } << 22;

bool DeclaresHugePicture(const QByteArray& bytes)
{
    namespace files = tintscribe::picture_files;
    // The size as the checks find it: only a file that passes them gets a picture.
    files::MemorySource file({ reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()) });
    files::PictureLayout layout;
    if (!files::Check(file, layout).Ok())
        return false;
    const bool bitmap = layout.kind == files::Kind::Bmp;
    const qint64 width = bitmap ? layout.bitmap.width : layout.png.width;
    const qint64 height = bitmap ? layout.bitmap.height : layout.png.height;
    return width * height > kMostPixels;
}

[[noreturn]] void Disagree(const char* what, long long a, long long b)
{
    std::fprintf(stderr, "fuzz_decode: %s: %lld against %lld\n", what, a, b);
    std::abort();
}

// The bytes loaded as a stream: through a pipe, as tintscribe-cli reads standard input.
Error LoadAsStream(const QByteArray& bytes, Canvas& canvas, QString* detail)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        std::abort();
    // Inputs are at most a few kilobytes: the pipe holds them whole.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    if (write(ends[1], bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size())
        std::abort();
    close(ends[1]);
    InputFile input;
    if (!input.Open(QStringLiteral("/dev/fd/%1").arg(ends[0]), detail))
        std::abort();
    close(ends[0]);
    return canvas.SetPictureFromInput(input, detail);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image format plugins are found through the application, as in the programs.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (DeclaresHugePicture(bytes))
        return 0;
    Canvas canvas;
    QString detail;
    const Error error = canvas.SetPictureFromData(bytes, &detail);
    Canvas streamed;
    QString streamDetail;
    const Error streamError = LoadAsStream(bytes, streamed, &streamDetail);
    if (streamError != error)
        Disagree("error loading as a stream, as a file", static_cast<long long>(streamError),
            static_cast<long long>(error));
    if (streamed.Image() != canvas.Image())
        Disagree("stream's picture, file's picture: width", streamed.Image().width(),
            canvas.Image().width());
    if (error != Error::None)
        return 0;
    const FoundReading found = FindReading(canvas);
    if (found.error != Error::None)
        return 0;
    const PictureReading& reading = found.reading;

    BlockDecoder decoder(canvas, reading);
    const std::int64_t count = decoder.Count();
    if (count != reading.count)
        Disagree("bytes counted, bytes the reading found", count, reading.count);
    if (count == 0)
        return 0;
    decoder.Reserve(count);
    while (decoder.DecodeBlocks(4096)) { }
    const auto decoded = static_cast<std::int64_t>(decoder.Text().size());
    if (decoded != count)
        Disagree("bytes decoded straight through, bytes counted", decoded, count);

    const QImage& image = canvas.Image();
    if (static_cast<std::int64_t>(image.width()) * image.height() > (1 << 20))
        return 0;
    const PointsOnly points(canvas);
    if (const FoundReading pointwise = FindReading(points); pointwise.error != found.error
        || pointwise.reading.count != count || pointwise.reading.byRule != reading.byRule)
        Disagree("bytes found point by point, on the pixels", pointwise.reading.count, count);
    BlockDecoder blockByBlock(points, reading);
    const std::int64_t counted = blockByBlock.Count();
    if (counted != count)
        Disagree("bytes counted point by point, on the pixels", counted, count);
    while (blockByBlock.DecodeBlock()) { }
    if (blockByBlock.Text() != decoder.Text())
        Disagree("bytes decoded block by block, straight through",
            static_cast<long long>(blockByBlock.Text().size()), decoded);
    return 0;
}
