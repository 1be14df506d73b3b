// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/errors.h"

#include <string>
#include <utility>

namespace tintscribe::picture_files {

// What a check or a reading says of a file: Error::None, or the error and its detail (the
// technical words that follow the message, for a bug report: "it ends in its pixels (167 bytes
// of at least 4540896)").
struct Verdict {
    Error error = Error::None;
    std::string detail;

    bool Ok() const { return error == Error::None; }
};

inline Verdict Fail(Error error, std::string detail = {})
{
    return { error, std::move(detail) };
}

} // namespace tintscribe::picture_files
