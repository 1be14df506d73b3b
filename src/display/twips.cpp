// SPDX-License-Identifier: MIT
#include "display/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Twips {

namespace {

// A null widget, or one not on a screen, falls back to the primary screen. That can still be null,
// and the callers then assume 96 dpi.
QScreen* ScreenOf(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

double PerPixelX(const QWidget* widget)
{
    const QScreen* screen = ScreenOf(widget);
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // At 96 dpi a pixel is 15 twips, and at 144 dpi it is 10. A zero or negative dpi is treated as
    // 96.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double PerPixelY(const QWidget* widget)
{
    const QScreen* screen = ScreenOf(widget);
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int ToPixelsX(double twips, const QWidget* widget)
{
    // The result is rounded to the nearest pixel: 1000 twips at 15 per pixel is 66.67, which gives
    // 67.
    return static_cast<int>(std::lround(twips / PerPixelX(widget)));
}

int ToPixelsY(double twips, const QWidget* widget)
{
    return static_cast<int>(std::lround(twips / PerPixelY(widget)));
}

QSize ToPixels(double width, double height, const QWidget* widget)
{
    return { ToPixelsX(width, widget), ToPixelsY(height, widget) };
}

QPoint ToPixels(QPointF twips, const QWidget* widget)
{
    return { ToPixelsX(twips.x(), widget), ToPixelsY(twips.y(), widget) };
}

// The reverse conversions return twips unrounded.
double FromPixelsX(double pixels, const QWidget* widget) { return pixels * PerPixelX(widget); }

double FromPixelsY(double pixels, const QWidget* widget) { return pixels * PerPixelY(widget); }

} // namespace Twips
