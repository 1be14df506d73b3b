// SPDX-License-Identifier: MIT
#include "block_picture/block_picture.h"
#include "block_picture/block_walk.h"
#include "block_picture/memory_surface.h"
#include "block_picture/number_conversion.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace tintscribe;

namespace {

// Copies the text's bytes into unsigned form, so a char such as 0xE9 becomes 233 instead of a
// negative number before it reaches the encoder, matching the unsigned cast that layout applies
// before EncodeChannel.
std::vector<std::uint8_t> Bytes(const QByteArray& text)
{
    return { text.begin(), text.end() };
}

// Builds a square surface exactly as wide as PictureSidePixels asks for this text and resolution,
// then runs the encoder over it once; every layout and round-trip test starts from this picture.
// For "abc" at resolution 1 the side is 2 pixels: one data block plus the header makes 2 blocks,
// and ceil(sqrt(2)) is 2.
MemorySurface Encode(const QByteArray& text, int resolution, int offset)
{
    const auto bytes = Bytes(text);
    const auto side = BlockEncoder::PictureSidePixels(static_cast<std::int64_t>(bytes.size()),
        resolution);
    MemorySurface surface(side, side);
    BlockEncoder(surface, bytes, resolution, offset).Run();
    return surface;
}

// The colour of block (c, j) at its top-left pixel.
Rgb Block(const MemorySurface& surface, int resolution, int c, int j)
{
    // c counts blocks across and j counts blocks down, so a block's top-left pixel sits at (c *
    // resolution, j * resolution); blocksHoldTheirColourInFull checks that this one pixel stands
    // for the whole block.
    return SplitColor(surface.At(c * resolution, j * resolution));
}

} // namespace

// Each slot ending in _data fills a table through QTest::addColumn and newRow, and QtTest then
// calls the slot of the same name once per row, where QFETCH reads that row; slots without a _data
// partner run once.
class TestBlockPicture : public QObject {
    Q_OBJECT

private slots:
    void wholeNumber_data();
    void wholeNumber();
    void setting_data();
    void setting();
    void real_data();
    void real();
    void pictureSide_data();
    void pictureSide();
    void splitColor_data();
    void splitColor();
    void header_data();
    void header();
    void channelRoundTrip();
    void channelExamples_data();
    void channelExamples();
    void layout_data();
    void layout();
    void abcPicture();
    void blocksHoldTheirColourInFull();
    void sameInputSamePicture();
    void readHeader_data();
    void readHeader();
    void roundTrip_data();
    void roundTrip();
    void decoderStopsAtPictureEnd();
    void decoderCountsNothingWhenOneBlockWide();
    void decoderRefusesBlockSizeZero();
};

void TestBlockPicture::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "10" << true << 10;
    QTest::newRow("blanks around") << "  7\t" << true << 7;
    QTest::newRow("plus sign") << "+3" << true << 3;
    QTest::newRow("negative") << "-3" << true << -3;
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2, while ".6" is past the half
    // and goes to 1.
    QTest::newRow("half rounds to even, down") << "2.5" << true << 2;
    QTest::newRow("half rounds to even, up") << "3.5" << true << 4;
    QTest::newRow("negative half") << "-2.5" << true << -2;
    QTest::newRow("just under a half") << "2.4999" << true << 2;
    QTest::newRow("whole with point") << "10.0" << true << 10;
    QTest::newRow("trailing point") << "12." << true << 12;
    QTest::newRow("leading point") << ".6" << true << 1;
    QTest::newRow("exponent") << "1e2" << true << 100;
    QTest::newRow("negative exponent") << "25E-1" << true << 2;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("int min") << "-2147483648" << true << -2147483647 - 1;
    // 2147483647.4 is accepted because it rounds to int max, while 2147483648 is one past it and
    // refused.
    QTest::newRow("rounds to int max") << "2147483647.4" << true << 2147483647;
    QTest::newRow("past int max") << "2147483648" << false << 0;
    QTest::newRow("past int min") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "1e300" << false << 0;
    QTest::newRow("overflowing exponent") << "1e999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("word") << "ten" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("point only") << "." << false << 0;
    QTest::newRow("two points") << "1.2.3" << false << 0;
    QTest::newRow("comma") << "2,5" << false << 0;
    QTest::newRow("blank inside") << "1 0" << false << 0;
    QTest::newRow("trailing letters") << "10px" << false << 0;
    QTest::newRow("bare exponent") << "1e" << false << 0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0;
    QTest::newRow("infinity") << "inf" << false << 0;
    QTest::newRow("not a number") << "nan" << false << 0;
}

