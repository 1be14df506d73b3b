// SPDX-License-Identifier: MIT
// Pictures shown at a display scale: read exactly where every block still carries its colour,
// refused where smoothing blended the blocks, never read as other bytes. The smoothing detector
// on made-up lines of pixels.

#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "fixtures/picture_files.h"
#include "block_picture/picture_reading.h"
#include "fixtures/points_only.h"
#include "block_picture/smoothing.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

#include <cmath>
#include <random>

using namespace tintscribe;
using Lines = std::vector<std::vector<std::uint32_t>>;

namespace {

std::uint32_t Colour(int red, int green, int blue)
{
    return static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8
        | static_cast<std::uint32_t>(blue);
}

int ChannelOf(std::uint32_t rgb, int channel)
{
    return static_cast<int>((rgb >> (8 * (2 - channel))) & 255);
}

// A line of `length` random colours, the same every time for one seed.
std::vector<std::uint32_t> RandomLine(std::size_t length, std::mt19937& random)
{
    std::vector<std::uint32_t> line(length);
    for (std::uint32_t& pixel : line)
        pixel = Colour(random() % 256, random() % 256, random() % 256);
    return line;
}

// The line enlarged to `length` pixels by mixing its two nearest pixels, as a display's
// smoothing does (pixel middles on pixel middles), each channel rounded.
std::vector<std::uint32_t> Smoothed(const std::vector<std::uint32_t>& line, std::size_t length)
{
    std::vector<std::uint32_t> out(length);
    const auto n = static_cast<double>(line.size());
    for (std::size_t x = 0; x < length; ++x) {
        const double u = std::clamp(
            (static_cast<double>(x) + 0.5) * n / static_cast<double>(length) - 0.5, 0.0, n - 1);
        const auto i = std::min(static_cast<std::size_t>(u), line.size() - 2);
        const double f = u - static_cast<double>(i);
        int channels[3];
        for (int c = 0; c < 3; ++c)
            channels[c] = static_cast<int>(
                std::lround((1 - f) * ChannelOf(line[i], c) + f * ChannelOf(line[i + 1], c)));
        out[x] = Colour(channels[0], channels[1], channels[2]);
    }
    return out;
}

// Each pixel taken `side` times over.
std::vector<std::uint32_t> Widened(const std::vector<std::uint32_t>& line, std::size_t side)
{
    std::vector<std::uint32_t> out;
    for (const std::uint32_t pixel : line)
        out.insert(out.end(), side, pixel);
    return out;
}

// The rows (or columns) of a picture.
Lines LinesOf(const QImage& picture, bool down)
{
    Lines lines;
    const int count = down ? picture.width() : picture.height();
    const int length = down ? picture.height() : picture.width();
    for (int a = 0; a < count; ++a) {
        std::vector<std::uint32_t>& line = lines.emplace_back();
        for (int x = 0; x < length; ++x)
            line.push_back(picture.pixel(down ? a : x, down ? x : a) & 0xffffffu);
    }
    return lines;
}

using PictureFiles::Sample;

// Words picked at random, as a text people write.
QByteArray Words(int length, unsigned seed)
{
    static const char* const words[] = { "colour", "block", "the", "picture", "of", "a", "scaled",
        "display", "sent", "text", "reads", "back", "and", "window", "line" };
    std::mt19937 random(seed);
    QByteArray text;
    while (text.size() < length) {
        text += words[random() % std::size(words)];
        text += random() % 9 == 0 ? ".\n" : " ";
    }
    return text.left(length);
}

QByteArray Repeated(const QByteArray& phrase, int length)
{
    QByteArray text;
    while (text.size() < length)
        text += phrase;
    return text.left(length);
}

QByteArray Ascending(int length)
{
    QByteArray text(length, '\0');
    for (int i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

QByteArray Decoded(const BlockSurface& surface, const PictureReading& reading)
{
    BlockDecoder decoder(surface, reading);
    decoder.Run();
    return QByteArray::fromStdString(decoder.Text());
}

} // namespace

Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Error)

class TestScaled : public QObject {
    Q_OBJECT
private slots:
    void blendsRecognised_data();
    void blendsRecognised();
    void othersNotRecognised_data();
    void othersNotRecognised();
    void picturesOfBlendsRecognised_data();
    void picturesOfBlendsRecognised();
    void asMadeNeverBlends_data();
    void asMadeNeverBlends();
    void asMadeAtOnePixelReads_data();
    void asMadeAtOnePixelReads();
    void fullGridsRead_data();
    void fullGridsRead();
    void readOrRefuse_data();
    void readOrRefuse();
    void middlePixelsReadOrRefuse_data();
    void middlePixelsReadOrRefuse();
    void recompressedHeaderOfOnePixel_data();
    void recompressedHeaderOfOnePixel();
};
void TestScaled::blendsRecognised_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<double>("scale");
    for (const int blocks : { 7, 12, 40, 300 }) {
        for (const double scale : { 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75 }) {
            QTest::newRow(qPrintable(QStringLiteral("%1 blocks x %2").arg(blocks).arg(scale)))
                << blocks << scale;
        }
    }
}

