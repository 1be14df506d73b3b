// SPDX-License-Identifier: MIT
#include "files/cancel_signal.h"

#include <cerrno>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

CancelSignal::CancelSignal()
    : mFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

CancelSignal::~CancelSignal()
{
    if (mFd >= 0)
        ::close(mFd);
}

void CancelSignal::Raise()
{
    if (mRaised.exchange(true) || mFd < 0)
        return;
    // The count is never read back: the descriptor stays readable from now on.
    const std::uint64_t one = 1;
    while (::write(mFd, &one, sizeof one) < 0 && errno == EINTR) { }
}
