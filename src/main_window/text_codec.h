// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace TextCodec {

// How a text's line breaks are written as bytes.
enum class LineBreak {
    Lf, // "\n"
    CrLf, // "\r\n", as texts made on Windows have them
    Cr, // "\r" alone
};

// The bytes one line break of `style` takes.
inline int LineBreakBytes(LineBreak style)
{
    return style == LineBreak::CrLf ? 2 : 1;
}

// The line break a text's bytes mostly use: CRLF, a lone CR or a lone LF, whichever occurs most
// often (LF for a text without line breaks, and LF, then CRLF, where counts are equal).
LineBreak LineBreakStyle(std::string_view bytes);

// The input box's text as the bytes a picture carries: UTF-8, each line break ("\n" or U+2029)
// written in `style`, and a lone UTF-16 surrogate (no character at all) as U+FFFD.
QByteArray ToBytes(QStringView text, LineBreak style = LineBreak::Lf);

// The number of bytes ToBytes() makes of `text`, without building them.
std::int64_t Utf8Length(QStringView text, LineBreak style = LineBreak::Lf);

// Decoded bytes as text: UTF-8 where the bytes are valid UTF-8, and every byte that is not part
// of a valid sequence read as Windows-1252, so pictures made from single-byte text keep their
// accented letters.
QString FromBytes(std::string_view bytes);

} // namespace TextCodec
