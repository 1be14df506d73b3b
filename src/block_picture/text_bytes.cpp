// SPDX-License-Identifier: MIT
#include "block_picture/text_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tintscribe {

namespace {

// Windows-1252's 0x80 ... 0x9F; the five holes keep their C1 control code.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Only bytes 0x80 to 0x9F go through the table; every other byte already equals its code point,
// since Windows-1252 agrees with ASCII and Latin-1 outside that range (0xE9 gives U+00E9).
char16_t FromWindows1252(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// The length of the valid UTF-8 sequence at `p` and its code point, or 0 when it is not one.
int Utf8Sequence(const unsigned char* p, std::size_t left, char32_t& codePoint)
{
    const unsigned char b = p[0];
    int length;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they can only begin overlong two-byte forms, and leads
    // from 0xF5 up because they would pass U+10FFFF; such bytes return 0.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        codePoint = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        codePoint = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        codePoint = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes counts as invalid, so its lead byte is read as
    // Windows-1252.
    if (left < static_cast<std::size_t>(length))
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 builds 0, below 0x800), values past U+10FFFF (F4 90 80 80
    // builds 0x110000) and surrogates (ED A0 80 builds 0xD800).
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

LineBreak LineBreakStyle(std::string_view bytes)
{
    std::int64_t crlf = 0, cr = 0, lf = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            // A CR followed by LF is counted once as CRLF, and the LF is skipped so it is not also
            // counted as a lone LF.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (bytes[i] == '\n') {
            ++lf;
        }
    }
    // Ties go to LF, then CRLF: "a\r\nb\n" counts one CRLF and one LF and gives Lf.
    if (lf >= crlf && lf >= cr)
        return LineBreak::Lf;
    return crlf >= cr ? LineBreak::CrLf : LineBreak::Cr;
}

std::size_t TextFromBytes(std::string_view bytes, char16_t* out)
{
    char16_t* const start = out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII, which most texts are nearly all of, eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // A set high bit in any of the eight bytes sends the whole word to the byte-by-byte
            // path below. memcpy avoids an unaligned read, and the mask does not depend on byte
            // order.
            if (word & 0x8080808080808080u)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = char16_t(p[i + k]);
            out += 8;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            *out++ = char16_t(b);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = Utf8Sequence(p + i, size - i, codePoint);
        // Only the one byte is used up, so the bytes after an invalid lead or continuation can
        // still start a valid sequence.
        if (length == 0) {
            *out++ = FromWindows1252(b);
            ++i;
            continue;
        }
        // Four bytes become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives D83D
        // and DE00. That is two units for four bytes, so the output never outgrows bytes.size().
        if (codePoint >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(codePoint);
        }
        i += static_cast<std::size_t>(length);
    }
    return static_cast<std::size_t>(out - start);
}

bool ShowsWell(std::string_view bytes)
{
    // Size is checked first, so a text that is too big is refused without scanning it for lines.
    return bytes.size() <= kMostShownBytes && LongestLine(bytes) <= kLongestShownLine;
}

std::size_t LongestLine(std::string_view bytes)
{
    std::size_t longest = 0;
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t end = bytes.find_first_of("\n\r", lineStart);
        const std::size_t lineEnd = end == std::string_view::npos ? bytes.size() : end;
        longest = std::max(longest, lineEnd - lineStart);
        if (end == std::string_view::npos)
            return longest;
        lineStart = end + 1;
    }
}

std::string WhyNotShown(std::string_view bytes)
{
    const std::string size = std::to_string(bytes.size());
    const std::string longest = std::to_string(kLongestShownLine);
    // Size is reported first, in the same order as ShowsWell. Otherwise the text is taken to be
    // refused for its longest line.
    if (bytes.size() > kMostShownBytes)
        return "The picture holds a text of " + size
            + " bytes, more than the text box shows well (up to "
            + std::to_string(kMostShownBytes) + " bytes, in lines of up to " + longest + ").";
    return "The picture holds a text of " + size + " bytes with a line of "
        + std::to_string(LongestLine(bytes))
        + " bytes, longer than the text box shows well (lines of up to " + longest + " bytes).";
}

} // namespace tintscribe
