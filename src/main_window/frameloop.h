// SPDX-License-Identifier: MIT
#pragma once

#include "main_window/frameclock.h"
#include "main_window/runwindow.h"

#include <QString>

// The loop the encoding and decoding runs share: the blocks of a frame go straight through;
// between frames the caption shows the progress (rewritten only when it changes), a stop request
// is answered with the "Confirm Stop" question, and events run.
namespace FrameLoop {

// How the loop ended.
enum class End {
    Done, // no block left
    Stopped, // a stop was confirmed
    Closed, // the window was closed: the run is abandoned
};

// What the caption says between frames, and how far the run is for the stop question ("42%
// done").
struct Progress {
    QString caption;
    QString done;
};

// Runs `step()` (some blocks) while `more()` is true, `progress()` giving what the window shows
// between frames.
template <typename More, typename ProgressOf, typename Step>
End Run(RunWindow& window, FrameClock& frames, More more, ProgressOf progress, Step step)
{
    bool captionShown = false;
    QString shown;
    while (more()) {
        const Progress now = progress();
        if (!captionShown || now.caption != shown) {
            captionShown = true;
            shown = now.caption;
            window.SetCaption(now.caption);
        }
        if (window.StopRequested()) {
            switch (window.ConfirmStop(now.done)) {
            case RunWindow::StopAnswer::Closed:
                return End::Closed;
            case RunWindow::StopAnswer::Stop:
                return End::Stopped;
            case RunWindow::StopAnswer::GoOn:
                break;
            }
        }
        do
            step();
        while (more() && !frames.Due());
        if (!window.PassEvents())
            return End::Closed;
        frames.Restart();
    }
    return End::Done;
}

} // namespace FrameLoop
