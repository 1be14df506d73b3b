// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The progress line on standard error, "tintscribe-cli: encoding, 42%", for a job that runs
// longer than about a second, and only when standard error is a terminal; otherwise nothing.
// A watcher thread draws it, so it also shows while a picture file is being read or written in
// one call. The line is erased when the job ends or fails.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // What is being done now; `total` 0 shows no percentage.
    void SetPhase(const QString& phase, std::int64_t total = 0);
    void SetDone(std::int64_t done) { mDone.store(done, std::memory_order_relaxed); }

    // Erases the line of the progress now running, if any (before a failure is printed).
    static void EraseCurrent();

private:
    void Watch();
    void Erase();

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    bool mShown = false;
    QString mPhase;
    std::int64_t mTotal = 0;
    std::atomic<std::int64_t> mDone { 0 };
    std::chrono::steady_clock::time_point mStart;
    std::thread mWatcher;
};
