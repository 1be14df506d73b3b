// SPDX-License-Identifier: MIT
#include "main_window/text_codec.h"

#include "files/hugepages.h"

#include <cstring>

namespace TextCodec {

// The buffer is sized in advance by Utf8Length and filled through a raw pointer, so the two
// functions must count every character identically; the assertion at the end checks they met.
QByteArray ToBytes(QStringView text, LineBreak style)
{
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(Utf8Length(text, style)));
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    AdviseHugePages(out, static_cast<std::size_t>(bytes.size()));
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        // ASCII takes one byte, except "\n", which becomes "\r\n" for CrLf, "\r" for Cr and "\n"
        // for Lf.
        if (c < 0x80) {
            if (c == u'\n') {
                if (style == LineBreak::CrLf)
                    *out++ = '\r';
                *out++ = style == LineBreak::Cr ? '\r' : '\n';
            } else {
                *out++ = static_cast<unsigned char>(c);
            }
            continue;
        }
        char32_t codePoint = c;
        // U+2029 is written as a line break in the chosen style rather than as its own three UTF-8
        // bytes.
        if (c == QChar::ParagraphSeparator) {
            if (style == LineBreak::CrLf)
                *out++ = '\r';
            *out++ = style == LineBreak::Cr ? '\r' : '\n';
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate followed by a low one forms one code point and both units are
            // consumed: D83D DE00 becomes U+1F600, bytes F0 9F 98 80. Any unpaired half becomes
            // U+FFFD.
            if (c <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                codePoint = QChar::surrogateToUcs4(c, p[1]);
                ++p;
            } else {
                codePoint = 0xFFFD;
            }
        }
        // The range picks the lead byte and the number of continuation bytes; the last six bits
        // are written after the branches for every length: U+00E9 gives C3 then A9.
        if (codePoint < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        } else if (codePoint < 0x10000) {
            *out++ = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        } else {
            *out++ = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
            *out++ = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        }
        *out++ = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    }
    Q_ASSERT(out == reinterpret_cast<unsigned char*>(bytes.data()) + bytes.size());
    return bytes;
}

std::int64_t Utf8Length(QStringView text, LineBreak style)
{
    // Each branch mirrors one case of ToBytes, including line breaks and U+2029 counting as the
    // style's bytes.
    const std::int64_t lineBreak = LineBreakBytes(style);
    std::int64_t bytes = 0;
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x80)
            bytes += c == u'\n' ? lineBreak : 1;
        else if (c < 0x800)
            bytes += 2;
        else if (c == QChar::ParagraphSeparator)
            bytes += lineBreak;
        else if (c >= 0xD800 && c <= 0xDBFF && p + 1 != end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // A valid pair counts four bytes for both units, so p skips the low half here just as
            // ToBytes does.
            bytes += 4;
            ++p;
        } else
            bytes += 3; // a lone surrogate is written as U+FFFD, three bytes
    }
    return bytes;
}

QString FromBytes(std::string_view bytes)
{
    // The string is sized to one UTF-16 unit per input byte, then cut to the count TextFromBytes
    // returns.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    AdviseHugePages(out, bytes.size() * sizeof(char16_t));
    text.truncate(static_cast<qsizetype>(tintscribe::TextFromBytes(bytes, out)));
    return text;
}

} // namespace TextCodec