// Lines of random blocks enlarged with smoothing are recognised, with their block count.
void TestScaled::blendsRecognised()
{
    QFETCH(int, blocks);
    QFETCH(double, scale);
    std::mt19937 random(static_cast<unsigned>(blocks * 100 + scale * 10));
    const auto length = static_cast<std::size_t>(std::lround(blocks * scale));
    Lines lines;
    for (int i = 0; i < 8; ++i)
        lines.push_back(Smoothed(RandomLine(static_cast<std::size_t>(blocks), random), length));
    QCOMPARE(reading::BlendedBlocks(lines), blocks);
    for (const auto& line : lines) {
        const reading::LineFit fit = reading::FitBlends(line, blocks);
        QVERIFY2(reading::Explains(fit), qPrintable(QStringLiteral("rms %1").arg(fit.rms)));
    }
}

void TestScaled::othersNotRecognised_data()
{
    QTest::addColumn<Lines>("lines");
    std::mt19937 random(7);
    auto many = [&](auto make) {
        Lines lines;
        for (int i = 0; i < 8; ++i)
            lines.push_back(make(i));
        return lines;
    };
    for (const std::size_t length : { 9, 40, 400 }) {
        const QString at = QStringLiteral(", %1 px").arg(length);
        QTest::newRow(qPrintable("random" + at))
            << many([&](int) { return RandomLine(length, random); });
        for (const std::size_t side : { 2, 3, 4 }) {
            QTest::newRow(qPrintable(QStringLiteral("blocks of %1").arg(side) + at))
                << many([&](int) { return Widened(RandomLine(length / side, random), side); });
        }
        QTest::newRow(qPrintable("one colour" + at)) << many(
            [&](int i) { return std::vector<std::uint32_t>(length, Colour(40 + i, 200, 17)); });
        QTest::newRow(qPrintable("gradient" + at)) << many([&](int i) {
            std::vector<std::uint32_t> line;
            for (std::size_t x = 0; x < length; ++x) {
                const int v = static_cast<int>(x * 255 / length);
                line.push_back(Colour(v, 255 - v, (v + 40 * i) % 256));
            }
            return line;
        });
        // Light that changes slowly, and a camera's noise on it.
        QTest::newRow(qPrintable("photo" + at)) << many([&](int i) {
            std::vector<std::uint32_t> line;
            for (std::size_t x = 0; x < length; ++x) {
                const int light = static_cast<int>(60 * std::sin((x + 13.0 * i) / 17.0));
                const int noise = static_cast<int>(random() % 7);
                line.push_back(
                    Colour(120 + light + noise, 110 + light / 2 + noise, 90 - light / 3));
            }
            return line;
        });
        QTest::newRow(qPrintable("nearest x 1.5" + at)) << many([&](int) {
            std::vector<std::uint32_t> source = RandomLine(length * 2 / 3, random), line;
            for (std::size_t x = 0; x < length; ++x)
                line.push_back(source[std::min(x * 2 / 3, source.size() - 1)]);
            return line;
        });
    }
}

// Lines that are no blends of 1-pixel blocks: random colours, blocks of 2 pixels and more,
// one colour, gradients, a photo, a nearest-neighbour enlargement.
void TestScaled::othersNotRecognised()
{
    QFETCH(Lines, lines);
    QVERIFY(reading::BlendedBlocks(lines) <= 0);
    QVERIFY(!reading::ShowsBlendedBlocks(lines, lines, lines));
}

