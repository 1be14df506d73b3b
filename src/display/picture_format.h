// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <functional>

class QImage;
class QIODevice;
class QString;

// How every picture the program writes is encoded: Save!, the preview's copy and drag, and
// tintscribe-cli's pictures.

// How our PNG pictures are compressed, chosen from bench/png_levels.cpp's figures (an English
// text and random bytes, 1 MB and 30 MB at resolution 1). PNG is written through libspng
// directly, not through QImageWriter, whose libpng tries every row filter on every row. A block
// picture's rows are a text's bytes, not a photograph: every row filter turns them into noise
// (an English text's picture at 0.85 to 0.88 of the bitmap's size at any level), while unfiltered
// rows at zlib level 1 come to 0.39 of it, in about five times the bitmap's time, and a bigger
// block's repeated pixels and rows are long matches. Run-length or Huffman-only coding is faster
// on random bytes (which nothing compresses) but leaves an English text at 0.58 and finds none of
// a bigger block's repeats, which lie three bytes and a row apart.
struct PngSettings {
    int zlibLevel = 1;
    // libspng's SPNG_FILTER_CHOICE_* bits: the row filters the writer may choose among
    // (SPNG_FILTER_CHOICE_NONE = 8: none, every row as it is).
    int filterChoice = 8;
    int zlibStrategy = 0; // Z_DEFAULT_STRATEGY
};
inline constexpr PngSettings kPngSettings {};

// "png" for a path named .png (in any case), otherwise "bmp": the name decides the format.
QByteArray PictureFormatForPath(const QString& path);

// Writes `image` to `device` as a picture file of `format` ("png", or "bmp": a 24-bit Windows
// bitmap, through Qt's BMP writer). Every picture the program writes goes through here, so the
// window, the tool and the clipboard give the same bytes for the same picture: 8-bit RGB with the
// image's density (pHYs) for PNG. On failure `error` (when given) says why.
bool WritePicture(QIODevice& device, const QImage& image, const QByteArray& format,
    QString* error = nullptr, PngSettings png = kPngSettings);

namespace tintscribe::picture_files {
class ByteSource;
struct PngLayout;
}

// Reads the pixels of the PNG in `file` through libspng, given only the chunks that the checks
// found it needs (`layout`), into an RGB32 image that `allocate` makes for the width and height the
// header gives (any alpha is dropped, as the canvas drops it). libspng's own limits are set as well
// before it allocates. A palette shorter than the colours the pixels use is damaged, never read as
// black. On failure `error` (when given) says why.
bool ReadPng(tintscribe::picture_files::ByteSource& file,
    const tintscribe::picture_files::PngLayout& layout,
    const std::function<QImage(int, int)>& allocate, QImage* image, QString* error = nullptr);
