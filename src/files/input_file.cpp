// SPDX-License-Identifier: MIT
#include "files/input_file.h"

#include "files/cancel_signal.h"
#include "files/hugepages.h"
#include "files/standard_streams.h"
#include "files/system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

InputFile::Kind KindOf(mode_t mode)
{
    // Directories are refused before this is called. Any mode not matched here counts as
    // RegularFile.
    if (S_ISFIFO(mode))
        return InputFile::Kind::Fifo;
    if (S_ISCHR(mode))
        return InputFile::Kind::CharacterDevice;
    if (S_ISBLK(mode))
        return InputFile::Kind::BlockDevice;
    if (S_ISSOCK(mode))
        return InputFile::Kind::Socket;
    return InputFile::Kind::RegularFile;
}

// Reads as much as a stream gives at once, up to a mebibyte.
constexpr qint64 kPiece = qint64 { 1 } << 20;

} // namespace

StreamBytes::StreamBytes(qint64 capacity)
{
    // A non-positive capacity leaves no memory and capacity 0, so every ReadUpTo on these bytes
    // then fails with "not enough memory".
    if (capacity <= 0)
        return;
    // MAP_NORESERVE reserves address space only, and pages are backed as they are first written.
    void* memory = mmap(nullptr, static_cast<std::size_t>(capacity), PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // A failed mapping likewise leaves capacity 0.
    if (memory == MAP_FAILED)
        return;
    AdviseHugePages(memory, static_cast<std::size_t>(capacity));
    mData = static_cast<char*>(memory);
    mCapacity = capacity;
}

StreamBytes::~StreamBytes()
{
    // The whole reserved capacity is unmapped, however much was filled.
    if (mData)
        munmap(mData, static_cast<std::size_t>(mCapacity));
}

bool InputFile::Open(const QString& path, QString* detail, const CancelSignal* cancel)
{
    // The signal is kept for every later ReadStream.
    mCancel = cancel;
    int fd = -1;
    if (path == QLatin1String("-")) {
        // Standard input uses descriptor 0 as it stands, so it is neither opened nor ever closed
        // here.
        if (StandardStreams::WasClosed(STDIN_FILENO)) {
            *detail = QStringLiteral("it is closed");
            return false;
        }
        fd = STDIN_FILENO;
    } else {
        const QByteArray name = QFile::encodeName(path);
        // Not blocking: a FIFO opens at once, writer or not (its reads wait for the writer,
        // abandonably), where a blocking open would wait for a writer beyond anyone's reach.
        do
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            *detail = errno == ENOENT ? QStringLiteral("no such file") : SystemError(errno);
            return false;
        }
    }
    // fstat works on the descriptor, so the checks concern the very file that was opened.
    struct stat info { };
    if (fstat(fd, &info) != 0) {
        *detail = SystemError(errno);
        // Each failure path closes a descriptor it opened itself and leaves standard input open.
        if (fd != STDIN_FILENO)
            ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *detail = QStringLiteral("it is a folder");
        if (fd != STDIN_FILENO)
            ::close(fd);
        return false;
    }
    // Standard input counts as a stream whatever it is, even a redirected regular file, so it is
    // read from where it stands and never sized.
    mKind = fd == STDIN_FILENO ? Kind::StandardInput : KindOf(info.st_mode);
    // Files and block devices read as files do; streams stay non-blocking, each read waiting in
    // poll() first.
    if (fd != STDIN_FILENO && !IsStream())
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Streams have no size up front, so theirs stays 0.
    mSize = mKind == Kind::RegularFile ? static_cast<qint64>(info.st_size) : 0;
    const auto handling
        = fd == STDIN_FILENO ? QFileDevice::DontCloseHandle : QFileDevice::AutoCloseHandle;
    // Once opened, QFile closes the descriptor it was given, except standard input. If this open
    // fails, the descriptor is closed here instead.
    if (!mFile.open(fd, QIODevice::ReadOnly, handling)) {
        *detail = mFile.errorString();
        if (fd != STDIN_FILENO)
            ::close(fd);
        return false;
    }
    return true;
}