void TestScaled::picturesOfBlendsRecognised_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("scale");
    const QByteArray words = Words(3000, 1);
    for (const double scale : { 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75 }) {
        QTest::newRow(qPrintable(QStringLiteral("words x %1").arg(scale))) << words << scale;
        QTest::newRow(qPrintable(QStringLiteral("short x %1").arg(scale)))
            << QByteArray("Hello there, a short text.") << scale;
    }
}

// Whole pictures of 1-pixel blocks, smoothed by Qt: both their rows and their columns.
void TestScaled::picturesOfBlendsRecognised()
{
    QFETCH(QByteArray, text);
    QFETCH(double, scale);
    const QImage made = PictureFiles::BlockPicture(text, 1, 0);
    const int side = qRound(made.width() * scale);
    const QImage shown = made.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(reading::ShowsBlendedBlocks(
        LinesOf(shown, false), LinesOf(shown, true), LinesOf(shown, false)));
}

void TestScaled::asMadeNeverBlends_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    for (const int resolution : { 1, 2, 3 }) {
        const QString r = QStringLiteral(", r %1").arg(resolution);
        QTest::newRow(qPrintable("random" + r)) << Sample(3000, 4) << resolution;
        QTest::newRow(qPrintable("words" + r)) << Words(3000, 2) << resolution;
        QTest::newRow(qPrintable("ascending" + r)) << Ascending(3000) << resolution;
        QTest::newRow(qPrintable("one byte" + r)) << QByteArray(3000, 'x') << resolution;
        QTest::newRow(qPrintable("phrase" + r))
            << Repeated("the same phrase again, ", 3000) << resolution;
        // Fills its grid exactly: no end marker.
        QTest::newRow(qPrintable("grid full" + r)) << Ascending(3 * (32 * 32 - 1)) << resolution;
    }
}

// Pictures as made are no blends, whatever their text.
void TestScaled::asMadeNeverBlends()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    const QImage made = PictureFiles::BlockPicture(text, resolution, 5);
    QVERIFY(!reading::ShowsBlendedBlocks(
        LinesOf(made, false), LinesOf(made, true), LinesOf(made, false)));
}

void TestScaled::asMadeAtOnePixelReads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("longest");
    QTest::newRow("ascending letters") << Ascending(400) << 400;
    QTest::newRow("one repeated byte") << QByteArray(400, 'e') << 400;
    QTest::newRow("words") << Words(400, 3) << 400;
    QTest::newRow("repeated phrase") << Repeated("a phrase, ", 400) << 400;
}

// Every length of these texts at resolution 1 reads as made: never taken for a blend.
void TestScaled::asMadeAtOnePixelReads()
{
    QFETCH(QByteArray, text);
    QFETCH(int, longest);
    for (int length = 1; length <= longest; ++length) {
        const QByteArray bytes = text.left(length);
        Canvas canvas;
        canvas.SetPicture(PictureFiles::BlockPicture(bytes, 1, 3));
        const FoundReading found = FindReading(canvas);
        QVERIFY2(found.error == Error::None && !found.reading.Rescaled(),
            qPrintable(QStringLiteral("%1 bytes: %2")
                           .arg(length)
                           .arg(QString::fromUtf8(ErrorMessage(found.error).data()))));
        QCOMPARE(Decoded(canvas, found.reading), bytes);
    }
}

void TestScaled::fullGridsRead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("ascending letters") << Ascending(3 * (160 * 160 - 1));
    QTest::newRow("ascending digits") << Repeated("0123456789", 3 * (160 * 160 - 1));
    QTest::newRow("one repeated byte") << QByteArray(3 * (80 * 80 - 1), 'e');
    QTest::newRow("words") << Words(3 * (80 * 80 - 1), 6);
    QTest::newRow("random") << Sample(3 * (80 * 80 - 1), 6);
    QTest::newRow("repeated phrase") << Repeated("a phrase, ", 3 * (80 * 80 - 1));
}

