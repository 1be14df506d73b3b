// SPDX-License-Identifier: MIT
#include "main_window/windowplacement.h"

#include "display/frmpreview.h"
#include "display/twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>

WindowPlacement::WindowPlacement(QWidget& main, std::function<bool()> idle, TimeSource now)
    : QObject(&main)
    , mMain(main)
    , mIdle(std::move(idle))
    , mNow(std::move(now))
{
    mPlacing = new QTimer(this);
    mPlacing->setInterval(50);
    connect(mPlacing, &QTimer::timeout, this, &WindowPlacement::PlacePreview);
}

QPoint WindowPlacement::PreviewPosition(
    const QRect& available, const QRect& mainFrame, const QSize& previewFrame, int gap)
{
    const int width = previewFrame.width();
    const int height = previewFrame.height();
    // The positions that keep the frame inside (its left or top edge when it is larger).
    const int leftmost = available.left();
    const int rightmost = std::max(leftmost, available.left() + available.width() - width);
    const int topmost = available.top();
    const int bottommost = std::max(topmost, available.top() + available.height() - height);
    const auto inside = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };

    const int top = inside(mainFrame.top(), topmost, bottommost);
    const int right = mainFrame.left() + mainFrame.width() + gap;
    if (right >= leftmost && right <= rightmost && width <= available.width())
        return { right, top };
    const int left = mainFrame.left() - gap - width;
    if (left >= leftmost && left <= rightmost && width <= available.width())
        return { left, top };

    // Inside the area, over as little of the main window as can be: the first of the least.
    const std::array<int, 4> xs { inside(right, leftmost, rightmost), rightmost,
        inside(left, leftmost, rightmost), leftmost };
    const std::array<int, 3> ys { top, topmost, bottommost };
    QPoint best(xs[0], ys[0]);
    qint64 least = -1;
    for (int y : ys) {
        for (int x : xs) {
            const QRect covered = QRect(QPoint(x, y), previewFrame) & mainFrame;
            const qint64 area
                = covered.isEmpty() ? 0 : qint64 { covered.width() } * covered.height();
            if (least < 0 || area < least) {
                least = area;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

QRect WindowPlacement::AvailableArea() const
{
    const QScreen* screen = mMain.screen();
    return screen ? screen->availableGeometry() : QRect();
}

void WindowPlacement::ShowPreviewBeside(frmPreview& preview)
{
    mPreview = &preview;
    mWatchedPreview = &preview;
    // Until the preview is framed, its frame is taken to be as wide as the main window's.
    const QRect main = mMain.frameGeometry();
    const QRect inside = mMain.geometry();
    const QMargins frame(inside.left() - main.left(), inside.top() - main.top(),
        main.right() - inside.right(), main.bottom() - inside.bottom());
    if (const QRect available = AvailableArea(); !available.isEmpty())
        preview.FitWithin(available, frame);
    preview.setAttribute(Qt::WA_ShowWithoutActivating);
    preview.installEventFilter(this);
    mPreviewFreshlyShown = true;
    preview.show();
    // The window manager frames the preview and puts our window back at its own pace; until it
    // has, neither frame is where it ends up. For the next moments the preview is fitted and
    // placed again whenever it is off (unless it is being dragged).
    mPlacePreviewUntil = mNow() + kSettling;
    PlacePreview();
    mPlacing->start();
}

void WindowPlacement::PlacePreview()
{
    if (!Before(mPlacePreviewUntil))
        mPlacing->stop();
    if (!mPreview || !mPreview->isVisible() || mPreview->mDragging)
        return;
    const QRect available = AvailableArea();
    if (available.isEmpty())
        return;
    const QMargins frame = mPreview->FrameMargins();
    if (!frame.isNull())
        mPreview->FitWithin(available, frame);
    const QSize outer = mPreview->size().grownBy(frame);
    const QPoint wanted = PreviewPosition(
        available, mMain.frameGeometry(), outer, Twips::ToPixelsX(100, &mMain));
    if (mPreview->frameGeometry().topLeft() != wanted)
        mPreview->move(wanted);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    // A window manager that gives the focus to every window it maps takes it from the main
    // window, just put in front, as the preview appears: the first time the preview becomes
    // active in those moments without a click, the focus goes back.
    if (event->type() == QEvent::WindowActivate && mPreviewFreshlyShown
        && watched == mWatchedPreview.data()) {
        mPreviewFreshlyShown = false;
        if (Before(mKeepInFrontUntil) && QGuiApplication::mouseButtons() == Qt::NoButton
            && mIdle() && !mMain.isMinimized())
            QTimer::singleShot(0, this, [this] { mMain.activateWindow(); });
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::RunBegun()
{
    mRunStart = mNow();
    mWorking = false;
    mMinimizeAsked = false;
}

void WindowPlacement::RunWorking()
{
    mWorking = true;
    RunPassing();
}

void WindowPlacement::RunPassing()
{
    if (!mWorking || mMinimizeAsked || !mRunStart || Before(*mRunStart + kMinimizeAfter))
        return;
    // Wayland lets a program minimize its window but never bring it back (only the user can):
    // there the window stays as it is while the run works, its caption showing the progress.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // Not under a question the run is asking: it stays in front until answered.
    if (QApplication::activeModalWidget())
        return;
    mMinimizeAsked = true;
    mMain.showMinimized();
}

void WindowPlacement::RunAsked() { mMinimizeAsked = true; }

void WindowPlacement::RunEnded()
{
    mWorking = false;
    mRunStart.reset();
}

void WindowPlacement::ShowInFront()
{
    // A window manager carries out requests at its own pace: the minimize asked during a short
    // run may come after this restore. A minimize reported in the next moments is that one, and
    // is undone.
    mKeepInFrontUntil = mNow() + kSettling;
    BackInFront();
}

void WindowPlacement::BackInFront()
{
    mMain.showNormal();
    mMain.raise();
    mMain.activateWindow();
}

void WindowPlacement::WindowStateChanged()
{
    if (!mMain.isMinimized() || !mIdle() || !Before(mKeepInFrontUntil))
        return;
    QTimer::singleShot(0, this, [this] {
        if (mMain.isMinimized() && mIdle())
            BackInFront();
    });
}
