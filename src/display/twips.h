// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Windows and controls are laid out in twips (1/1440 inch) converted with the screen's own
// twips per pixel, 1440 / logical dots per inch.
namespace Twips {

double PerPixelX(const QWidget* widget = nullptr);
double PerPixelY(const QWidget* widget = nullptr);

int ToPixelsX(double twips, const QWidget* widget = nullptr);
int ToPixelsY(double twips, const QWidget* widget = nullptr);
QSize ToPixels(double width, double height, const QWidget* widget = nullptr);
QPoint ToPixels(QPointF twips, const QWidget* widget = nullptr);
double FromPixelsX(double pixels, const QWidget* widget = nullptr);
double FromPixelsY(double pixels, const QWidget* widget = nullptr);

} // namespace Twips
