// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Where the window's timing reads the time: the steady clock, or one that a test moves by hand.
using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

inline TimeSource SteadyTime()
{
    return [] { return std::chrono::steady_clock::now(); };
}

// When a run lets events run: whenever a frame has passed since the last pass. Between passes
// the run works in steps, each well under a frame, and looks at the clock after each step.
class FrameClock {
public:
    explicit FrameClock(std::chrono::nanoseconds period, TimeSource now = SteadyTime())
        : mPeriod(period)
        , mNow(std::move(now))
    {
        Restart();
    }

    // Events have just run.
    void Restart() { mLast = mNow(); }
    bool Due() const { return mNow() - mLast >= mPeriod; }
    // Blocks per step: `blocks`, or one at a time when every block is a frame.
    std::int64_t Step(std::int64_t blocks) const { return mPeriod.count() > 0 ? blocks : 1; }

private:
    std::chrono::nanoseconds mPeriod;
    TimeSource mNow;
    std::chrono::steady_clock::time_point mLast;
};
