// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QImageWriter;
class QString;

// How every picture the program writes is encoded: Save!, the preview's copy and drag, and
// tintscribe-cli's pictures.

// The zlib level of our PNG pictures: the quickest level that still compresses. No level
// writes a PNG in about twice the bitmap's time: Qt's writer has libpng try every row filter,
// which alone (level 0, stored) costs four to seven times the bitmap. Level 1 writes a 30 MB
// English text's picture at 60% of the bitmap's size in 10 to 15 times its time, about three
// quarters of what Qt's default (level 6) takes for 59%; for random bytes, which no level
// compresses, every level from 1 up takes about the same. bench/png_levels.cpp prints the
// figures for every level.
inline constexpr int kPngCompressionLevel = 1;

// "png" for a path named .png (in any case), otherwise "bmp": the name decides the format.
QByteArray PictureFormatForPath(const QString& path);

// QImageWriter's compression setting for a zlib level: Qt takes 0 ... 100 and writes PNG at zlib
// level setting * 9 / 91, so 1 ... 10 would all mean 0 (stored, not compressed).
constexpr int PngCompressionSetting(int zlibLevel)
{
    return (91 * zlibLevel + 8) / 9;
}
static_assert(PngCompressionSetting(1) * 9 / 91 == 1 && PngCompressionSetting(9) * 9 / 91 == 9);

// Sets a writer up for its format: PNG pictures at kPngCompressionLevel.
void PreparePictureWriter(QImageWriter& writer);
