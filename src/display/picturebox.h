// SPDX-License-Identifier: MIT
#pragma once

#include "canvas.h"

#include <QWidget>

// A picture box that shows a Canvas pixel for pixel and always takes its size.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    Canvas& canvas() { return mCanvas; }
    const Canvas& canvas() const { return mCanvas; }

signals:
    // The box's size changed with its canvas.
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitCanvas();
    Canvas mCanvas;
};
