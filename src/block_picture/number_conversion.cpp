// SPDX-License-Identifier: MIT
#include "block_picture/number_conversion.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <version>
#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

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

namespace portable {

std::optional<double> ParseNumber(std::string number)
{
    // strtod reads the locale's decimal separator.
    const char* separator = std::localeconv()->decimal_point;
    if (separator && std::string_view(separator) != ".") {
        if (const auto point = number.find('.'); point != std::string::npos)
            number.replace(point, 1, separator);
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value))
        return std::nullopt;
    // A value too small to hold fails as from_chars fails; subnormal values stand.
    if (value == 0 && errno == ERANGE)
        return std::nullopt;
    return value;
}

namespace {

    // A number's significant digits (no leading or trailing zeros) and the power of ten of the
    // first: digits "375", exponent 0 for 3.75.
    struct Decimal {
        std::string digits;
        int exponent = 0;
    };

    bool ReadsBackAs(const std::string& text, double value)
    {
        return std::strtod(text.c_str(), nullptr) == value;
    }

    Decimal ToDecimal(std::uint64_t digits, int power)
    {
        while (digits % 10 == 0) {
            digits /= 10;
            ++power;
        }
        Decimal decimal { std::to_string(digits), 0 };
        decimal.exponent = power + static_cast<int>(decimal.digits.size()) - 1;
        return decimal;
    }

    // The value rounded to `count` digits: digits x 10^power, and as printf writes it.
    struct Rounded {
        std::uint64_t digits = 0;
        int power = 0;
        std::string text;
    };

    Rounded RoundTo(double value, int count)
    {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, value);
        Rounded rounded { 0, 0, buffer };
        const char* c = buffer;
        for (; *c != 'e'; ++c) {
            if (IsDigit(*c)) // the point is the locale's
                rounded.digits = rounded.digits * 10 + static_cast<std::uint64_t>(*c - '0');
        }
        rounded.power = std::atoi(c + 1) - (count - 1);
        return rounded;
    }

    // The digits of `value` rounded to `count` digits, or of a neighbour of those, that read
    // back as `value`, if any do. Next to a power of two the values that read back lie unevenly
    // around it, so the rounded digits may miss them while a neighbour reads back.
    std::optional<Decimal> ReadingBack(double value, int count)
    {
        const Rounded rounded = RoundTo(value, count);
        if (ReadsBackAs(rounded.text, value))
            return ToDecimal(rounded.digits, rounded.power);
        for (const std::uint64_t neighbour : { rounded.digits + 1, rounded.digits - 1 }) {
            const std::string text = std::to_string(neighbour) + "e" + std::to_string(rounded.power);
            if (neighbour > 0 && ReadsBackAs(text, value))
                return ToDecimal(neighbour, rounded.power);
        }
        return std::nullopt;
    }

    // The fewest digits that read back as `value` (finite, positive), and of those the nearest.
    // Seventeen digits always do, and whatever count does, every larger one does too.
    Decimal Shortest(double value)
    {
        int fewest = 1, most = 17;
        std::optional<Decimal> best;
        while (fewest < most) {
            const int count = (fewest + most) / 2;
            if (auto decimal = ReadingBack(value, count)) {
                best = std::move(decimal);
                most = count;
            } else {
                fewest = count + 1;
            }
        }
        if (best)
            return *best;
        const Rounded rounded = RoundTo(value, most);
        return ToDecimal(rounded.digits, rounded.power);
    }

} // namespace

std::string FormatShortest(double value)
{
    if (!std::isfinite(value))
        return {};
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0)
        return sign + "0";
    const Decimal decimal = Shortest(std::fabs(value));
    const std::string& digits = decimal.digits;
    const int count = static_cast<int>(digits.size());
    const int exponent = decimal.exponent;

    // d.ddde+XX, the exponent of at least two digits.
    std::string scientific = digits.substr(0, 1);
    if (count > 1)
        scientific += "." + digits.substr(1);
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += power;

    // Fixed notation: a whole number with every digit of its exact value, or the digits with
    // the point among them or zeros before them.
    std::string fixed;
    if (exponent >= count - 1) {
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + "."
            + digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // The shorter; fixed notation when both are as long.
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

} // namespace portable

std::optional<double> ToReal(std::string_view text)
{
    const auto normalised = Normalise(text);
    if (!normalised)
        return std::nullopt;
#if defined(__cpp_lib_to_chars)
    double value = 0;
    const char* first = normalised->data();
    const char* last = first + normalised->size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
#else
    return portable::ParseNumber(*normalised);
#endif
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
#if defined(__cpp_lib_to_chars)
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
#else
    return portable::FormatShortest(value);
#endif
}

} // namespace tintscribe
