// SPDX-License-Identifier: MIT
#include "input_file.h"

#include "hugepages.h"
#include "system_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

InputFile::Kind KindOf(mode_t mode)
{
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
    if (capacity <= 0)
        return;
    void* memory = mmap(nullptr, static_cast<std::size_t>(capacity), PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return;
    AdviseHugePages(memory, static_cast<std::size_t>(capacity));
    mData = static_cast<char*>(memory);
    mCapacity = capacity;
}

StreamBytes::~StreamBytes()
{
    if (mData)
        munmap(mData, static_cast<std::size_t>(mCapacity));
}

bool InputFile::Open(const QString& path, QString* detail)
{
    int fd = -1;
    if (path == QLatin1String("-")) {
        fd = STDIN_FILENO;
    } else {
        const QByteArray name = QFile::encodeName(path);
        // A FIFO opens once a writer is there, as for any program that reads one.
        do
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            *detail = errno == ENOENT ? QStringLiteral("no such file") : SystemError(errno);
            return false;
        }
    }
    struct stat info { };
    if (fstat(fd, &info) != 0) {
        *detail = SystemError(errno);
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
    mKind = fd == STDIN_FILENO ? Kind::StandardInput : KindOf(info.st_mode);
    mSize = mKind == Kind::RegularFile ? static_cast<qint64>(info.st_size) : 0;
    const auto handling
        = fd == STDIN_FILENO ? QFileDevice::DontCloseHandle : QFileDevice::AutoCloseHandle;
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
    if (bytes.capacity() <= limit) {
        *detail = QStringLiteral("not enough memory");
        return ReadEnd::Failed;
    }
    while (bytes.size() <= limit) {
        const qint64 at = bytes.size();
        const qint64 want = std::min(kPiece, limit + 1 - at);
        const qint64 got = mFile.read(bytes.data() + at, want);
        if (got < 0) {
            *detail = mFile.errorString();
            return ReadEnd::Failed;
        }
        bytes.resize(at + got);
        if (got == 0)
            return ReadEnd::End;
        if (keepGoing && !keepGoing(QByteArrayView(bytes.data() + at, got)))
            return ReadEnd::Stopped;
    }
    return ReadEnd::OverLimit;
}
