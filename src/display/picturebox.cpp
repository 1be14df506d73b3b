// SPDX-License-Identifier: MIT
#include "display/picturebox.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills every exposed area with white before drawing, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A new picture size refits the box, while a change of pixels alone only drops the reduced
    // copy and repaints.
    connect(&mCanvas, &Canvas::Resized, this, &PictureBox::FitCanvas);
    connect(&mCanvas, &Canvas::Changed, this, [this] {
        mReduced = QImage();
        update();
    });
    FitCanvas();
}

QSize PictureBox::ShownSize(QSize picture, QSize largest)
{
    if (picture.isEmpty())
        return picture;
    const bool bounded = !largest.isEmpty();
    // For example, 4000x3000 within 800x600 is reduced to 800x600.
    if (bounded && (picture.width() > largest.width() || picture.height() > largest.height())) {
        // Shown whole: the picture's shape kept, never less than a pixel each way.
        const QSize reduced = picture.scaled(largest, Qt::KeepAspectRatio);
        // This keeps a very thin picture visible when one of its scaled sides would round to zero.
        return reduced.expandedTo(QSize(1, 1));
    }
    const int shortest = std::min(picture.width(), picture.height());
    // The factor is a rounded-up division. A 10x30 picture gets (96 + 9) / 10 = 10, which makes it
    // 100x300. Within 200x250 the loop below lowers the factor to 8, which gives 80x240.
    int factor = std::max(1, (kSmallestShown + shortest - 1) / shortest);
    while (bounded && factor > 1
        && (picture.width() * factor > largest.width()
            || picture.height() * factor > largest.height()))
        --factor;
    return picture * factor;
}

void PictureBox::SetLargestSize(QSize largest)
{
    // An unchanged bound keeps the reduced copy and emits no Resized.
    if (largest == mLargest)
        return;
    mLargest = largest;
    FitCanvas();
}

void PictureBox::FitCanvas()
{
    mReduced = QImage();
    // The fixed size is what makes the box's size always equal the shown size, which paintEvent
    // and ToPicture rely on.
    setFixedSize(ShownSize(mCanvas.Image().size(), mLargest));
    update();
    emit Resized();
}

QPoint PictureBox::ToPicture(QPoint boxPoint) const
{
    const QSize picture = mCanvas.Image().size();
    // Before the box has any size, the point is returned as it is.
    if (width() <= 0 || height() <= 0)
        return boxPoint;
    const auto along = [](int at, int pictureSide, int boxSide) {
        // The product is taken in 64 bits. In a 100-pixel-wide box showing 10 pixels, x = 57 maps
        // to pixel 5. The clamp sends points on or past an edge to the last pixel, and sends every
        // point to 0 for an empty picture.
        const auto pixel = static_cast<int>(std::int64_t { at } * pictureSide / boxSide);
        return std::clamp(pixel, 0, std::max(0, pictureSide - 1));
    };
    return { along(boxPoint.x(), picture.width(), width()),
        along(boxPoint.y(), picture.height(), height()) };
}

void PictureBox::showEvent(QShowEvent* event)
{
    // Painting blocks does not signal a change: the picture is taken afresh when shown.
    mReduced = QImage();
    QWidget::showEvent(event);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    const QImage& picture = mCanvas.Image();
    painter.fillRect(area, Qt::white);
    // At the picture's own size, only the exposed area is copied.
    if (size() == picture.size()) {
        painter.drawImage(area.topLeft(), picture, area);
        return;
    }
    // ShownSize either enlarges both sides by a whole factor or reduces both, so a box at least as
    // wide as the picture means the picture is enlarged.
    if (width() >= picture.width()) {
        // Enlarged by a whole factor: each pixel a crisp square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), picture);
        return;
    }
    // Scaled down smoothly, once, for the screen's own pixels.
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    // The copy is kept until the box size or the ratio changes, or until a change or a show clears
    // it.
    if (mReduced.size() != device) {
        mReduced = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        mReduced.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPoint(0, 0), mReduced);
}
