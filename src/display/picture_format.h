// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <functional>

class QImage;
class QIODevice;
class QString;

// How every picture the program writes is encoded: Save!, the preview's copy and drag, and
// tintscribe-cli's pictures.

// "png" for a path named .png (in any case), otherwise "bmp": the name decides the format.
QByteArray PictureFormatForPath(const QString& path);

// Writes `image` to `device` as a picture file of `format` ("png": our PNG writer's, with the
// image's density; or "bmp": a 24-bit Windows bitmap, through Qt's BMP writer). Every picture the
// program writes goes through here, so the window, the tool and the clipboard give the same bytes
// for the same picture. On failure `error` (when given) says why.
bool WritePicture(
    QIODevice& device, const QImage& image, const QByteArray& format, QString* error = nullptr);

namespace tintscribe::picture_files {
class ByteSource;
struct PngLayout;
}

// Reads the pixels of the PNG in `file` through libspng, given only the chunks that the checks
// found it needs (`layout`), into an RGB32 image that `allocate` makes for the width and height the
// header gives (any alpha is dropped, as the canvas drops it). libspng's own limits are set as well
// before it allocates. The compressed pixels are expected to have passed CheckPixelStream (which
// refuses a palette shorter than the colours the pixels use). On failure `error` (when given) says
// why.
bool ReadPng(tintscribe::picture_files::ByteSource& file,
    const tintscribe::picture_files::PngLayout& layout,
    const std::function<QImage(int, int)>& allocate, QImage* image, QString* error = nullptr);
