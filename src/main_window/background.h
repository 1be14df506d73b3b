// SPDX-License-Identifier: MIT
#pragma once

#include "files/cancel_signal.h"
#include "main_window/runwindow.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <utility>

// Work that takes a run long without a pause (reading a large picture, clearing one) is done on
// a worker thread while the run waits here, letting events run every frame as between blocks.
namespace Background {

// The workers that are still working, those whose runs abandoned them among them.
int Running();
// Waits up to `within` for every worker to end; false when one still works then.
bool Settle(std::chrono::milliseconds within);

namespace Detail {
void Started();
void Ended();
} // namespace Detail

// Work handed to a worker thread of its own, which nothing joins. The work gets a cancel signal
// that its waits on input watch. A run that stops waiting for it abandons it: the signal is
// raised, a wait on input gives up at once, and the worker ends by itself, its result unused;
// the work must therefore own all it uses.
template <typename T>
class Task {
public:
    // Starts `work(const CancelSignal&)`: on a worker thread, or here and now when `onThread` is
    // false (work too small for a thread of its own).
    template <typename Work>
    explicit Task(Work work, bool onThread = true)
    {
        std::packaged_task<T()> job(
            [work = std::move(work), cancel = mCancel]() mutable { return work(*cancel); });
        mResult = job.get_future();
        if (!onThread) {
            job();
            return;
        }
        Detail::Started();
        try {
            std::thread([job = std::move(job)]() mutable {
                job();
                job = {}; // what the work owns goes before the worker counts as ended
                Detail::Ended();
            }).detach();
        } catch (...) {
            Detail::Ended();
            throw;
        }
    }
    // A task not taken is abandoned.
    ~Task() { Abandon(); }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // True once the work is done.
    bool WaitFor(std::chrono::nanoseconds period) const
    {
        return mResult.wait_for(period) == std::future_status::ready;
    }
    // The work's result, once it is done.
    T Take() { return mResult.get(); }
    void Abandon() { mCancel->Raise(); }

private:
    std::shared_ptr<CancelSignal> mCancel = std::make_shared<CancelSignal>();
    std::future<T> mResult;
};

// How the wait ended.
enum class End {
    Done, // the work is done
    Stopped, // a stop was confirmed: the work is done too, or abandoned (OnStop::Abandon)
    Closed, // the window was closed: the run and its work are abandoned
};

// What a confirmed stop does to the work.
enum class OnStop {
    Abandon, // the run ends at once, without it (reading a picture: nothing has changed yet)
    Finish, // the run waits on for it (clearing a picture: short, and what it makes is shown)
};

// The least a run waits for the work between passes of events, where events run at every
// block (a frame of 0).
inline constexpr std::chrono::milliseconds kShortestWait { 1 };

// Waits for `task` while events run every frame; STOP! and Esc are answered with the "Confirm
// Stop" question, `done` saying how far the run is ("0% done"). Whatever the work waits on, a
// closed window ends the wait within a frame, and so does a confirmed stop under
// OnStop::Abandon.
template <typename T>
End Wait(RunWindow& window, Task<T>& task, const QString& done, OnStop onStop)
{
    const auto frame = std::max<std::chrono::nanoseconds>(window.FramePeriod(), kShortestWait);
    bool stopped = false;
    while (!task.WaitFor(frame)) {
        if (!window.PassEvents()) {
            task.Abandon();
            return End::Closed;
        }
        if (stopped || !window.StopRequested())
            continue;
        switch (window.ConfirmStop(done)) {
        case RunWindow::StopAnswer::Closed:
            task.Abandon();
            return End::Closed;
        case RunWindow::StopAnswer::Stop:
            if (onStop == OnStop::Abandon) {
                task.Abandon();
                return End::Stopped;
            }
            stopped = true;
            break;
        case RunWindow::StopAnswer::GoOn:
            break;
        }
    }
    return stopped ? End::Stopped : End::Done;
}

} // namespace Background