QString InputFile::Description() const
{
    switch (mKind) {
    case Kind::RegularFile:
        return QStringLiteral("a file");
    case Kind::StandardInput:
        return {};
    case Kind::Fifo:
        return QStringLiteral("a FIFO");
    case Kind::CharacterDevice:
        return QStringLiteral("a character device");
    case Kind::BlockDevice:
        return QStringLiteral("a block device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    }
    return {};
}

InputFile::ReadEnd InputFile::ReadUpTo(StreamBytes& bytes, qint64 limit, QString* detail,
    const std::function<bool(QByteArrayView piece)>& keepGoing)
{
    // Up to limit + 1 bytes are written, so the capacity must exceed the limit: a capacity of 1000
    // allows a limit of at most 999.
    if (bytes.capacity() <= limit) {
        *detail = QStringLiteral("not enough memory");
        return ReadEnd::Failed;
    }
    while (bytes.size() <= limit) {
        const qint64 at = bytes.size();
        // Each piece is at most a mebibyte and never goes past limit + 1 bytes in all. With limit
        // 10 and nothing held, it asks for 11 bytes.
        const qint64 want = std::min(kPiece, limit + 1 - at);
        const qint64 got = IsStream() ? ReadStream(bytes.data() + at, want, detail)
                                      : mFile.read(bytes.data() + at, want);
        // Only ReadStream gives -2.
        if (got == -2)
            return ReadEnd::Abandoned;
        if (got < 0) {
            // ReadStream has already written its own detail.
            if (!IsStream())
                *detail = mFile.errorString();
            return ReadEnd::Failed;
        }
        // The bytes of a piece are kept before the end or a stop is decided.
        bytes.resize(at + got);
        // A read of zero bytes means the input has ended, for a file as for a stream.
        if (got == 0)
            return ReadEnd::End;
        // `keepGoing` sees only the bytes just read, not those already held.
        if (keepGoing && !keepGoing(QByteArrayView(bytes.data() + at, got)))
            return ReadEnd::Stopped;
    }
    // The loop leaves once more than the limit is held, and since no piece goes further, exactly
    // limit + 1 bytes are held.
    return ReadEnd::OverLimit;
}

qint64 InputFile::ReadStream(char* data, qint64 size, QString* detail)
{
    const int fd = mFile.handle();
    const int cancelFd = mCancel ? mCancel->Descriptor() : -1;
    for (;;) {
        // The signal is checked before each wait, so a raise between two polls is not missed.
        if (mCancel && mCancel->IsRaised())
            return -2;
        // Until a writer has come, a FIFO shows nothing here (Linux holds back the hang-up of a
        // FIFO opened without one), so this waits for the writer as a blocking open would.
        pollfd watched[2] = { { fd, POLLIN, 0 }, { cancelFd, POLLIN, 0 } };
        // Without a descriptor to watch, the signal is looked at every few milliseconds.
        const int timeout = mCancel && cancelFd < 0 ? 10 : -1;
        // Without a cancel descriptor, only the stream is watched. It then wakes every 10 ms when
        // a signal is given, and otherwise waits without end.
        const int ready = ::poll(watched, cancelFd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) {
            *detail = SystemError(errno);
            return -1;
        }
        // After an interruption or a timeout it loops back, so the signal is checked again.
        if (ready <= 0)
            continue;
        // A raised signal wins even when data is ready as well.
        if (watched[1].revents != 0)
            return -2;
        // A hang-up or an error on the stream falls through to read, which gives 0 or the system's
        // error.
        if (watched[0].revents & POLLNVAL) {
            *detail = SystemError(EBADF);
            return -1;
        }
        // The descriptor is non-blocking, so this returns whatever is there, possibly less than
        // `size`.
        const ssize_t got = ::read(fd, data, static_cast<std::size_t>(size));
        if (got >= 0)
            return got;
        // EAGAIN after poll reported data just means nothing was there after all, so it waits
        // again.
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            *detail = SystemError(errno);
            return -1;
        }
    }
}
