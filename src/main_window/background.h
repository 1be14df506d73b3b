// SPDX-License-Identifier: MIT
#pragma once

#include "runwindow.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <future>

// Work that takes a run long without a pause (reading a large picture, clearing one) is done on
// a worker thread while the run waits here, letting events run every frame as between blocks.
namespace Background {

// How the wait ended.
enum class End {
    Done, // the work is done
    Stopped, // the work is done, and a stop was confirmed meanwhile
    Closed, // the window was closed: the run is abandoned (the future waits for the work when
            // it is destroyed)
};

// The least a run waits for the work between passes of events, where events run at every
// block (a frame of 0).
inline constexpr std::chrono::milliseconds kShortestWait { 1 };

// Waits for `work` (from std::async; deferred work is not waited for) while events run every
// frame; STOP! and Esc are answered with the "Confirm Stop" question, `done` saying how far the
// run is ("0% done"). The work always runs to its end: a stop confirmed meanwhile is only
// reported.
template <typename T>
End Wait(RunWindow& window, const std::future<T>& work, const QString& done)
{
    const auto frame = std::max<std::chrono::nanoseconds>(window.FramePeriod(), kShortestWait);
    bool stopped = false;
    // Deferred work (too small for a thread of its own) is done by the caller's get().
    while (work.wait_for(frame) == std::future_status::timeout) {
        if (!window.PassEvents())
            return End::Closed;
        if (stopped || !window.StopRequested())
            continue;
        switch (window.ConfirmStop(done)) {
        case RunWindow::StopAnswer::Closed:
            return End::Closed;
        case RunWindow::StopAnswer::Stop:
            stopped = true;
            break;
        case RunWindow::StopAnswer::GoOn:
            break;
        }
    }
    return stopped ? End::Stopped : End::Done;
}

} // namespace Background
