// SPDX-License-Identifier: MIT
#include "display/picturemimedata.h"

#include "display/picture_format.h"

#include <QBuffer>

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kBitmap = QStringLiteral("image/bmp");
// Qt's own name for image data: asked for by QMimeData::imageData() in this program.
const QString kQtImage = QStringLiteral("application/x-qt-image");

} // namespace

PictureMimeData::PictureMimeData(QImage picture)
    : mPicture(std::move(picture))
{ }

QStringList PictureMimeData::formats() const
{
    // Image data itself is not listed: the platform would then offer every format Qt can write.
    return QStringList { kPng, kBitmap } + QMimeData::formats();
}

bool PictureMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == kPng || mimeType == kBitmap || QMimeData::hasFormat(mimeType);
}

QVariant PictureMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == kQtImage)
        return mPicture;
    if (mimeType == kPng)
        return Encoded("png", mPng);
    if (mimeType == kBitmap)
        return Encoded("bmp", mBitmap);
    return QMimeData::retrieveData(mimeType, type);
}

QByteArray PictureMimeData::Encoded(const char* format, QByteArray& cache) const
{
    if (cache.isEmpty()) {
        QBuffer buffer(&cache);
        buffer.open(QIODevice::WriteOnly);
        if (!WritePicture(buffer, mPicture, format))
            cache.clear();
    }
    return cache;
}
