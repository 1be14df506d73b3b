// SPDX-License-Identifier: MIT
#pragma once

#include "main_window/frameclock.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWidget;
class frmPreview;

// Where the main window and its preview stand on the screen around a run: the preview beside the
// main window and within the available area of its screen; the main window minimized once a run
// has lasted a moment (its progress then shows in the task bar) and back in front when the run
// ends, whatever the window manager still carries out of what the run asked at its start.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // A run minimizes the window only once it is still going after this long: a shorter one
    // would only make the window flash.
    static constexpr std::chrono::milliseconds kMinimizeAfter { 300 };
    // How long after a run the window manager may still be carrying out what the run asked.
    static constexpr std::chrono::milliseconds kSettling { 2000 };

    // `idle`: true while no run holds the main window and it is not closing; `now`: the time
    // the minimize rule and the settling read.
    WindowPlacement(QWidget& main, std::function<bool()> idle, TimeSource now = SteadyTime());

    void SetTimeSource(TimeSource now) { mNow = std::move(now); }

    // Where the preview's frame goes, all in pixels of the desktop: its top at the main window's
    // and its left `gap` right of the main window's right edge, where it fits within `available`;
    // otherwise its right edge `gap` left of the main window; otherwise wherever inside
    // `available` it covers least of the main window. Its top is moved down or up as far as it
    // must to stay inside.
    static QPoint PreviewPosition(
        const QRect& available, const QRect& mainFrame, const QSize& previewFrame, int gap);

    // The available area of the main window's screen (empty when it has none).
    QRect AvailableArea() const;

    // Shows the preview within the screen, beside the main window, and keeps it placed there
    // while the window manager settles (unless it is being dragged).
    void ShowPreviewBeside(frmPreview& preview);

    // A run has taken the window; it is working (STOP! shown); let events run; it has ended.
    void RunBegun();
    void RunWorking();
    void RunPassing();
    void RunEnded();
    // The run asked whether to stop: the user has the window in front, and it stays there.
    void RunAsked();
    bool MinimizeAsked() const { return mMinimizeAsked; }

    // The main window in its normal state and in front, also when a minimize asked earlier is
    // carried out after this.
    void ShowInFront();
    // The main window's state changed (a minimize reported soon after a run is undone).
    void WindowStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlacePreview();
    void BackInFront();

    QWidget& mMain;
    std::function<bool()> mIdle;
    QPointer<frmPreview> mPreview;
    // The same window as the object its events come from: compared while it is being destroyed
    // too, when it is no frmPreview any more.
    QPointer<QObject> mWatchedPreview;
    using TimePoint = std::chrono::steady_clock::time_point;
    bool Before(TimePoint deadline) const { return mNow() < deadline; }

    TimeSource mNow;
    QTimer* mPlacing = nullptr;
    TimePoint mPlacePreviewUntil;
    TimePoint mKeepInFrontUntil;
    std::optional<TimePoint> mRunStart;
    bool mWorking = false;
    bool mMinimizeAsked = false;
    // The preview has not been active since it was shown.
    bool mPreviewFreshlyShown = false;
};
