// SPDX-License-Identifier: MIT
#include "cli/files.h"

#include "block_picture/block_picture.h"
#include "files/text_file.h"

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

using tintscribe::Error;
using tintscribe::kMaxTextBytes;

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
        mInput.File().unmap(mMap);
}

Error InputBytes::Open(const QString& path, QString* detail, std::int64_t* at)
{
    if (!mInput.Open(path, detail))
        return Error::CannotRead;
    if (const Error error = TextFile::CheckSize(mInput, kMaxTextBytes, detail);
        error != Error::None)
        return error;
    if (!mInput.IsStream() && mInput.Size() > 0) {
        mMap = mInput.File().map(0, mInput.Size());
        if (mMap) {
            mBytes = { mMap, static_cast<std::size_t>(mInput.Size()) };
            return Error::None;
        }
    }
    // A stream stops at its first byte 255, which no picture can carry, or past the longest
    // text; a regular file that cannot be mapped is read the same way.
    qint64 scanned = 0;
    mBuffer = std::make_unique<StreamBytes>(kMaxTextBytes + 1);
    const Error error
        = TextFile::Read(mInput, *mBuffer, kMaxTextBytes, detail, [&](QByteArrayView piece) {
              const void* found
                  = std::memchr(piece.data(), 0xff, static_cast<std::size_t>(piece.size()));
              if (found) {
                  *at = scanned + (static_cast<const char*>(found) - piece.data());
                  return false;
              }
              scanned += piece.size();
              return true;
          });
    if (error != Error::None) {
        mBuffer.reset();
        return error;
    }
    mBytes = { reinterpret_cast<const std::uint8_t*>(mBuffer->data()),
        static_cast<std::size_t>(mBuffer->size()) };
    return Error::None;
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
