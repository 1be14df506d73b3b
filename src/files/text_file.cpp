// SPDX-License-Identifier: MIT
#include "files/text_file.h"

using tintscribe::Error;

namespace TextFile {

Error CheckSize(const InputFile& input, qint64 limit, QString* detail)
{
    // A stream's size cannot be known ahead, so it passes here and is held to the limit while it
    // is read; a regular file of exactly `limit` bytes passes too.
    if (input.IsStream() || input.Size() <= limit)
        return Error::None;
    *detail = QStringLiteral("it holds %1 bytes, and a picture holds at most %2")
                  .arg(input.Size())
                  .arg(limit);
    return Error::TextTooLong;
}

Error Read(InputFile& input, StreamBytes& bytes, qint64 limit, QString* detail,
    const std::function<bool(QByteArrayView piece)>& keepGoing)
{
    if (const Error error = CheckSize(input, limit, detail); error != Error::None)
        return error;
    // Stopped means keepGoing refused a piece and becomes ByteTwoFiftyFive; Failed and Abandoned
    // both fall through to CannotRead, keeping whatever ReadUpTo put in `detail`.
    switch (input.ReadUpTo(bytes, limit, detail, keepGoing)) {
    case InputFile::ReadEnd::End:
        return Error::None;
    case InputFile::ReadEnd::Stopped:
        return Error::ByteTwoFiftyFive;
    case InputFile::ReadEnd::OverLimit:
        *detail = QStringLiteral("it goes on past %1 bytes, the most a picture holds").arg(limit);
        return Error::TextTooLong;
    case InputFile::ReadEnd::Failed:
    case InputFile::ReadEnd::Abandoned:
        break;
    }
    return Error::CannotRead;
}

} // namespace TextFile
