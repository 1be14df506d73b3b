// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintscribe {

// Our number conversion, the same for every box and for the command line.
//
// A number is: optional blanks, an optional sign (+ or -), digits with at most one decimal
// point ("12", "12.", ".5", "12.50"), an optional exponent ("e" or "E", an optional sign, at
// least one digit), optional blanks. Blanks are spaces and tabs. The decimal separator is
// always "." whatever the locale; thousands separators, hexadecimal, "inf" and "nan" are not
// numbers. Anything else fails.

// The text's value as a real number, or nothing when it is not a number (or overflows).
std::optional<double> ToReal(std::string_view text);

// The text's value rounded to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2), or nothing when it is not a number or the rounded value lies outside the
// 32-bit signed range.
std::optional<std::int32_t> ToWholeNumber(std::string_view text);

// A setting as the main window and the command-line tool accept it: a whole number (its value
// as a real number is whole: "10" and "10.0", not "2.5") within [minimum, maximum]; otherwise
// nothing.
std::optional<int> ToSetting(std::string_view text, int minimum, int maximum);

// A real number the way the boxes and labels show it: its shortest decimal form ("3", "-3",
// "3.75"); whole numbers of 15 digits or fewer without an exponent.
std::string FormatNumber(double value);

// The conversions under ToReal and FormatNumber written over strtod and printf, for a standard
// library without floating-point std::from_chars and std::to_chars (emscripten's libc++), where
// ToReal and FormatNumber use them. They give what those give.
namespace portable {

    // The value of a number as ToReal's check of the grammar leaves it (digits, one '.', an
    // exponent, a '-'), or nothing when it overflows or is too small to hold (subnormal values
    // stand).
    std::optional<double> ParseNumber(std::string number);

    // The shortest decimal form that reads back as `value`: as printf's %f or %e, whichever is
    // shorter (%f when both are as long), a whole number in %f with every digit of its value.
    std::string FormatShortest(double value);

} // namespace portable

} // namespace tintscribe
