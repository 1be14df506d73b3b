// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QMimeData>

// A picture on the clipboard or in a drag, offered only in lossless flavours: PNG first, then
// a Windows bitmap. A receiver that took a lossy flavour (JPEG, which Qt's image conversion
// would also offer) would get other colours, and the text in them would be lost. The bytes are
// made when a receiver first asks for them, PNG at the program's own level.
class PictureMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit PictureMimeData(QImage picture);

    const QImage& Picture() const { return mPicture; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray Encoded(const char* format, QByteArray& cache) const;

    QImage mPicture;
    mutable QByteArray mPng;
    mutable QByteArray mBitmap;
};
