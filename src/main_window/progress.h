// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

namespace Progress {

// Rounds to the nearest whole number, halves to even (0.5 -> 0, 2.5 -> 2, 59.5 -> 60).
double RoundHalfEven(double value);

// What the encoder's caption says before the data block whose first byte is at `position`
// (1-based) of `length`, after `seconds` seconds: the whole percentage done and the estimated
// time left in whole minutes and seconds.
struct EncodeProgress {
    std::int64_t percent = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    friend bool operator==(const EncodeProgress&, const EncodeProgress&) = default;
};
EncodeProgress EncodeEstimate(std::int64_t position, std::int64_t length, std::int64_t seconds);

// The caption itself: "42%  3:07".
QString EncodeCaption(const EncodeProgress& progress);
QString EncodeCaption(std::int64_t position, std::int64_t length, std::int64_t seconds);

// The whole percentage, floor(100 * done / total), computed exactly; 0 when there is no total.
std::int64_t Percent(std::int64_t done, std::int64_t total);

} // namespace Progress
