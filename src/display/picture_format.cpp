// SPDX-License-Identifier: MIT
#include "picture_format.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QString>

QByteArray PictureFormatForPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0
        ? QByteArray("png")
        : QByteArray("bmp");
}

void PreparePictureWriter(QImageWriter& writer)
{
    if (writer.format() == "png")
        writer.setCompression(PngCompressionSetting(kPngCompressionLevel));
}