void TestBlockPicture::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto result = ToWholeNumber(text.toStdString());
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(*result, value);
}

// ToSetting is called with the range 1..510 and must accept only whole values inside it; "2.5" is
// refused although it would round to 2, and "0.6" is refused although rounding would land on the
// lowest setting, so no fraction passes by rounding. "10.0" and "5e1" pass because their values
// are whole.
void TestBlockPicture::setting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::newRow("lowest") << "1" << 1;
    QTest::newRow("highest") << "510" << 510;
    QTest::newRow("whole with a point") << "10.0" << 10;
    QTest::newRow("exponent") << "5e1" << 50;
    QTest::newRow("below") << "0" << -1;
    QTest::newRow("above") << "511" << -1;
    QTest::newRow("a fraction rounding inside") << "2.5" << -1;
    QTest::newRow("a fraction rounding to the edge") << "0.6" << -1;
    QTest::newRow("a word") << "ten" << -1;
}

void TestBlockPicture::setting()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    const auto setting = ToSetting(text.toStdString(), 1, 510);
    QCOMPARE(setting.value_or(-1), value);
}

void TestBlockPicture::real_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("fraction") << "3.75" << 3.75;
    QTest::newRow("negative") << " -0.5 " << -0.5;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
}

void TestBlockPicture::real()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto result = ToReal(text.toStdString());
    QVERIFY(result.has_value());
    QCOMPARE(*result, value);
}

// The expected side is in pixels: blocks per side times the resolution read with half-to-even
// rounding. For ten bytes at "10.0": ceil(10 / 3) = 4 data blocks plus the header makes 5,
// ceil(sqrt(5)) = 3 blocks, times 10 gives 30. Resolution text that fails to parse, including a
// value outside 32 bits, yields 0, a negative or zero value is multiplied through unchanged, and
// 511 is not held to the 510 limit.
void TestBlockPicture::pictureSide_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<double>("side");
    QTest::newRow("empty text") << qint64(0) << "1" << 1.0;
    QTest::newRow("one byte") << qint64(1) << "1" << 2.0;
    QTest::newRow("three bytes") << qint64(3) << "1" << 2.0;
    QTest::newRow("nine bytes fill the grid") << qint64(9) << "1" << 2.0;
    QTest::newRow("ten bytes") << qint64(10) << "1" << 3.0;
    QTest::newRow("2.5 rounds to 2") << qint64(10) << "2.5" << 6.0;
    QTest::newRow("10.0") << qint64(10) << "10.0" << 30.0;
    QTest::newRow("negative passes through") << qint64(0) << "-3" << -3.0;
    QTest::newRow("zero") << qint64(10) << "0" << 0.0;
    QTest::newRow("word") << qint64(10) << "abc" << 0.0;
    QTest::newRow("empty resolution") << qint64(10) << "" << 0.0;
    QTest::newRow("outside 32 bits") << qint64(10) << "3000000000" << 0.0;
    QTest::newRow("unchecked 511") << qint64(1) << "511" << 1022.0;
    // ceil(sqrt(ceil(L / 3) + 1)) exactly at a square: 3 * 99 bytes give 100 blocks, 10 a side.
    QTest::newRow("exact square") << qint64(297) << "1" << 10.0;
    QTest::newRow("one past a square") << qint64(298) << "1" << 11.0;
    // A mebibyte: 1048576 / 3 rounds up to 349526 blocks, plus the header 349527, whose root 591.2
    // rounds up to 592. For 98303 bytes: 32768 + 1 = 32769, just above 181 squared = 32761, so
    // 182.
    QTest::newRow("a mebibyte") << qint64(1 << 20) << "1" << 592.0;
    QTest::newRow("98303 bytes") << qint64(98303) << "1" << 182.0;
}

void TestBlockPicture::pictureSide()
{
    QFETCH(qint64, length);
    QFETCH(QString, resolution);
    QFETCH(double, side);
    QCOMPARE(GetPictureSide(length, resolution.toStdString()), side);
}

// SplitColor unpacks a colour packed as red + 256 * green + 65536 * blue and turns -1, a read
// outside the canvas, into white.
void TestBlockPicture::splitColor_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("outside the canvas") << -1 << 255 << 255 << 255;
    QTest::newRow("packed") << (10 + 256 * 20 + 65536 * 30) << 10 << 20 << 30;
    QTest::newRow("white") << 0xFFFFFF << 255 << 255 << 255;
    QTest::newRow("black") << 0 << 0 << 0 << 0;
}

void TestBlockPicture::splitColor()
{
    QFETCH(int, color);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QCOMPARE(SplitColor(color), (Rgb { red, green, blue }));
}

