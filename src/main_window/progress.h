#pragma once

#include <QString>

#include <cstdint>

namespace Progress {

// Rounds to the nearest whole number, halves to even (0.5 -> 0, 2.5 -> 2, 59.5 -> 60).
double RoundHalfEven(double value);

// The encoder's caption before the data block whose first byte is at `position` (1-based) of
// `length`, after `seconds` seconds: the whole percentage done, two blanks, and the estimated
// time left as minutes:seconds, e.g. "42%  3:07".
QString EncodeCaption(std::int64_t position, std::int64_t length, std::int64_t seconds);

// The whole percentage, floor(100 * done / total), computed exactly; 0 when there is no total.
std::int64_t Percent(std::int64_t done, std::int64_t total);

} // namespace Progress
