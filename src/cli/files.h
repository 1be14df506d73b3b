// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"
#include "files/input_file.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

// The name a file goes by in messages: the path as given, or "standard input/output" for "-".
QString InputName(const QString& path);
QString OutputName(const QString& path);

// The bytes of a text to encode, from a file or from standard input ("-"), never more than the
// longest text a picture holds. A regular file is mapped rather than copied, and the pages
// already used can be let go as the walk moves on, so that the text and the picture are not both
// held whole; anything else is read as a stream, up to the first byte past that limit.
class InputBytes {
public:
    InputBytes() = default;
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    // CannotRead, TextTooLong, or ByteTwoFiftyFive (a stream stops there: `*at` is its offset);
    // `detail` says more.
    tintscribe::Error Open(const QString& path, QString* detail, std::int64_t* at);
    std::span<const std::uint8_t> Bytes() const { return mBytes; }
    // The bytes before `position` are no longer needed.
    void Release(std::int64_t position);

private:
    InputFile mInput;
    std::unique_ptr<StreamBytes> mBuffer;
    uchar* mMap = nullptr;
    std::int64_t mReleased = 0;
    std::span<const std::uint8_t> mBytes;
};