// HeaderColor keeps the offset in green and spreads the twips value over red and blue: red takes
// up to 255 and blue the rest, each capped at 255. So 504 gives red 255 and blue 249, and any
// value from 510 up gives 255 in both, which makes 516 and 6120 indistinguishable by colour.
void TestBlockPicture::header_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("blue");
    QTest::newRow("resolution 1") << 12 << 7 << 12 << 0;
    QTest::newRow("255 fits in red") << 255 << 0 << 255 << 0;
    QTest::newRow("256 spills into blue") << 256 << 0 << 255 << 1;
    QTest::newRow("resolution 42") << 504 << 254 << 255 << 249;
    QTest::newRow("510 is the most it holds") << 510 << 0 << 255 << 255;
    QTest::newRow("resolution 43 saturates") << 516 << 3 << 255 << 255;
    QTest::newRow("resolution 510 saturates") << 6120 << 3 << 255 << 255;
}

void TestBlockPicture::header()
{
    QFETCH(int, twips);
    QFETCH(int, offset);
    QFETCH(int, red);
    QFETCH(int, blue);
    QCOMPARE(SplitColor(HeaderColor(twips, offset)), (Rgb { red, offset, blue }));
}

// EncodeChannel adds the offset and wraps modulo 255, so every stored value stays in 0..254 and
// 255 is left for the end marker; code 255 therefore lands where code 0 does and reads back as 0.
// The loops cover every offset 0..254 with every code 0..255.
void TestBlockPicture::channelRoundTrip()
{
    for (int offset = 0; offset <= 254; ++offset) {
        for (int code = 0; code <= 255; ++code) {
            const int stored = EncodeChannel(code, offset);
            QVERIFY2(stored >= 0 && stored <= 254,
                qPrintable(QStringLiteral("code %1 offset %2 stored as %3")
                               .arg(code)
                               .arg(offset)
                               .arg(stored)));
            QCOMPARE(DecodeChannel(stored, offset), code == 255 ? 0 : code);
        }
    }
    // Codes from a double-byte code page can be negative; they fold like any other.
    QCOMPARE(EncodeChannel(-3, 0), 252);
}

// 250 + 10 = 260 wraps to 260 - 255 = 5 and decoding subtracts the offset back to 250; 1 + 254 =
// 255 wraps to 0, and 0 - 254 wraps up to 1.
void TestBlockPicture::channelExamples_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("250 + 10 wraps to 5") << 250 << 10 << 5 << 250;
    QTest::newRow("255 with offset 0 comes back as 0") << 255 << 0 << 0 << 0;
    QTest::newRow("1 with offset 254 is stored as 0") << 1 << 254 << 0 << 1;
}

void TestBlockPicture::channelExamples()
{
    QFETCH(int, code);
    QFETCH(int, offset);
    QFETCH(int, stored);
    QFETCH(int, read);
    QCOMPARE(EncodeChannel(code, offset), stored);
    QCOMPARE(DecodeChannel(stored, offset), read);
}

// Where the marker and the fill go, block by block, at resolution 1 and 3.
void TestBlockPicture::layout_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("side");
    QTest::newRow("1 byte") << QByteArray("A") << 1 << 5 << 2;
    QTest::newRow("1 byte, resolution 3") << QByteArray("A") << 3 << 5 << 2;
    QTest::newRow("3 bytes") << QByteArray("abc") << 1 << 0 << 2;
    QTest::newRow("9 bytes") << QByteArray("abcdefghi") << 1 << 9 << 2;
    QTest::newRow("10 bytes") << QByteArray("abcdefghij") << 1 << 0 << 3;
    QTest::newRow("10 bytes, resolution 3") << QByteArray("abcdefghij") << 3 << 200 << 3;
}

