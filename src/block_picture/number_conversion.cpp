// SPDX-License-Identifier: MIT
#include "block_picture/number_conversion.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tintscribe {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the grammar in the header and returns the number's own characters (no blanks, no '+'),
// ready for std::from_chars, which is locale-independent.
std::optional<std::string> Normalise(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    std::string_view t = text.substr(begin, end - begin);

    std::string out;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            out += '-';
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (IsDigit(t[i])) {
            ++digits;
            out += t[i];
        } else if (t[i] == '.' && !point) {
            point = true;
            out += '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            out += t[i];
            ++i;
        }
        std::size_t expDigits = 0;
        for (; i < t.size() && IsDigit(t[i]); ++i, ++expDigits)
            out += t[i];
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    return out;
}

} // namespace

std::optional<double> ToReal(std::string_view text)
{
    const auto normalised = Normalise(text);
    if (!normalised)
        return std::nullopt;
    double value = 0;
    const char* first = normalised->data();
    const char* last = first + normalised->size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ToWholeNumber(std::string_view text)
{
    const auto value = ToReal(text);
    if (!value)
        return std::nullopt;
    // Halves to even, independent of the floating-point environment's rounding mode.
    double rounded = std::round(*value);
    if (std::fabs(*value - std::trunc(*value)) == 0.5 && std::fmod(rounded, 2.0) != 0.0)
        rounded -= std::copysign(1.0, *value);
    if (rounded < std::numeric_limits<std::int32_t>::min()
        || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::optional<int> ToSetting(std::string_view text, int minimum, int maximum)
{
    const auto whole = ToWholeNumber(text);
    if (!whole || *whole < minimum || *whole > maximum)
        return std::nullopt;
    const auto real = ToReal(text);
    if (!real || *real != static_cast<double>(*whole))
        return std::nullopt;
    return *whole;
}

std::string FormatNumber(double value)
{
    if (value == 0)
        return "0"; // also for -0
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

} // namespace tintscribe
