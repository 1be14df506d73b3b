// SPDX-License-Identifier: MIT
#include "main_window/progress.h"

#include <cmath>

namespace Progress {

// std::round sends halves away from zero, so a value whose fraction is exactly 0.5 and that
// rounded to an odd number is stepped back one toward zero: 2.5 gives 3, then 2; -2.5 gives -3,
// then -2; 3.5 gives 4, which is even and is kept.
double RoundHalfEven(double value)
{
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0.0)
        rounded -= std::copysign(1.0, value);
    return rounded;
}

std::int64_t Percent(std::int64_t done, std::int64_t total)
{
    // A zero or negative total yields 0 rather than dividing by it.
    if (total <= 0)
        return 0;
    // 100 * done would overflow only past 9.2e16 bytes; split it anyway to stay exact.
    return (done / total) * 100 + (done % total) * 100 / total;
}

EncodeProgress EncodeEstimate(std::int64_t position, std::int64_t length, std::int64_t seconds)
{
    const double perBlock = static_cast<double>(seconds) / static_cast<double>(position);
    const double left = static_cast<double>(length - position) * perBlock;
    // Minutes are rounded to the nearest and lowered by one when that overshoots the time left, so
    // they never exceed it: 170 s gives 2.83, rounded 3, and 180 > 170 makes it 2, leaving 50 s.
    double minutes = RoundHalfEven(left / 60);
    if (minutes * 60 > left)
        minutes -= 1;
    double secs = RoundHalfEven(left - minutes * 60);
    // The seconds can round up to a whole minute: 119.6 s gives 1 minute and 59.6, rounded 60,
    // carried over as 2:00.
    if (secs >= 60) {
        secs -= 60;
        minutes += 1;
    }
    return { Percent(position, length), static_cast<std::int64_t>(minutes),
        static_cast<std::int64_t>(secs) };
}

QString EncodeCaption(const EncodeProgress& progress)
{
    // Seconds are padded to two digits with '0', so 3 minutes 7 seconds read "3:07".
    return QStringLiteral("%1%  %2:%3")
        .arg(progress.percent)
        .arg(progress.minutes)
        .arg(progress.seconds, 2, 10, QLatin1Char('0'));
}

QString EncodeCaption(std::int64_t position, std::int64_t length, std::int64_t seconds)
{
    return EncodeCaption(EncodeEstimate(position, length, seconds));
}

} // namespace Progress