void TestBlockPicture::layout()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    QFETCH(int, side);
    const auto surface = Encode(text, resolution, offset);
    // ScaleWidth counts twelve units per pixel, so a 2-block side at resolution 3 must measure 2 *
    // 3 * 12 = 72.
    QCOMPARE(surface.ScaleWidth(), std::int64_t(side) * resolution * 12);

    auto code = [&](int i) { return EncodeChannel(static_cast<std::uint8_t>(text[i]), offset); };
    const int length = int(text.size());
    // Three bytes per block, rounded up: 10 bytes need 4 data blocks, which follow the header in
    // row-major order as q = 1..4.
    const int data = (length + 2) / 3;
    // Block 0 is the header, holding resolution * 12 across red and blue and the offset in green.
    QCOMPARE(Block(surface, resolution, 0, 0), SplitColor(HeaderColor(resolution * 12, offset)));
    for (int q = 1; q <= data; ++q) {
        const Rgb rgb = Block(surface, resolution, q % side, q / side);
        const int channels[3] = { rgb.red, rgb.green, rgb.blue };
        for (int c = 0; c < 3; ++c) {
            // Channel c of block q holds byte 3 * (q - 1) + c, and the channel right after the
            // last byte holds the 255 marker; channels past the marker are not checked here.
            const int i = 3 * (q - 1) + c;
            if (i < length)
                QCOMPARE(channels[c], code(i));
            else if (i == length)
                QCOMPARE(channels[c], 255);
        }
    }
    // The fill repeats the top: each fill block copies the block j0 rows higher, j0 the row of
    // the first fill block; that block takes the marker in red when the data left none.
    const int first = data + 1;
    // For 10 bytes on a 3-block side, first is 5 and j0 is 1, so block (2, 1) copies (2, 0) and
    // (0, 2) copies the data block (0, 1). For 9 bytes on a 2-block side first is 4, equal to side
    // * side, so there is no fill block and no marker.
    const int j0 = first / side;
    for (int q = first; q < side * side; ++q) {
        const int c = q % side, j = q / side;
        Rgb expected = Block(surface, resolution, c, j - j0);
        // When length is a multiple of 3 the last data block is full, so the marker moves into red
        // of the first fill block; for "abc" this turns the copied header (12, 0, 0) into (255, 0,
        // 0).
        if (q == first && length % 3 == 0)
            expected.red = 255;
        QCOMPARE(Block(surface, resolution, c, j), expected);
    }
}

// The three-letter text at resolution 1: header, the letters, the marker block, a copy.
void TestBlockPicture::abcPicture()
{
    // Red 12 is resolution 1 times 12, and with offset 0 each letter is stored as its own code.
    const auto surface = Encode("abc", 1, 0);
    QCOMPARE(SplitColor(surface.At(0, 0)), (Rgb { 12, 0, 0 }));
    QCOMPARE(SplitColor(surface.At(1, 0)), (Rgb { 'a', 'b', 'c' }));
    QCOMPARE(SplitColor(surface.At(0, 1)), (Rgb { 255, 0, 0 }));
    QCOMPARE(SplitColor(surface.At(1, 1)), (Rgb { 'a', 'b', 'c' }));
}

// Every pixel of every block, not just its top-left one, holds the block's colour once the
// picture is complete.
void TestBlockPicture::blocksHoldTheirColourInFull()
{
    const int r = 4;
    const auto surface = Encode("The quick brown fox", r, 17);
    // 19 bytes need 7 data blocks plus the header, 8 in all, so the side is 3 blocks of 4 by 4
    // pixels; dividing ScaleWidth by 12 and by r recovers that 3.
    const auto side = surface.ScaleWidth() / 12 / r;
    for (int j = 0; j < side; ++j)
        for (int c = 0; c < side; ++c)
            for (int v = 0; v < r; ++v)
                for (int u = 0; u < r; ++u)
                    QCOMPARE(surface.At(c * r + u, j * r + v), surface.At(c * r, j * r));
}

void TestBlockPicture::sameInputSamePicture()
{
    // "A" leaves one random value after its marker: the same each time.
    const auto a = Encode("A", 1, 0);
    const auto b = Encode("A", 1, 0);
    // Pixel (1, 0) is the single data block of "A": red holds the letter, green the marker, and
    // blue is the leftover the two runs must agree on.
    QCOMPARE(a.At(1, 0), b.At(1, 0));
}

// In rows where red plus blue divided by run is 12 or 15 the text is the run itself (36 / 3, 45 /
// 3, 15 / 1), and the saturated 510 reads as its run of 100; in the other rows it is red plus blue
// over 12: 45 / 12 = 3.75, 30 / 12 = 2.5, 12 / 12 = 1, 6 / 12 = 0.5.
void TestBlockPicture::readHeader_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("blue");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resolution");
    QTest::newRow("120 dpi") << 36 << 0 << 3 << "3" << 3;
    QTest::newRow("96 dpi") << 45 << 0 << 3 << "3" << 3;
    QTest::newRow("96 dpi, resolution 1") << 15 << 0 << 1 << "1" << 1;
    QTest::newRow("saturated") << 255 << 255 << 100 << "100" << 100;
    QTest::newRow("run swallowed by a same-coloured block") << 12 << 0 << 2 << "1" << 1;
    QTest::newRow("fraction shows") << 45 << 0 << 7 << "3.75" << 4;
    QTest::newRow("half rounds to even") << 30 << 0 << 9 << "2.5" << 2;
    QTest::newRow("block size 0") << 0 << 0 << 1 << "0" << 0;
    QTest::newRow("six twips round to 0") << 6 << 0 << 4 << "0.5" << 0;
}

