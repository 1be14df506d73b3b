// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"
#include "files/input_file.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// The one reader of a text file for both programs (the tool's text to encode, a text file
// dropped on the window): never more than a limit, a regular file refused by its size before a
// byte is read, a stream read up to the first byte past the limit.
namespace TextFile {

// None, or TextTooLong when a regular file is larger than `limit` (`detail` gives its size).
tintscribe::Error CheckSize(const InputFile& input, qint64 limit, QString* detail);

// Reads `input` to its end into `bytes` (of capacity limit + 1), after CheckSize(). None;
// CannotRead (`detail`: the system's words); TextTooLong (`detail`: its size, or that it goes on
// past the limit); or ByteTwoFiftyFive when `keepGoing`, shown each piece as it comes, stopped
// the reading.
tintscribe::Error Read(InputFile& input, StreamBytes& bytes, qint64 limit, QString* detail,
    const std::function<bool(QByteArrayView piece)>& keepGoing = {});

} // namespace TextFile
