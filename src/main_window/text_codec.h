// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/text_bytes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace TextCodec {

using tintscribe::LineBreak;
using tintscribe::LineBreakStyle;

// The bytes one line break of `style` takes.
inline int LineBreakBytes(LineBreak style)
{
    return style == LineBreak::CrLf ? 2 : 1;
}

// The input box's text as the bytes a picture carries: UTF-8, each line break ("\n" or U+2029)
// written in `style`, and a lone UTF-16 surrogate (no character at all) as U+FFFD.
QByteArray ToBytes(QStringView text, LineBreak style = LineBreak::Lf);

// The number of bytes ToBytes() makes of `text`, without building them.
std::int64_t Utf8Length(QStringView text, LineBreak style = LineBreak::Lf);

// Decoded bytes as text, as tintscribe::TextFromBytes reads them.
QString FromBytes(std::string_view bytes);

} // namespace TextCodec
