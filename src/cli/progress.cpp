// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include "cli/console.h"

#include <algorithm>

namespace {

// Set only while a terminal-backed Progress exists. EraseCurrent reads it so that Console can
// clear the line before printing a failure.
std::atomic<Progress*> gCurrent { nullptr };

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRedrawTime = std::chrono::milliseconds(200);

} // namespace

Progress::Progress()
    : mStart(std::chrono::steady_clock::now())
{
    // When standard error is not a terminal, no thread starts and gCurrent stays null, so nothing
    // is ever drawn.
    if (!Console::ErrorIsTerminal())
        return;
    gCurrent.store(this);
    mWatcher = std::thread([this] { Watch(); });
}

Progress::~Progress()
{
    Erase();
    gCurrent.store(nullptr);
}

void Progress::SetPhase(const QString& phase, std::int64_t total)
{
    const std::lock_guard lock(mMutex);
    mPhase = phase;
    mTotal = total;
    mDone.store(0, std::memory_order_relaxed);
}

void Progress::EraseCurrent()
{
    if (Progress* progress = gCurrent.load())
        progress->Erase();
}

// Erase is safe to run twice, for example from EraseCurrent and then the destructor. The second
// time the thread is no longer joinable and mShown is false, so nothing happens.
void Progress::Erase()
{
    {
        const std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mWatcher.joinable())
        mWatcher.join();
    if (mShown) {
        Console::WriteError("\r\033[K");
        mShown = false;
    }
}

void Progress::Watch()
{
    std::unique_lock lock(mMutex);
    // Waits out the quiet second. If stopped before then, it returns without drawing anything.
    if (mWake.wait_until(lock, mStart + kQuietTime, [this] { return mStopping; }))
        return;
    QString shown;
    do {
        QString line = QStringLiteral("\r%1: %2").arg(QLatin1String(Console::kProgramName), mPhase);
        const std::int64_t done = mDone.load(std::memory_order_relaxed);
        if (mTotal > 0)
            line += QStringLiteral(", %1%").arg(std::min<std::int64_t>(100, done * 100 / mTotal));
        line += QStringLiteral("\033[K");
        // The line is written only when its text changed. The lock is released during each 200 ms
        // wait, so SetPhase can run in between.
        if (line != shown) {
            Console::WriteError(line.toLocal8Bit());
            shown = line;
            mShown = true;
        }
    } while (!mWake.wait_for(lock, kRedrawTime, [this] { return mStopping; }));
}
