// SPDX-License-Identifier: MIT
#include "main_window/background.h"

#include <condition_variable>
#include <mutex>

namespace Background {

namespace {

std::mutex gMutex;
std::condition_variable gEnded;
// Workers started and not yet ended, read and changed only under gMutex.
int gRunning = 0;

} // namespace

int Running()
{
    const std::lock_guard lock(gMutex);
    return gRunning;
}

bool Settle(std::chrono::milliseconds within)
{
    std::unique_lock lock(gMutex);
    // The predicate is tested before any wait, so with none running it returns true at once; a
    // spurious wake tests it again.
    return gEnded.wait_for(lock, within, [] { return gRunning == 0; });
}

namespace Detail {

void Started()
{
    const std::lock_guard lock(gMutex);
    ++gRunning;
}

void Ended()
{
    const std::lock_guard lock(gMutex);
    --gRunning;
    gEnded.notify_all();
}

} // namespace Detail

} // namespace Background
