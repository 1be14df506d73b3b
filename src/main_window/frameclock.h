// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>

// When a run lets events run: whenever a frame has passed since the last pass. Between passes
// the run works in steps, each well under a frame, and looks at the clock after each step.
class FrameClock {
public:
    explicit FrameClock(std::chrono::nanoseconds period)
        : mPeriod(period)
    {
        Restart();
    }

    // Events have just run.
    void Restart() { mLast = Clock::now(); }
    bool Due() const { return Clock::now() - mLast >= mPeriod; }
    // Blocks per step: `blocks`, or one at a time when every block is a frame.
    std::int64_t Step(std::int64_t blocks) const { return mPeriod.count() > 0 ? blocks : 1; }

private:
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds mPeriod;
    Clock::time_point mLast;
};
