#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace TextCodec {

// The input box's text as the bytes a picture carries: UTF-8.
QByteArray ToBytes(const QString& text);

// The number of UTF-8 bytes of `text`, without building them.
std::int64_t Utf8Length(QStringView text);

// Decoded bytes as text: UTF-8 where the bytes are valid UTF-8, and every byte that is not part
// of a valid sequence read as Windows-1252, so pictures made from single-byte text keep their
// accented letters.
QString FromBytes(std::string_view bytes);

} // namespace TextCodec
