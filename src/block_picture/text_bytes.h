// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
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

// A decoded text too large for a text box to show well is offered for saving to a file instead.
// Measured (gui_bench box): the window's box takes 5 MB of ordinary lines in about 0.7 s and
// 10 MB in 0.6 to 1.6 s, typing staying fluent; a single line is the trouble, 100 KB of it
// slowing each keystroke to 60 ms and 1 MB to a second.
inline constexpr std::size_t kMostShownBytes = std::size_t { 8 } << 20;
inline constexpr std::size_t kLongestShownLine = std::size_t { 64 } << 10;

// Whether a text box shows `bytes` well: at most kMostShownBytes, in lines (ended by LF or CR) of
// at most kLongestShownLine.
bool ShowsWell(std::string_view bytes);

// The length of the longest line of `bytes` (lines ended by LF or CR).
std::size_t LongestLine(std::string_view bytes);

// Why a text that ShowsWell() refuses is not shown, in plain words: its size, or else its longest
// line ("The picture holds a text of ... bytes, more than the text box shows well ...").
std::string WhyNotShown(std::string_view bytes);

} // namespace tintscribe
