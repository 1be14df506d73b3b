// SPDX-License-Identifier: MIT
#pragma once

#include "picture_files/byte_source.h"

#include <QString>

#include <vector>

class InputFile;
class QFile;
class StreamBytes;

// The picture files' checks and readers see a file through a ByteSource; these are the program's
// own: a regular file read where they look, and a stream read as far as they look.

// A regular file, read where the checks and readers ask.
class FileSource final : public tintscribe::picture_files::ByteSource {
public:
    explicit FileSource(QFile& file);
    std::span<const std::uint8_t> Read(std::int64_t at, std::size_t size) override;
    std::int64_t LengthUpTo(std::int64_t most) override;
    // A read failed: the system's words.
    const QString& Failure() const { return mFailure; }

private:
    QFile& mFile;
    std::int64_t mLength = 0;
    std::vector<std::uint8_t> mBuffer;
    QString mFailure;
};

// A stream (standard input, a FIFO, a device), read into `bytes` as far as the checks and readers
// look and never past `limit` bytes: a picture's own headers say how far it goes.
class StreamSource final : public tintscribe::picture_files::ByteSource {
public:
    StreamSource(InputFile& input, StreamBytes& bytes, std::int64_t limit);
    std::span<const std::uint8_t> Read(std::int64_t at, std::size_t size) override;
    std::int64_t LengthUpTo(std::int64_t most) override;
    // The stream went on past the limit.
    bool PastLimit() const { return mPastLimit; }
    // A read failed or was abandoned: why.
    const QString& Failure() const { return mFailure; }

private:
    // Reads on until the bytes reach `end`, the stream ends or a read fails.
    void FillTo(std::int64_t end);

    InputFile& mInput;
    StreamBytes& mBytes;
    std::int64_t mLimit = 0;
    bool mEnded = false;
    bool mPastLimit = false;
    QString mFailure;
};
