// SPDX-License-Identifier: MIT
#pragma once

#include "display/canvas.h"

#include <QImage>
#include <QSize>
#include <QWidget>

// A picture box that shows a Canvas whole and always takes the size it shows it at: the picture
// itself, pixel for pixel, where that fits within the largest size it is given; a larger one
// scaled down smoothly to fit; a tiny one enlarged by a whole factor, crisp, until it is at
// least kSmallestShown pixels each way. Only the display is scaled: the canvas keeps the picture.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSmallestShown = 96;

    explicit PictureBox(QWidget* parent = nullptr);

    Canvas& canvas() { return mCanvas; }
    const Canvas& canvas() const { return mCanvas; }

    // The most the box may take; an empty size: no bound.
    void SetLargestSize(QSize largest);
    QSize LargestSize() const { return mLargest; }

    // The size a picture of `picture` pixels is shown at within `largest` (empty: no bound).
    static QSize ShownSize(QSize picture, QSize largest);

    // A point of the box in pixels of the picture.
    QPoint ToPicture(QPoint boxPoint) const;

signals:
    // The box's size changed with its canvas.
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitCanvas();
    Canvas mCanvas;
    QSize mLargest;
    // The picture scaled down for the display, made when first painted after a change.
    QImage mReduced;
};
