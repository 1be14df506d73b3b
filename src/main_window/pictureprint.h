// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"

#include <QRect>
#include <QSize>
#include <QString>

class QImage;
class QPrinter;

// Printing the preview's picture so that it reads back: crisp (no smoothing), each pixel a square
// of whole printer dots, so every block covers whole dots too, and centred on the page.
namespace PicturePrint {

// Where the picture goes, in device dots of the paper (its top left corner at 0, 0).
struct Layout {
    int dotsPerPixel = 0; // 0: the picture does not fit the page even at one dot a pixel
    QRect target;

    bool operator==(const Layout&) const = default;
};

// A picture of `picture` pixels on a page whose printable area is `printable` (dots of the
// paper) at `dotsPerInch`: each pixel as many whole dots as show it about as large as a
// 96-dpi screen does (one at least), fewer where the printable area is too small; centred in
// that area, its corner on a whole pixel's dots from the paper's corner, so that a rendering
// of the page at dotsPerInch / dotsPerPixel has the picture's pixels exactly.
Layout LayOut(QSize picture, const QRect& printable, int dotsPerInch);

// Prints `picture` on `printer` as LayOut places it, one page; for a PDF its pixels kept exact.
// Error::None when printed, otherwise why not and the detail.
tintscribe::Error Print(QPrinter& printer, const QImage& picture, QString* detail);

} // namespace PicturePrint
