// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Main windows open at once, in one program or in several, stand each a step down and to the
// right of the one before, as desktop programs open theirs, so that no window hides another
// exactly. Each open window holds a number, the first one free from 0, for as long as it lives:
// a name in the system's abstract socket namespace (Linux), which the system gives back when
// the window's program ends, however it ends. Elsewhere every window is number 0.
class WindowCascade {
public:
    // How many places the windows take before they start over from the first.
    static constexpr int kPlaces = 10;

    // Takes the first free number among the names `prefix` + number (the user's own prefix
    // unless a test gives one).
    explicit WindowCascade(const QString& prefix = DefaultPrefix());
    ~WindowCascade();
    WindowCascade(const WindowCascade&) = delete;
    WindowCascade& operator=(const WindowCascade&) = delete;

    int Number() const { return mNumber; }

    static QString DefaultPrefix();

    // Where a window's frame of `frame` opens in `available`: number 0 centred; each next
    // number `step` further down and right, starting over at the centre where the frame would
    // leave the area; on an area too small for the frame, its top left stays inside.
    static QPoint Position(const QRect& available, const QSize& frame, int number, QPoint step);

private:
    int mNumber = 0;
    int mSocket = -1;
};
