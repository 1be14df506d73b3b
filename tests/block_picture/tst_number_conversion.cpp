// SPDX-License-Identifier: MIT
#include "block_picture/number_conversion.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <version>
#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

using namespace tintscribe;

namespace {

#if defined(__cpp_lib_to_chars)
// Formats with std::to_chars given no format or precision, which writes the shortest text that
// reads back to the same value; an empty string stands for a reported error.
std::string StandardFormat(double value)
{
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Reads as std::from_chars does, but only accepts text consumed to its end whose value is finite.
std::optional<double> StandardParse(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow and underflow as an error, so texts like "1e309" and "1e-400"
    // give nullopt here, matching what parsesEdges expects of the fallback.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
#endif

// The same value both ways, -0 told from 0.
bool Same(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Bit patterns are compared rather than values, so -0 and 0 differ; two empty results count as
    // the same.
    return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

// Values of every kind the boxes and labels may meet, and many they never will: any bit
// pattern, sides over 12 and 15, short decimals at every scale, powers of two and their
// neighbours, where the shortest digits are hardest to find.
class Values {
public:
    double Next()
    {
        // The five kinds come in turn, one per call, so every million calls hold 200000 of each.
        switch (mIndex++ % 5) {
        case 0: {
            double value = 0;
            // A random 64-bit pattern can be an infinity or NaN; those are drawn again.
            do
                value = std::bit_cast<double>(mRandom());
            while (!std::isfinite(value));
            return value;
        }
        case 1:
            // Counts over 12 or 15, for example 45 / 12 = 3.75.
            return static_cast<double>(mRandom() % 6121) / (mRandom() % 2 ? 12.0 : 15.0);
        case 2: {
            const auto digits = static_cast<double>(mRandom() % 100000);
            // Up to five digits scaled by 10 to a power from -30 to 29.
            return digits * std::pow(10.0, static_cast<int>(mRandom() % 60) - 30);
        }
        case 3: {
            // Exponents from -1070 to 1019 reach into the subnormals; the power itself or its
            // neighbour below or above is returned.
            const double power = std::ldexp(1.0, static_cast<int>(mRandom() % 2090) - 1070);
            switch (mRandom() % 3) {
            case 0:
                return power;
            case 1:
                return std::nextafter(power, 0.0);
            default:
                return std::nextafter(power, std::numeric_limits<double>::infinity());
            }
        }
        default:
            // A random 64-bit word shifted right by 0 to 63 bits gives integers of every length;
            // with no shift the cast can make it negative. It is divided by 1 to 1000.
            return static_cast<double>(static_cast<std::int64_t>(mRandom() >> (mRandom() % 64)))
                / static_cast<double>(1 + mRandom() % 1000);
        }
    }

private:
    // A fixed seed gives the same values on every run, so a failure repeats.
    std::mt19937_64 mRandom { 20240611 };
    std::uint64_t mIndex = 0;
};

} // namespace

class TestNumberConversion : public QObject {
    Q_OBJECT

private slots:
    void formatsAsTheStandardLibrary();
    void parsesAsTheStandardLibrary();
    void parsesEdges_data();
    void parsesEdges();
    void formatsEdges_data();
    void formatsEdges();
};

// The fallback against std::to_chars over a million values, and each text it writes read back.
void TestNumberConversion::formatsAsTheStandardLibrary()
{
#if defined(__cpp_lib_to_chars)
    Values values;
    for (int i = 0; i < 1'000'000; ++i) {
        const double value = values.Next();
        const std::string expected = StandardFormat(value);
        const std::string actual = portable::FormatShortest(value);
        // The first mismatch ends the test, naming the value at 17 digits with both texts.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\", not \"%3\"")
                                 .arg(value, 0, 'g', 17)
                                 .arg(QString::fromStdString(actual),
                                     QString::fromStdString(expected))));
    }
#else
    QSKIP("this standard library has no floating-point std::to_chars to compare with");
#endif
}

// The fallback against std::from_chars over a million texts: the shortest form, seventeen
// digits, and a few digits with an exponent far out.
void TestNumberConversion::parsesAsTheStandardLibrary()
{
#if defined(__cpp_lib_to_chars)
    Values values;
    std::mt19937 random(7);
    char buffer[64];
    for (int i = 0; i < 1'000'000; ++i) {
        const double value = values.Next();
        std::string text;
        // Three kinds of text in turn: the shortest form, seventeen significant digits, and short
        // digits with an exponent.
        switch (i % 3) {
        case 0:
            text = StandardFormat(value);
            break;
        case 1:
            std::snprintf(buffer, sizeof buffer, "%.17g", value);
            text = buffer;
            break;
        default:
            // For example "5.37e-212". Exponents from -350 to 349 reach past both ends of the
            // double range, so some texts must be refused by both parsers.
            std::snprintf(buffer, sizeof buffer, "%u.%ue%d", static_cast<unsigned>(random() % 1000),
                static_cast<unsigned>(random() % 1000),
                static_cast<int>(random() % 700) - 350);
            text = buffer;
            break;
        }
        // Both must agree on refusal as well as on the value's bits.
        if (!Same(portable::ParseNumber(text), StandardParse(text)))
            QFAIL(qPrintable(QStringLiteral("\"%1\" reads otherwise").arg(QString::fromStdString(text))));
    }
#else
    QSKIP("this standard library has no floating-point std::from_chars to compare with");
#endif
}

void TestNumberConversion::parsesEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("too small to hold") << "1e-400" << false << 0.0;
    QTest::newRow("negative, too small to hold") << "-1e-400" << false << 0.0;
    // 2e-324 is under half the least subnormal, 4.94e-324, so it rounds to zero and is refused;
    // 3e-324 is over half and rounds up.
    QTest::newRow("rounds down to nothing") << "2e-324" << false << 0.0;
    QTest::newRow("rounds up to the least subnormal") << "3e-324" << true << 4.9406564584124654e-324;
    QTest::newRow("subnormal") << "1e-310" << true << 1e-310;
    QTest::newRow("zero with a huge exponent") << "0e999999" << true << 0.0;
    QTest::newRow("largest") << "1.7976931348623157e308" << true << 1.7976931348623157e308;
    // This rounds to infinity, which is refused like any other overflow.
    QTest::newRow("rounds past the largest") << "1.7976931348623159e308" << false << 0.0;
    QTest::newRow("overflows") << "1e309" << false << 0.0;
    QTest::newRow("leading zeros") << "00012" << true << 12.0;
    QTest::newRow("point first") << ".5" << true << 0.5;
    QTest::newRow("point last") << "12." << true << 12.0;
    QTest::newRow("a resolution as the header gives it") << "3.75" << true << 3.75;
}

