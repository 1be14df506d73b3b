// SPDX-License-Identifier: MIT
#include "main_window/pictureprint.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace PicturePrint {

namespace {

// The place of `size` dots centred in [from, from + room), moved back to a multiple of `step`
// (from the paper's edge) but not out of the room.
int Centred(int from, int room, int size, int step)
{
    const int centred = from + (room - size) / 2;
    const int aligned = centred - centred % step;
    return std::max(aligned, from);
}

} // namespace

Layout LayOut(QSize picture, const QRect& printable, int dotsPerInch)
{
    Layout layout;
    if (picture.isEmpty() || printable.isEmpty() || dotsPerInch <= 0)
        return layout;
    const int preferred = std::max(1, dotsPerInch / 96);
    const int fitting = std::min(
        printable.width() / picture.width(), printable.height() / picture.height());
    layout.dotsPerPixel = std::min(preferred, fitting);
    if (layout.dotsPerPixel < 1) {
        layout.dotsPerPixel = 0;
        return layout;
    }
    const QSize size = picture * layout.dotsPerPixel;
    layout.target = QRect(
        QPoint(Centred(printable.left(), printable.width(), size.width(), layout.dotsPerPixel),
            Centred(printable.top(), printable.height(), size.height(), layout.dotsPerPixel)),
        size);
    return layout;
}

tintscribe::Error Print(QPrinter& printer, const QImage& picture, QString* detail)
{
    using tintscribe::Error;
    const int dotsPerInch = printer.resolution();
    // The printable area within the margins, in dots of the paper; then the painter's dots are
    // the paper's, its corner at 0, 0.
    QPageLayout page = printer.pageLayout();
    page.setMode(QPageLayout::StandardMode);
    const QRect printable = page.paintRectPixels(dotsPerInch);
    printer.setFullPage(true);
    const Layout layout = LayOut(picture.size(), printable, dotsPerInch);
    if (layout.dotsPerPixel == 0) {
        if (detail)
            *detail = QStringLiteral(
                "It has %1 x %2 pixels; the page takes %3 x %4 at one printer dot each (%5 dots "
                "per inch).")
                          .arg(picture.width())
                          .arg(picture.height())
                          .arg(printable.width())
                          .arg(printable.height())
                          .arg(dotsPerInch);
        return Error::TooLargeToPrint;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (detail) {
            *detail = printer.outputFileName().isEmpty()
                ? QStringLiteral("The printer \u201c%1\u201d did not start.")
                      .arg(printer.printerName())
                : QStringLiteral("The file \u201c%1\u201d cannot be written.")
                      .arg(printer.outputFileName());
        }
        return Error::CannotPrint;
    }
    // Whole dots a pixel, no blending of neighbours; a PDF keeps the pixels as they are rather
    // than as a JPEG.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(layout.target, picture);
    if (!painter.end()) {
        if (detail)
            *detail = QStringLiteral("The printer stopped before the page was done.");
        return Error::CannotPrint;
    }
    return Error::None;
}

} // namespace PicturePrint
