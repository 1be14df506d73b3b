// SPDX-License-Identifier: MIT
#include "files/standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace StandardStreams {

namespace {

bool gClosed[3] = { false, false, false };

} // namespace

void Reserve()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        gClosed[fd] = true;
        // The wrong direction on purpose: reading a closed standard input or writing a closed
        // standard output fails (EBADF) instead of reading nothing or writing into nothing.
        // open() gives the lowest free number, which is this one.
        int opened = -1;
        do
            opened = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        while (opened < 0 && errno == EINTR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool WasClosed(int fd)
{
    return fd >= 0 && fd < 3 && gClosed[fd];
}

} // namespace StandardStreams
