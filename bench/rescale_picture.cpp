// SPDX-License-Identifier: MIT
// Writes a picture rescaled by a factor, as an image viewer or editor would: nearest neighbour
// (Qt's fast transformation) or smoothed. For the benchmarks of altered pictures.
//
//   rescale_picture IN OUT FACTOR [smooth]

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: rescale_picture IN OUT FACTOR [smooth]\n");
        return 2;
    }
    const QImage in(QString::fromLocal8Bit(argv[1]));
    const double factor = std::atof(argv[3]);
    if (in.isNull() || factor <= 0) {
        std::fprintf(stderr, "rescale_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    const int side = qRound(in.width() * factor);
    const Qt::TransformationMode mode
        = argc > 4 ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QImage out
        = in.scaled(side, side, Qt::IgnoreAspectRatio, mode).convertToFormat(QImage::Format_RGB32);
    if (!out.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "rescale_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
