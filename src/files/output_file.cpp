// SPDX-License-Identifier: MIT
#include "files/output_file.h"

#include "files/standard_streams.h"
#include "files/system_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kGather = qsizetype { 1 } << 20;

// The descriptor a path names when it is one of ours already open: /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, or a symlink that leads to one. Writing through the descriptor
// itself keeps its position and append mode, where reopening the file would start it afresh.
std::optional<int> DescriptorNamed(QString path)
{
    static const QRegularExpression named(
        QStringLiteral("^/(?:dev/fd|proc/self/fd|proc/thread-self/fd|proc/(\\d+)/fd)/(\\d+)$"));
    for (int hop = 0; hop < 40; ++hop) {
        if (path == QLatin1String("/dev/stdout"))
            return STDOUT_FILENO;
        if (path == QLatin1String("/dev/stderr"))
            return STDERR_FILENO;
        if (const auto match = named.match(path); match.hasMatch()) {
            if (match.capturedLength(1) && match.captured(1).toLongLong() != getpid())
                return std::nullopt;
            bool ok = false;
            const int fd = match.captured(2).toInt(&ok);
            return ok ? std::optional<int>(fd) : std::nullopt;
        }
        const QFileInfo link(path);
        if (!link.isSymLink())
            return std::nullopt;
        const QString target = link.symLinkTarget();
        if (target.isEmpty())
            return std::nullopt;
        path = QDir::cleanPath(QDir(link.absolutePath()).absoluteFilePath(target));
    }
    return std::nullopt;
}

// The file that replaces an existing one keeps its owner and group where this process may
// give them (root may; anyone may keep a group they belong to), and its mode with them: the
// set-user-ID bit only with its owner, the set-group-ID bit only with its group. QSaveFile alone
// makes the file ours and drops both bits.
void KeepOwnerAndMode(int fd, const struct stat& existing)
{
    struct stat made { };
    if (fstat(fd, &made) != 0)
        return;
    bool ownerKept = made.st_uid == existing.st_uid;
    bool groupKept = made.st_gid == existing.st_gid;
    if ((!ownerKept || !groupKept) && fchown(fd, existing.st_uid, existing.st_gid) == 0)
        ownerKept = groupKept = true;
    // After fchown, which clears the set-ID bits.
    mode_t mode = existing.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX);
    if (ownerKept)
        mode |= existing.st_mode & S_ISUID;
    if (groupKept)
        mode |= existing.st_mode & S_ISGID;
    fchmod(fd, mode);
}

} // namespace

// Gathers small writes into large ones on their way to the descriptor: the image writers write a
// row at a time, and thousands of system calls cost more than the bytes themselves.
class OutputFile::Writer : public QIODevice {
public:
    explicit Writer(int fd)
        : mFd(fd)
    {
        mBuffer.reserve(kGather);
    }
    bool isSequential() const override { return true; }

    // Writes out what is gathered; false (see errorString()) when the output refuses it.
    bool Drain()
    {
        const bool sent = mBuffer.isEmpty() || Send(mBuffer.constData(), mBuffer.size());
        // Emptied, keeping its memory: clear() would give it back, and every megabyte gathered
        // after would be fresh memory again.
        mBuffer.resize(0);
        return sent;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (mBuffer.size() + size > kGather && !Drain())
            return -1;
        if (size >= kGather)
            return Send(data, size) ? size : -1;
        mBuffer.append(data, size);
        return size;
    }

private:
    bool Send(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t written = ::write(mFd, data, static_cast<std::size_t>(size));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                setErrorString(SystemError(written < 0 ? errno : ENOSPC));
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    int mFd;
    QByteArray mBuffer;
};

OutputFile::OutputFile(QString path, FifoReader fifoReader)
    : mPath(std::move(path))
    , mFifoReader(fifoReader)
{ }

OutputFile::~OutputFile()
{
    mWriter.reset();
    if (mSaveFile)
        mSaveFile->cancelWriting();
    if (mOwnsFd)
        ::close(mFd);
}

bool OutputFile::Open(QString* detail)
{
    const bool standardOutput = mPath == QLatin1String("-");
    if (const auto fd = standardOutput ? STDOUT_FILENO : DescriptorNamed(mPath);
        fd && StandardStreams::WasClosed(*fd)) {
        *detail = QStringLiteral("it is closed");
        return false;
    }
    if (standardOutput)
        return OpenDirect(STDOUT_FILENO, false, detail);
    if (const auto fd = DescriptorNamed(mPath)) {
        const int copy = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            *detail = SystemError(errno);
            return false;
        }
        return OpenDirect(copy, true, detail);
    }

