// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CommonDialog;
class QString;
class QWidget;

// A decoded text too large for the input box to show well is offered for saving to a file
// instead. Measured (gui_bench box): the box takes 5 MB of ordinary lines in about 0.7 s and
// 10 MB in 0.6 to 1.6 s, typing staying fluent; a single line is the trouble, 100 KB of it
// slowing each keystroke to 60 ms and 1 MB to a second.
namespace LargeText {

inline constexpr std::size_t kMostShownBytes = std::size_t { 8 } << 20;
inline constexpr std::size_t kLongestShownLine = std::size_t { 64 } << 10;

// Whether the box shows `bytes` well: at most kMostShownBytes, in lines (ended by LF or CR) of
// at most kLongestShownLine.
bool FitsTheInputBox(std::string_view bytes);

// The length of the longest line of `bytes` (lines ended by LF or CR).
std::size_t LongestLine(std::string_view bytes);

// Says why the text is not shown (its size, or its longest line) and offers to save it, exactly
// as it is, through `dialog`'s save dialog, asking again after a failed save or a cancelled
// dialog until the text is saved or the user lets it go (Discard, Esc or the close button).
// Returns the file the text was saved in; empty when it was let go.
QString OfferToSave(QWidget* parent, CommonDialog& dialog, const std::string& bytes);

} // namespace LargeText
