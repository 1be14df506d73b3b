// SPDX-License-Identifier: MIT
// libFuzzer target: our bitmap reader held against Qt's. Every input that passes the checks is
// read by both: where both read it, every pixel is the same (alpha dropped, as the canvas drops
// it); what one refuses, the other refuses too. Where we mend what Qt's reader gets wrong, the two
// are not compared, and each such case is named below.

#include "picture_files/picture_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tintscribe;
namespace files = tintscribe::picture_files;

namespace {

// Larger pictures take seconds under the sanitizers (a few bytes of run-length bitmap can
// declare one); they are left out, so that an input slower than a second stays a finding.
constexpr std::int64_t kMostPixels = std::int64_t { 1 } << 20;

[[noreturn]] void Disagree(const char* what, long long ours, long long qts)
{
    std::fprintf(stderr, "fuzz_bitmap: %s: ours %lld, Qt's %lld\n", what, ours, qts);
    std::abort();
}

// What Qt's reader gets wrong, and ours reads or refuses for what it is.
bool QtMisreads(const files::BitmapLayout& layout)
{
    // Information headers of 52 and 56 bytes (channel masks inside): Qt takes them for the
    // oldest, 12-byte one.
    if (layout.infoSize == 52 || layout.infoSize == 56)
        return true;
    // Channel masks of more than 8 bits: Qt reads such a channel as 0.
    if (layout.bits == 32 && layout.compression == 3) {
        for (const std::uint32_t mask : layout.masks) {
            if (std::popcount(mask) > 8)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Qt's reader warns of every palette index it cannot set; the fuzzer would spend its time
    // printing them.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    files::MemorySource file({ data, size });
    files::PictureLayout layout;
    if (!files::Check(file, layout).Ok() || layout.kind != files::Kind::Bmp)
        return 0;
    const files::BitmapLayout& bitmap = layout.bitmap;
    if (bitmap.width * bitmap.height > kMostPixels)
        return 0;
    std::vector<std::uint32_t> pixels;
    const files::Verdict ours
        = files::ReadBitmap(file, bitmap, [&pixels](std::int64_t width, std::int64_t height) {
              pixels.assign(static_cast<std::size_t>(width * height), 0);
              return PixelRows { pixels.data(), width, height, width };
          });
    if (QtMisreads(bitmap))
        return 0;

    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage read = reader.read();
    // A palette shorter than the colours the pixels use: Qt reads those pixels as black.
    if (!ours.Ok() && ours.detail.starts_with("its pixels use colour ")) {
        if (read.isNull())
            Disagree("a short palette read", 0, 1);
        return 0;
    }
    if (ours.Ok() == read.isNull())
        Disagree("read (1) or refused (0)", ours.Ok(), !read.isNull());
    if (!ours.Ok())
        return 0;
    if (read.width() != bitmap.width || read.height() != bitmap.height)
        Disagree("width", bitmap.width, read.width());
    const QImage qts = read.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < qts.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(qts.constScanLine(y));
        for (int x = 0; x < qts.width(); ++x) {
            const std::uint32_t mine = pixels[static_cast<std::size_t>(y * bitmap.width + x)];
            if (mine != (row[x] | 0xff000000u))
                Disagree("a pixel", mine, row[x] | 0xff000000u);
        }
    }
    return 0;
}
