// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace tintscribe {

// How a text's line breaks are written as bytes.
enum class LineBreak {
    Lf, // "\n"
    CrLf, // "\r\n", as texts made on Windows have them
    Cr, // "\r" alone
};

// The line break a text's bytes mostly use: CRLF, a lone CR or a lone LF, whichever occurs most
// often (LF for a text without line breaks, and LF, then CRLF, where counts are equal).
LineBreak LineBreakStyle(std::string_view bytes);

// Decoded bytes as text: UTF-8 where the bytes are valid UTF-8, and every byte that is not part
// of a valid sequence read as Windows-1252, so pictures made from single-byte text keep their
// accented letters. Writes the UTF-16 units to `out`, which has room for bytes.size() of them
// (no byte gives more than one unit: a four-byte sequence gives two), and returns how many.
std::size_t TextFromBytes(std::string_view bytes, char16_t* out);

} // namespace tintscribe
