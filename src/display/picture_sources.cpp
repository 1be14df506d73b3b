// SPDX-License-Identifier: MIT
#include "display/picture_sources.h"

#include "files/input_file.h"

#include <QFile>

#include <algorithm>

// The length is taken once, here, and every later Read is bounded by it, so bytes the file gains
// after construction are never handed out.
FileSource::FileSource(QFile& file)
    : mFile(file)
    , mLength(file.size())
{ }

std::span<const std::uint8_t> FileSource::Read(std::int64_t at, std::size_t size)
{
    // A position before the start, or at or past the end, gives an empty span without setting
    // Failure().
    if (at < 0 || at >= mLength)
        return {};
    // The request is cut to what remains: at 90 in a 100-byte file, a request for 32 bytes reads
    // 10.
    size = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), mLength - at));
    // The buffer only grows, and the returned span points into it, so the next Read may overwrite
    // or move the bytes of this one.
    if (mBuffer.size() < size)
        mBuffer.resize(size);
    if (!mFile.seek(at)) {
        mFailure = mFile.errorString();
        return {};
    }
    const qint64 got
        = mFile.read(reinterpret_cast<char*>(mBuffer.data()), static_cast<qint64>(size));
    if (got < 0) {
        mFailure = mFile.errorString();
        return {};
    }
    // A short read returns fewer bytes than asked, and it is not a failure.
    return { mBuffer.data(), static_cast<std::size_t>(got) };
}

std::int64_t FileSource::LengthUpTo(std::int64_t most)
{
    return std::min(mLength, most);
}

StreamSource::StreamSource(InputFile& input, StreamBytes& bytes, std::int64_t limit)
    : mInput(input)
    , mBytes(bytes)
    , mLimit(limit)
{ }

void StreamSource::FillTo(std::int64_t end)
{
    // It reads at most one byte past the limit, and that byte is what sets PastLimit. With a limit
    // of 1000, FillTo(5000) reads until 1001 bytes are held.
    end = std::min(end, mLimit + 1);
    // Once the stream has ended or failed, nothing more is read, but the bytes already held still
    // answer Read.
    if (mEnded || !mFailure.isEmpty() || mBytes.size() >= end)
        return;
    switch (mInput.ReadUpTo(mBytes, end - 1, &mFailure)) {
    case InputFile::ReadEnd::End:
        mEnded = true;
        break;
    case InputFile::ReadEnd::Abandoned:
        mFailure = QStringLiteral("the reading was abandoned");
        break;
    case InputFile::ReadEnd::Failed:
        if (mFailure.isEmpty())
            mFailure = QStringLiteral("it could not be read");
        break;
    // OverLimit means the requested end was reached, so it is not a failure.
    case InputFile::ReadEnd::OverLimit:
    case InputFile::ReadEnd::Stopped:
        break;
    }
    if (mBytes.size() > mLimit)
        mPastLimit = true;
}

std::span<const std::uint8_t> StreamSource::Read(std::int64_t at, std::size_t size)
{
    if (at < 0)
        return {};
    // The cap keeps a request as large as SIZE_MAX from turning negative when it is converted to a
    // signed count.
    FillTo(at + static_cast<std::int64_t>(std::min<std::size_t>(size, std::size_t { 1 } << 62)));
    // The byte past the limit is held but never handed out, since it only marks that the stream
    // goes on.
    const std::int64_t have = std::min<std::int64_t>(mBytes.size(), mLimit);
    if (at >= have)
        return {};
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(have - at, static_cast<std::int64_t>(size)));
    return { reinterpret_cast<const std::uint8_t*>(mBytes.data()) + at, count };
}

std::int64_t StreamSource::LengthUpTo(std::int64_t most)
{
    // It reads as far as `most`, but no more than one byte past the limit.
    FillTo(most);
    return std::min<std::int64_t>(mBytes.size(), most);
}