// Texts that fill their grid exactly leave no end marker to check the reading by: every such
// picture of 1-pixel blocks, 2 to 160 a side, reads as made.
void TestScaled::fullGridsRead()
{
    QFETCH(QByteArray, text);
    for (int side = 2; side <= 160; ++side) {
        const QByteArray bytes = text.left(3 * (side * side - 1));
        if (bytes.size() < 3 * (side * side - 1))
            break;
        Canvas canvas;
        canvas.SetPicture(PictureFiles::BlockPicture(bytes, 1, 3));
        const FoundReading found = FindReading(canvas);
        QVERIFY2(found.error == Error::None && !found.reading.Rescaled(),
            qPrintable(QStringLiteral("%1 a side: %2")
                           .arg(side)
                           .arg(QString::fromUtf8(ErrorMessage(found.error).data()))));
        QCOMPARE(Decoded(canvas, found.reading), bytes);
    }
}

void TestScaled::readOrRefuse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<Error>("expected"); // None: read exactly
    QTest::addColumn<QByteArray>("read"); // what it reads, when not the text itself

    const QByteArray shortText = "Hello there, a short text.";
    const QByteArray words = Words(3000, 5);
    const QByteArray phrase = Repeated("The same phrase, over and over. ", 3000);
    const QByteArray oneByte(3000, 'e');
    const struct {
        const char* name;
        QByteArray text;
    } texts[] = { { "short", shortText }, { "words", words }, { "phrase", phrase },
        { "one byte", oneByte } };
    const Error exact = Error::None, shown = Error::ShownAtScale, altered = Error::Altered,
                noBlocks = Error::NoBlockPicture;
    for (const auto& [name, text] : texts) {
        for (const int r : { 1, 2, 3, 4, 8 }) {
            for (const double scale : { 1.25, 1.5, 1.75, 2.0, 2.5, 3.0 }) {
                for (const bool smooth : { true, false }) {
                    Error expected = exact;
                    QByteArray read = text;
                    if (text == oneByte && r == 1 && !smooth && scale == 1.5)
                        // Pixel for pixel the picture made of another text (6807 bytes, 'e' but
                        // where a repeated column repeats the header): no reader can tell it from
                        // that one, which reads as made.
                        read = QByteArray();
                    else if (smooth && r == 1)
                        expected = shown; // every pixel a blend of blocks
                    else if (text == oneByte)
                        expected = altered; // nearly one colour: too few edges to find a grid
                    else if (text == phrase && smooth && r == 2 && scale == 1.25)
                        expected = noBlocks; // blocks of 2.5 pixels, whose rows repeat
                    else if (smooth && r * scale < 3)
                        expected = altered; // no pixel of a block keeps its colour
                    QTest::newRow(qPrintable(QStringLiteral("%1, r %2, %3 x %4")
                                                 .arg(QLatin1String(name))
                                                 .arg(r)
                                                 .arg(smooth ? "smooth" : "nearest")
                                                 .arg(scale)))
                        << text << r << scale << smooth << expected << read;
                }
            }
        }
    }
}

// The project's own pictures shown at a display scale, smoothed or not: read exactly, or refused
// with the sentence that says why; never other bytes.
void TestScaled::readOrRefuse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(double, scale);
    QFETCH(bool, smooth);
    QFETCH(Error, expected);
    QFETCH(QByteArray, read);

    const QImage made = PictureFiles::BlockPicture(text, resolution, 9);
    const int side = qRound(made.width() * scale);
    Canvas canvas;
    canvas.SetPicture(made.scaled(side, side, Qt::IgnoreAspectRatio,
        smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
    const FoundReading found = FindReading(canvas);
    if (found.error == Error::None && read.isEmpty()) {
        const QByteArray got = Decoded(canvas, found.reading);
        QCOMPARE(PictureFiles::BlockPicture(got, found.reading.header.resolution,
                     found.reading.header.offset),
            canvas.Image().convertToFormat(QImage::Format_RGB32));
    } else if (found.error == Error::None) {
        QCOMPARE(found.reading.count, read.size());
        QCOMPARE(Decoded(canvas, found.reading), read);
        QCOMPARE(Decoded(PointsOnly(canvas), found.reading), read);
    }
    QCOMPARE(found.error, expected);
}

void TestScaled::middlePixelsReadOrRefuse_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("mostRead");
    const QByteArray words = Words(1200, 11);
    const QByteArray ascending = Ascending(1200);
    for (const auto& [r, scale] :
        { std::pair { 2, 1.5 }, std::pair { 2, 1.6 }, std::pair { 2, 1.75 }, std::pair { 2, 1.9 },
            std::pair { 3, 1.1 }, std::pair { 3, 1.25 } }) {
        QTest::newRow(qPrintable(QStringLiteral("words, r %1 x %2").arg(r).arg(scale)))
            << r << scale << words << true;
        // Neighbouring blocks a few levels apart: a middle read a pixel off reads too.
        QTest::newRow(qPrintable(QStringLiteral("ascending, r %1 x %2").arg(r).arg(scale)))
            << r << scale << ascending << (r == 3 || scale < 1.7);
    }
}

