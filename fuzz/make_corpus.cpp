// SPDX-License-Identifier: MIT
// Writes the seed corpus for fuzz_decode: the odd-but-readable and the broken picture files of
// the tests, plus block pictures of a few sizes and settings as the programs save them.
//   make_corpus DIRECTORY

#include "picture_files.h"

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
    for (const QString& name : PictureFiles::ReadableNames())
        ok = Write(dir, name, PictureFiles::Readable(name)) && ok;
    for (const QString& name : PictureFiles::BrokenNames()) {
        if (name != QLatin1String("zero_bytes.bmp")) // libFuzzer tries the empty input itself
            ok = Write(dir, name, PictureFiles::Broken(name)) && ok;
    }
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