void TestBlockPicture::readHeader()
{
    QFETCH(int, red);
    QFETCH(int, blue);
    QFETCH(int, run);
    QFETCH(QString, text);
    QFETCH(int, resolution);
    // MakeColor packs red, green 7 and blue, so every row expects offset 7 back from green; the
    // whole resolution is the text rounded half to even, as 3.75 to 4, 2.5 to 2 and 0.5 to 0.
    const auto reading = ReadHeader(MakeColor(red, 7, blue), run);
    QCOMPARE(QString::fromStdString(reading.resolutionText), text);
    QCOMPARE(reading.resolution, resolution);
    QCOMPARE(reading.offset, 7);
}

void TestBlockPicture::roundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    // Byte values 0 through 254 only: 255 would come back as 0, as channelRoundTrip shows.
    const QByteArray all = [] {
        QByteArray bytes;
        for (int b = 0; b < 255; ++b)
            bytes.append(char(b));
        return bytes;
    }();
    // Resolutions 42 and 43 sit on either side of the header's 510 ceiling (504 and 516), and
    // offsets 0 and 254 are the ends of the offset range; the 255-byte text fills 85 data blocks
    // on a 10-block side.
    for (int resolution : { 1, 2, 3, 42, 43 }) {
        for (int offset : { 0, 37, 254 }) {
            const QByteArray tag = QByteArray::number(resolution) + "/" + QByteArray::number(offset);
            QTest::newRow(tag + " one byte") << QByteArray("x") << resolution << offset;
            QTest::newRow(tag + " two bytes") << QByteArray("xy") << resolution << offset;
            QTest::newRow(tag + " nine bytes") << QByteArray("123456789") << resolution << offset;
            QTest::newRow(tag + " every byte") << all << resolution << offset;
        }
    }
}

void TestBlockPicture::roundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    const auto surface = Encode(text, resolution, offset);
    // Resolution 43 has the same saturated header colour as any larger resolution, so reading it
    // back here relies on more of the surface than the header colour.
    const HeaderReading header = ReadHeader(surface);
    QCOMPARE(header.resolution, resolution);
    QCOMPARE(header.offset, offset);
    // The decoder takes the values read back from the header rather than the ones used to encode,
    // so the decode also depends on that reading.
    BlockDecoder decoder(surface, header.resolution, header.offset);
    // Count gives the text length from the picture before any block is decoded.
    QCOMPARE(decoder.Count(), text.size());
    decoder.Run();
    QCOMPARE(QByteArray::fromStdString(decoder.Text()), text);
}

// Nine bytes fill the grid: no marker, the walk ends with the picture.
void TestBlockPicture::decoderStopsAtPictureEnd()
{
    // Nine bytes fill blocks 1..3 of a 2 by 2 grid. DecodeBlock returns true for the first two and
    // false for the one that ends the picture, yet that last block is still decoded, since all
    // nine letters are in Text; later calls keep returning false.
    const auto surface = Encode("abcdefghi", 1, 3);
    BlockDecoder decoder(surface, 1, 3);
    QCOMPARE(decoder.Count(), 9);
    QVERIFY(decoder.DecodeBlock());
    QVERIFY(decoder.DecodeBlock());
    QVERIFY(!decoder.DecodeBlock());
    QCOMPARE(decoder.Text(), std::string("abcdefghi"));
    QVERIFY(!decoder.DecodeBlock());
}

void TestBlockPicture::decoderCountsNothingWhenOneBlockWide()
{
    // A surface one pixel wide holds only the header block in its first row, and the decoder must
    // count no text from it.
    MemorySurface surface(1, 5);
    surface.Set(0, 0, HeaderColor(12, 0));
    BlockDecoder decoder(surface, 1, 0);
    QCOMPARE(decoder.Count(), 0);
}

void TestBlockPicture::decoderRefusesBlockSizeZero()
{
    MemorySurface surface(4, 4);
    // Block size 0, which readHeader_data shows a header can yield, must give a count of 0, no
    // decoded block and empty text.
    BlockDecoder decoder(surface, 0, 0);
    QCOMPARE(decoder.Count(), 0);
    QVERIFY(!decoder.DecodeBlock());
    QVERIFY(decoder.Text().empty());
}

// QTEST_APPLESS_MAIN builds main without an application object and runs the private slots of
// TestBlockPicture.
QTEST_APPLESS_MAIN(TestBlockPicture)
#include "tst_block_picture.moc"
