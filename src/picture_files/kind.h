// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tintscribe::picture_files {

// What a file is, by its first bytes alone: never by its name, nor by whichever image decoders a
// machine has.
enum class Kind {
    Empty, // no bytes at all
    Bmp, // "BM"
    Png, // the PNG signature
    Jpeg, // FF D8 FF: lossy, so it cannot carry bytes
    Other,
};

// The first bytes that KindOf and OtherFormat look at (fewer when the file is shorter).
inline constexpr std::size_t kKindBytes = 12;

Kind KindOf(std::span<const std::uint8_t> head);

// Another picture format that a file starting with `head` has ("a GIF picture"), from one table of
// their signatures; empty when it is none of them. Formats that are plain text inside (XPM, SVG)
// are not among them: a text file can look like one.
std::string_view OtherFormat(std::span<const std::uint8_t> head);

} // namespace tintscribe::picture_files
