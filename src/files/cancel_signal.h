// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

// A signal that abandons waits on input: raised once, from any thread, it wakes every poll() that
// watches its descriptor, for good. InputFile watches it while it waits for a stream (a FIFO with
// no writer, one whose writer stalls), so that whoever gave up on the reading can let the reader
// end at once.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    void Raise();
    bool IsRaised() const { return mRaised.load(); }
    // Readable once raised; -1 when the system gave no descriptor (waits then look at
    // IsRaised() every few milliseconds instead).
    int Descriptor() const { return mFd; }

private:
    int mFd = -1;
    std::atomic<bool> mRaised { false };
};
