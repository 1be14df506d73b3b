// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/text_bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

class CommonDialog;
class QString;
class QWidget;

// A decoded text too large for the input box to show well (tintscribe::ShowsWell) is offered for
// saving to a file instead.
namespace LargeText {

using tintscribe::kLongestShownLine;
using tintscribe::kMostShownBytes;
using tintscribe::LongestLine;

inline bool FitsTheInputBox(std::string_view bytes)
{
    return tintscribe::ShowsWell(bytes);
}

// Says why the text is not shown (its size, or its longest line) and offers to save it, exactly
// as it is, through `dialog`'s save dialog, asking again after a failed save or a cancelled
// dialog until the text is saved or the user lets it go (Discard, Esc or the close button).
// Returns the file the text was saved in; empty when it was let go.
QString OfferToSave(QWidget* parent, CommonDialog& dialog, const std::string& bytes);

} // namespace LargeText
