// SPDX-License-Identifier: MIT
#include "main_window/settingscheck.h"

#include "block_picture/block_picture.h"
#include "block_picture/number_conversion.h"

SettingsCheck CheckSettingsOf(
    std::int64_t length, const QString& resolutionText, const QString& offsetText)
{
    using namespace tintscribe;
    // The resolution stays a std::string because both ToSetting and GetPictureSide read it.
    const std::string resolution = resolutionText.toStdString();
    const bool resolutionValid
        = ToSetting(resolution, kMinResolution, kMaxResolution).has_value();
    const bool offsetValid
        = ToSetting(offsetText.toStdString(), kMinOffset, kMaxOffset).has_value();
    // Pictures stop at 16384 pixels a side.
    const double side = GetPictureSide(length, resolution);
    const bool fits = side <= static_cast<double>(kMaxPictureSide);

    SettingsCheck check;
    // The checks run in a fixed order and only the first failing one sets the message: a bad
    // resolution together with an empty text reports only the resolution.
    if (!resolutionValid)
        check.why = QStringLiteral("The resolution must be a whole number from %1 to %2.")
                        .arg(kMinResolution)
                        .arg(kMaxResolution);
    else if (!offsetValid)
        check.why = QStringLiteral("The offset must be a whole number from %1 to %2.")
                        .arg(kMinOffset)
                        .arg(kMaxOffset);
    else if (length <= 0)
        check.why = QStringLiteral("Type or paste a text to make a picture of.");
    else if (!fits)
        check.why = QStringLiteral("The picture would be %1 x %1 pixels; the largest is %2 x %2. "
                                   "Choose a smaller resolution or a shorter text.")
                        .arg(QString::fromStdString(FormatNumber(side)))
                        .arg(kMaxPictureSide);
    // Generate! is offered exactly when no reason was found.
    check.enabled = check.why.isEmpty();
    // The resolution box is also marked when a non-empty text would make too large a picture,
    // since a smaller resolution is one remedy; this holds even when the message names the offset
    // instead.
    check.resolutionWrong = !resolutionValid || (length > 0 && !fits);
    // The offset box depends only on its own text, never on the length.
    check.offsetWrong = !offsetValid;
    return check;
}
