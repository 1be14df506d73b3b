// SPDX-License-Identifier: MIT
#include "picturebox.h"

#include <QPaintEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&mCanvas, &Canvas::Resized, this, &PictureBox::FitCanvas);
    connect(&mCanvas, &Canvas::Changed, this, qOverload<>(&QWidget::update));
    FitCanvas();
}

void PictureBox::FitCanvas()
{
    setFixedSize(mCanvas.Image().size());
    emit Resized();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, Qt::white);
    painter.drawImage(area.topLeft(), mCanvas.Image(), area);
}
