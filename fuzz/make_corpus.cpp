// SPDX-License-Identifier: MIT
// Writes the seed corpus for fuzz_decode: the odd-but-readable and the broken picture files of
// the tests, plus block pictures of a few sizes and settings as the programs save them.
//   make_corpus DIRECTORY

#include "fixtures/picture_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool Write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_corpus: %s cannot be written\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIRECTORY\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_corpus: %s cannot be made\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // The fuzzer reads no more than the first 8 KiB of an input: the fixtures of text chunk
    // bombs (megabytes each) stay out, and small ones of the same kind come in below.
    constexpr qsizetype kLargest = 64 << 10;
    for (const QString& name : PictureFiles::ReadableNames()) {
        const QByteArray bytes = PictureFiles::Readable(name);
        if (bytes.size() <= kLargest)
            ok = Write(dir, name, bytes) && ok;
    }
    for (const QString& name : PictureFiles::BrokenNames()) {
        const QByteArray bytes = PictureFiles::Broken(name);
        // libFuzzer tries the empty input itself.
        if (!bytes.isEmpty() && bytes.size() <= kLargest)
            ok = Write(dir, name, bytes) && ok;
    }
    // Chunks beside the pixels that inflate a thousandfold: text, international text and a
    // colour profile, each a few hundred bytes.
    const QByteArray inflating = qCompress(QByteArray(1 << 20, 'a'), 9).mid(4);
    const QByteArray chunks = PictureFiles::PngChunk("zTXt", "Comment\0\0" + inflating)
        + PictureFiles::PngChunk("iTXt", QByteArray("Comment\0\1\0\0\0", 12) + inflating)
        + PictureFiles::PngChunk("iCCP", "Profile\0\0" + inflating);
    ok = Write(dir, QStringLiteral("png_inflating_chunks.png"),
             PictureFiles::WithChunks(
                 PictureFiles::Readable(QStringLiteral("png_8bit.png")), chunks))
        && ok;
    struct Block {
        const char* name;
        QByteArray text;
        int resolution;
        int offset;
    };
    const Block blocks[] = {
        { "one_byte_r1.bmp", "x", 1, 0 },
        { "three_bytes_marker_in_fill.bmp", "abc", 1, 0 },
        { "nine_bytes_fill_the_grid.png", "123456789", 2, 7 },
        { "saturated_header_r43.png", "big blocks", 43, 1 },
        { "offset_254.bmp", "\x01\x02\xfe\x80 wrap", 1, 254 },
        { "longer_r2.png", QByteArray(300, 'q'), 2, 9 },
    };
    for (const Block& block : blocks) {
        const QImage picture
            = PictureFiles::BlockPicture(block.text, block.resolution, block.offset);
        const QString name = QString::fromLatin1(block.name);
        ok = Write(dir, name,
                 name.endsWith(QLatin1String(".png")) ? PictureFiles::Png(picture)
                                                     : PictureFiles::Bitmap(picture))
            && ok;
    }
    return ok ? 0 : 1;
}