    const QByteArray name = QFile::encodeName(mPath);
    struct stat info { };
    if (::stat(name.constData(), &info) != 0) {
        // A new file (or a symlink to one that does not exist yet).
        if (errno == ENOENT)
            return OpenAtomic(detail, nullptr);
        *detail = SystemError(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *detail = QStringLiteral("it is a folder");
        return false;
    }
    if (S_ISREG(info.st_mode))
        return OpenAtomic(detail, &info);
    // A socket is no file: it takes connections, not an open() (the system would say only "No
    // such device or address").
    if (S_ISSOCK(info.st_mode)) {
        *detail = QStringLiteral("it is a socket, which cannot be written into as a file");
        return false;
    }

    // A device or FIFO: written into, never replaced.
    const bool fifo = S_ISFIFO(info.st_mode);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY
        | (fifo && mFifoReader == FifoReader::Required ? O_NONBLOCK : 0);
    int fd = -1;
    do
        fd = ::open(name.constData(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *detail = fifo && errno == ENXIO ? QStringLiteral("no program is reading from it")
                                         : SystemError(errno);
        return false;
    }
    if (flags & O_NONBLOCK)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // It became a regular file meanwhile: that one is saved the safe way.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenAtomic(detail, &info);
    }
    return OpenDirect(fd, true, detail);
}

bool OutputFile::OpenDirect(int fd, bool owned, QString* detail)
{
    mFd = fd;
    mOwnsFd = owned;
    mWriter = std::make_unique<Writer>(fd);
    if (!mWriter->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *detail = mWriter->errorString();
        return false;
    }
    return true;
}

bool OutputFile::OpenAtomic(QString* detail, const struct stat* existing)
{
    mSaveFile = std::make_unique<QSaveFile>(mPath);
    if (!mSaveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // An existing file that may be written, in a folder that takes no new file: the
        // temporary file cannot be made (an existing file that may not be written is a
        // WriteError of its own).
        if (existing && mSaveFile->error() == QFileDevice::OpenError)
            *detail = QStringLiteral("no temporary file can be made in its folder, so the file "
                                     "was left as it was: %1")
                          .arg(mSaveFile->errorString());
        else
            *detail = mSaveFile->errorString();
        mSaveFile.reset();
        return false;
    }
    if (existing)
        KeepOwnerAndMode(mSaveFile->handle(), *existing);
    return OpenDirect(mSaveFile->handle(), false, detail);
}

QIODevice* OutputFile::Device()
{
    return mWriter.get();
}

bool OutputFile::Write(const char* data, qint64 size, QString* detail)
{
    if (mWriter->write(data, size) != size) {
        *detail = mWriter->errorString();
        return false;
    }
    return true;
}

bool OutputFile::Commit(QString* detail)
{
    if (!mWriter->Drain()) {
        *detail = mWriter->errorString();
        return false;
    }
    if (!mSaveFile)
        return true;
    // Our writes went past QSaveFile to its descriptor: it has nothing of its own to flush, and
    // syncs the file to disk before it takes the name.
    const bool committed = mSaveFile->commit();
    if (!committed)
        *detail = mSaveFile->errorString();
    mSaveFile.reset();
    mFd = -1;
    return committed;
}
