#include "files.h"

#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

bool IsStandardStream(const QString& path)
{
    return path == QLatin1String("-");
}

} // namespace

QString InputName(const QString& path)
{
    return IsStandardStream(path) ? QStringLiteral("standard input") : path;
}

QString OutputName(const QString& path)
{
    return IsStandardStream(path) ? QStringLiteral("standard output") : path;
}

InputBytes::~InputBytes()
{
    if (mMap)
        mFile.unmap(mMap);
}

bool InputBytes::Open(const QString& path, QString* detail)
{
    if (IsStandardStream(path)) {
        if (!mFile.open(stdin, QIODevice::ReadOnly)) {
            *detail = mFile.errorString();
            return false;
        }
    } else {
        const QFileInfo info(path);
        if (info.isDir()) {
            *detail = QStringLiteral("it is a folder");
            return false;
        }
        mFile.setFileName(path);
        if (!mFile.open(QIODevice::ReadOnly)) {
            *detail = mFile.errorString();
            return false;
        }
        // Only a regular file's size is its length; pipes and devices are read to their end.
        if (info.isFile() && mFile.size() > 0) {
            mMap = mFile.map(0, mFile.size());
            if (mMap) {
                mBytes = { mMap, static_cast<std::size_t>(mFile.size()) };
                return true;
            }
        }
    }
    mBuffer = mFile.readAll();
    if (mFile.error() != QFileDevice::NoError) {
        *detail = mFile.errorString();
        return false;
    }
    mBytes = { reinterpret_cast<const std::uint8_t*>(mBuffer.constData()),
        static_cast<std::size_t>(mBuffer.size()) };
    return true;
}

void InputBytes::Release(std::int64_t position)
{
#ifdef Q_OS_UNIX
    if (!mMap)
        return;
    static const std::int64_t page = sysconf(_SC_PAGESIZE);
    const std::int64_t end = position / page * page;
    if (end - mReleased < 64 * page)
        return;
    // The mapping is the file's own pages, read-only: the system can read them again if need be.
    madvise(mMap + mReleased, static_cast<std::size_t>(end - mReleased), MADV_DONTNEED);
    mReleased = end;
#else
    (void)position;
#endif
}

bool PictureSource::Open(const QString& path, QString* detail)
{
    if (!IsStandardStream(path)) {
        mPath = path;
        return true;
    }
    QFile input;
    mCopy = std::make_unique<QTemporaryFile>();
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        *detail = input.errorString();
        return false;
    }
    if (!mCopy->open()) {
        *detail = mCopy->errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = input.read(1 << 20)).isEmpty()) {
        if (mCopy->write(chunk) != chunk.size()) {
            *detail = mCopy->errorString();
            return false;
        }
    }
    if (input.error() != QFileDevice::NoError) {
        *detail = input.errorString();
        return false;
    }
    if (!mCopy->flush()) {
        *detail = mCopy->errorString();
        return false;
    }
    mPath = mCopy->fileName();
    return true;
}

namespace {

constexpr qsizetype kWriteBufferBytes = qsizetype { 1 } << 20;

} // namespace

WriteBuffer::WriteBuffer(QFileDevice& target)
    : mTarget(target)
{ }

qint64 WriteBuffer::readData(char*, qint64)
{
    return -1;
}

bool WriteBuffer::Send(const char* data, qint64 size)
{
    if (mTarget.write(data, size) != size) {
        setErrorString(mTarget.errorString());
        return false;
    }
    return true;
}

qint64 WriteBuffer::writeData(const char* data, qint64 size)
{
    if (mBuffer.size() + size > kWriteBufferBytes && !Drain())
        return -1;
    if (size >= kWriteBufferBytes)
        return Send(data, size) ? size : -1;
    if (mBuffer.capacity() < kWriteBufferBytes)
        mBuffer.reserve(kWriteBufferBytes);
    mBuffer.append(data, size);
    return size;
}

bool WriteBuffer::Drain()
{
    const bool sent = mBuffer.isEmpty() || Send(mBuffer.constData(), mBuffer.size());
    mBuffer.clear();
    return sent;
}

OutputFile::OutputFile(const QString& path)
    : mStandardOutput(IsStandardStream(path))
    , mSaveFile(mStandardOutput ? QString() : path)
    , mBuffer(Target())
{ }

QFileDevice& OutputFile::Target()
{
    return mStandardOutput ? static_cast<QFileDevice&>(mOutput) : mSaveFile;
}

bool OutputFile::Open(QString* detail)
{
    if (mStandardOutput) {
        std::fflush(stdout);
        if (!mOutput.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                QFileDevice::DontCloseHandle)) {
            *detail = mOutput.errorString();
            return false;
        }
    } else {
        if (QFileInfo(mSaveFile.fileName()).isDir()) {
            *detail = QStringLiteral("it is a folder");
            return false;
        }
        if (!mSaveFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *detail = mSaveFile.errorString();
            return false;
        }
    }
    return mBuffer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool OutputFile::Write(const char* data, std::int64_t size, QString* detail)
{
    if (mBuffer.write(data, size) != size) {
        *detail = mBuffer.errorString();
        return false;
    }
    return true;
}

bool OutputFile::Commit(QString* detail)
{
    if (!mBuffer.Drain()) {
        *detail = mBuffer.errorString();
        return false;
    }
    if (mStandardOutput) {
        if (!mOutput.flush()) {
            *detail = mOutput.errorString();
            return false;
        }
        return true;
    }
    if (!mSaveFile.commit()) {
        *detail = mSaveFile.errorString();
        return false;
    }
    return true;
}