// Blocks shown 3 to 4 pixels wide with smoothing keep their colour at their middle pixel only.
// Texts long enough for their fill to confirm a reading at one pixel a block (over 40 bytes)
// read exactly there, half of them or more where neighbouring blocks differ well; the rest
// (where a middle read a pixel off reads too), and shorter texts, are refused as altered,
// never read as other bytes.
void TestScaled::middlePixelsReadOrRefuse()
{
    QFETCH(int, resolution);
    QFETCH(double, scale);
    QFETCH(QByteArray, text);
    QFETCH(bool, mostRead);
    int tried = 0;
    QList<int> refused;
    for (int length = 1; length <= text.size(); length += length < 40 ? 1 : 37) {
        const QByteArray bytes = text.left(length);
        const QImage made = PictureFiles::BlockPicture(bytes, resolution, 9);
        const int side = qRound(made.width() * scale);
        Canvas canvas;
        canvas.SetPicture(made.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const FoundReading found = FindReading(canvas);
        tried += length > 40 ? 1 : 0;
        if (found.error == Error::None) {
            QVERIFY2(Decoded(canvas, found.reading) == bytes,
                qPrintable(
                    QStringLiteral("%1 bytes read as other bytes: rule %2, %3 blocks of %4, %5 px")
                        .arg(length)
                        .arg(found.reading.byRule)
                        .arg(found.reading.grid.columns)
                        .arg(found.reading.grid.pitchX)
                        .arg(side)));
            QVERIFY(found.reading.Rescaled());
        } else {
            QCOMPARE(found.error, Error::Altered);
            if (length > 40)
                refused.append(length);
        }
    }
    if (!mostRead)
        return;
    QStringList lengths;
    for (const int length : refused)
        lengths.append(QString::number(length));
    QVERIFY2(refused.size() * 2 <= tried,
        qPrintable(QStringLiteral("refused at %1 of %2 lengths: %3")
                       .arg(refused.size())
                       .arg(tried)
                       .arg(lengths.join(QLatin1Char(' ')))));
}

void TestScaled::recompressedHeaderOfOnePixel_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("quality");
    QTest::newRow("r 2, JPEG 75") << 2 << 75;
    QTest::newRow("r 2, JPEG 90") << 2 << 90;
    QTest::newRow("r 3, JPEG 90") << 3 << 90;
    QTest::newRow("r 4, JPEG 75") << 4 << 75;
    QTest::newRow("r 4, JPEG 90") << 4 << 90;
}

// Pictures of blocks of 2 pixels or more through JPEG (its colours subsampled), saved back:
// the header may come to say 1-pixel blocks, and the pixels read one by one give other bytes.
// Every length from 24 pixels a side is read exactly or refused as altered.
void TestScaled::recompressedHeaderOfOnePixel()
{
    QFETCH(int, resolution);
    QFETCH(int, quality);
    const QByteArray words = Words(3000, 12);
    int onePixel = 0;
    for (int length = 1; length <= words.size(); length += length < 400 ? 1 : 23) {
        const QByteArray text = words.left(length);
        const QImage made = PictureFiles::BlockPicture(text, resolution, 9);
        if (made.width() < 24)
            continue;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(quality);
        QVERIFY(writer.write(made));
        QImage back;
        QVERIFY(back.loadFromData(jpeg, "jpg"));
        Canvas canvas;
        canvas.SetPicture(back.convertToFormat(QImage::Format_RGB32));
        onePixel += ReadHeader(canvas).resolution == 1;
        const FoundReading found = FindReading(canvas);
        if (found.error == Error::None)
            QVERIFY2(Decoded(canvas, found.reading) == text,
                qPrintable(QStringLiteral("%1 bytes read as other bytes").arg(length)));
    }
    if (resolution == 2)
        QVERIFY(onePixel > 0); // the case looked at is there
}

QTEST_MAIN(TestScaled)
#include "tst_scaled.moc"