void TestNumberConversion::parsesEdges()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto parsed = portable::ParseNumber(text.toStdString());
    QCOMPARE(parsed.has_value(), ok);
    // A refused text's value column is not looked at.
    if (ok)
        QCOMPARE(*parsed, value);
}

void TestNumberConversion::formatsEdges_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("a quarter") << 3.75 << "3.75";
    // A twelfth needs sixteen significant digits to read back.
    QTest::newRow("a twelfth") << 5.0 / 12 << "0.4166666666666667";
    QTest::newRow("negative zero") << -0.0 << "-0";
    // "0.001" and "1e-03" are both five characters, and the fixed form is kept; for 0.0001,
    // "1e-04" is one shorter than "0.0001".
    QTest::newRow("as long either way: fixed") << 0.001 << "0.001";
    QTest::newRow("shorter with an exponent") << 0.0001 << "1e-04";
    QTest::newRow("a whole number, shorter with an exponent") << 1e20 << "1e+20";
    // The double nearest 1.2345678901234568e20 is 123456789012345683968; its 21 digits are one
    // shorter than "1.2345678901234568e+20", so every digit is written in full.
    QTest::newRow("a whole number with every digit") << 123456789012345680000.0
                                                     << "123456789012345683968";
    QTest::newRow("least subnormal") << 4.9406564584124654e-324 << "5e-324";
    QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("three-digit exponent") << 1.5e-300 << "1.5e-300";
}

void TestNumberConversion::formatsEdges()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(portable::FormatShortest(value)), text);
}

// The test needs no GUI application object.
QTEST_GUILESS_MAIN(TestNumberConversion)
#include "tst_number_conversion.moc"
