// SPDX-License-Identifier: MIT
// libFuzzer target: our PNG reader held against libspng's, on the kinds ours reads (8 bits a
// channel, RGB or RGBA, not interlaced). Every input that passes the chunk checks is read by both,
// as the canvas reads it: ours inflating and unfiltering in one pass, libspng after the compressed
// pixels are held to their checksum. Where both read it, every pixel is the same; what one
// refuses, the other refuses too.

#include "display/picture_format.h"
#include "picture_files/picture_files.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tintscribe;
namespace files = tintscribe::picture_files;

namespace {

constexpr std::int64_t kMostPixels = std::int64_t { 1 } << 20;

[[noreturn]] void Disagree(const char* what, long long ours, long long libspngs)
{
    std::fprintf(stderr, "fuzz_png: %s: ours %lld, libspng's %lld\n", what, ours, libspngs);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    files::MemorySource file({ data, size });
    files::PictureLayout layout;
    if (!files::Check(file, layout).Ok() || layout.kind != files::Kind::Png
        || !files::IsFastKind(layout.png) || layout.png.width * layout.png.height > kMostPixels)
        return 0;
    std::vector<std::uint32_t> pixels;
    const files::Verdict ours
        = files::ReadPng(file, layout.png, [&pixels](std::int64_t width, std::int64_t height) {
              pixels.assign(static_cast<std::size_t>(width * height), 0);
              return PixelRows { pixels.data(), width, height, width };
          });

    QImage image;
    bool theirs = files::CheckPixelStream(file, layout.png).Ok();
    if (theirs)
        theirs = ReadPng(
            file, layout.png,
            [](int width, int height) { return QImage(width, height, QImage::Format_RGB32); },
            &image);
    if (ours.Ok() != theirs)
        Disagree("read (1) or refused (0)", ours.Ok(), theirs);
    if (!theirs)
        return 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t mine = pixels[static_cast<std::size_t>(y * image.width() + x)];
            if (mine != row[x])
                Disagree("a pixel", mine, row[x]);
        }
    }
    return 0;
}
