// SPDX-License-Identifier: MIT
// Pictures altered after they were made, and pictures made on displays of other densities: each
// reads back exactly or is refused as altered, never read as other bytes. Pictures as they were
// made read by the resolution rule, exactly as before.

#include "block_picture/block_walk.h"
#include "block_picture/errors.h"
#include "display/canvas.h"
#include "fixtures/decoded.h"
#include "fixtures/picture_files.h"
#include "block_picture/picture_reading.h"
#include "fixtures/points_only.h"

#include <QPainter>
#include <QtTest>

#include <random>

using namespace tintscribe;
using PictureFiles::Filter;

namespace {

// What is done to the picture after it was made.
enum class Alteration {
    None,
    QtFast, // QImage::scaled, Qt::FastTransformation
    QtSmooth, // QImage::scaled, Qt::SmoothTransformation
    Nearest,
    NearestFloor,
    Bilinear,
    Bicubic,
    Lanczos,
    Box,
    Jpeg, // through a JPEG file of quality `factor` x 100, and back as PNG
};

QImage Altered(const QImage& picture, Alteration alteration, double factor)
{
    const int side = qRound(picture.width() * factor);
    switch (alteration) {
    case Alteration::None:
        return picture;
    case Alteration::QtFast:
        return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    case Alteration::QtSmooth:
        return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    case Alteration::Nearest:
        return PictureFiles::Resampled(picture, side, side, Filter::Nearest);
    case Alteration::NearestFloor:
        return PictureFiles::Resampled(picture, side, side, Filter::NearestFloor);
    case Alteration::Bilinear:
        return PictureFiles::Resampled(picture, side, side, Filter::Bilinear);
    case Alteration::Bicubic:
        return PictureFiles::Resampled(picture, side, side, Filter::Bicubic);
    case Alteration::Lanczos:
        return PictureFiles::Resampled(picture, side, side, Filter::Lanczos);
    case Alteration::Box:
        return PictureFiles::Resampled(picture, side, side, Filter::Box);
    case Alteration::Jpeg:
        return QImage::fromData(PictureFiles::ThroughJpeg(picture, qRound(factor * 100)));
    }
    return {};
}

const QByteArray kSentence = "Hello, scaled world! Pictures travel, and come back altered.";

using PictureFiles::Sample;

} // namespace

Q_DECLARE_METATYPE(Alteration)
Q_DECLARE_METATYPE(tintscribe::Error)

class TestAltered : public QObject {
    Q_OBJECT
private slots:
    void readOrRefuse_data();
    void readOrRefuse();
    void asMadeAlwaysReads_data();
    void asMadeAlwaysReads();
    void fixturesReadAsBefore_data();
    void fixturesReadAsBefore();
    void searchReadsFewTimesOver_data();
    void searchReadsFewTimesOver();
    void blockSizeZeroStaysAFailure();
    void noGridIsNoBlockPicture_data();
    void noGridIsNoBlockPicture();
    void partOfABlockChanged_data();
    void partOfABlockChanged();
    void cutPictures_data();
    void cutPictures();
};

void TestAltered::readOrRefuse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("twipsPerPixel"); // of the display the picture was made on
    QTest::addColumn<Alteration>("alteration");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("exact"); // read back exactly; otherwise refused as altered
    QTest::addColumn<QString>("madeWith"); // the resolution box, when read

    const QByteArray longer = Sample(700, 1);
    const QByteArray nine = "123456789"; // fills its grid: no end marker, no fill
    const QByteArray repeated(300, 'l'); // all data blocks of one colour
    const bool exact = true, refused = false;
    using A = Alteration;
    // clang-format off
    QTest::newRow("as made, r 4")                  << kSentence << 4 << 12 << A::None << 1.0 << exact << "4";
    QTest::newRow("as made, r 1")                  << longer << 1 << 12 << A::None << 1.0 << exact << "1";

    // Nearest neighbour, by any factor from 1 up, and down to blocks of 2 pixels.
    QTest::newRow("Qt fast 200 %, r 4")            << kSentence << 4 << 12 << A::QtFast << 2.0 << exact << "4";
    QTest::newRow("Qt fast 150 %, r 4")            << kSentence << 4 << 12 << A::QtFast << 1.5 << exact << "4";
    QTest::newRow("Qt fast 137 %, r 4")            << longer << 4 << 12 << A::QtFast << 1.37 << exact << "4";
    QTest::newRow("Qt fast 125 %, r 1")            << longer << 1 << 12 << A::QtFast << 1.25 << exact << "1";
    QTest::newRow("Qt fast 200 %, r 1, grid full") << nine << 1 << 12 << A::QtFast << 2.0 << exact << "1";
    QTest::newRow("Qt fast 300 %, r 1")            << longer << 1 << 12 << A::QtFast << 3.0 << exact << "1";
    QTest::newRow("Qt fast 60 %, r 4")             << longer << 4 << 12 << A::QtFast << 0.6 << exact << "4";
    QTest::newRow("Qt fast 50 %, r 4")             << kSentence << 4 << 12 << A::QtFast << 0.5 << exact << "4";
    QTest::newRow("Qt fast 67 %, r 3")             << longer << 3 << 12 << A::QtFast << 2.0 / 3 << exact << "3";
    QTest::newRow("Qt fast 150 %, saturated")      << kSentence << 50 << 12 << A::QtFast << 1.5 << exact << "75";
    QTest::newRow("Qt fast 137 %, saturated")      << kSentence << 44 << 12 << A::QtFast << 1.37 << exact << "60.2";
    QTest::newRow("nearest 250 %, r 2")            << longer << 2 << 12 << A::Nearest << 2.5 << exact << "2";
    QTest::newRow("corner nearest 150 %, r 2")     << longer << 2 << 12 << A::NearestFloor << 1.5 << exact << "2";
    QTest::newRow("corner nearest 60 %, r 4")      << longer << 4 << 12 << A::NearestFloor << 0.6 << exact << "4";

    // Smoothing that leaves the blocks an untouched centre, up or down.
    QTest::newRow("Qt smooth 200 %, r 4")          << kSentence << 4 << 12 << A::QtSmooth << 2.0 << exact << "4";
    QTest::newRow("Qt smooth 137 %, r 8")          << longer << 8 << 12 << A::QtSmooth << 1.37 << exact << "8";
    QTest::newRow("Qt smooth 75 %, r 12")          << kSentence << 12 << 12 << A::QtSmooth << 0.75 << exact << "12";
    QTest::newRow("bilinear 200 %, r 4")           << longer << 4 << 12 << A::Bilinear << 2.0 << exact << "4";
    QTest::newRow("bilinear 137 %, r 8")           << kSentence << 8 << 12 << A::Bilinear << 1.37 << exact << "8";
    QTest::newRow("bicubic 150 %, r 8")            << kSentence << 8 << 12 << A::Bicubic << 1.5 << exact << "8";
    QTest::newRow("bicubic 80 %, r 16")            << kSentence << 16 << 12 << A::Bicubic << 0.8 << exact << "16";
    QTest::newRow("Lanczos 200 %, r 8")            << kSentence << 8 << 12 << A::Lanczos << 2.0 << exact << "8";
    QTest::newRow("Lanczos 70 %, r 16")            << kSentence << 16 << 12 << A::Lanczos << 0.7 << exact << "16";
    QTest::newRow("box 50 %, r 8")                 << longer << 8 << 12 << A::Box << 0.5 << exact << "8";
    QTest::newRow("box 75 %, r 8")                 << kSentence << 8 << 12 << A::Box << 0.75 << exact << "8";

    // Smoothing into the blocks' centres, and recompression: refused.
    QTest::newRow("Qt smooth 137 %, r 2")          << longer << 2 << 12 << A::QtSmooth << 1.37 << refused << "";
    QTest::newRow("Qt smooth 60 %, r 4")           << longer << 4 << 12 << A::QtSmooth << 0.6 << refused << "";
    QTest::newRow("bilinear 90 %, r 3")            << longer << 3 << 12 << A::Bilinear << 0.9 << refused << "";
    QTest::newRow("bicubic 150 %, r 2")            << kSentence << 2 << 12 << A::Bicubic << 1.5 << refused << "";
    QTest::newRow("Lanczos 200 %, r 3")            << kSentence << 3 << 12 << A::Lanczos << 2.0 << refused << "";
    // Too few edges to place a grid by: all blocks but a few of one colour.
    QTest::newRow("nearest 150 %, one colour")     << repeated << 3 << 12 << A::Nearest << 1.5 << refused << "";
    QTest::newRow("box 60 %, r 4")                 << longer << 4 << 12 << A::Box << 0.6 << refused << "";
    QTest::newRow("JPEG 90, r 4")                  << kSentence << 4 << 12 << A::Jpeg << 0.9 << refused << "";
    QTest::newRow("JPEG 75, r 12")                 << longer << 12 << 12 << A::Jpeg << 0.75 << refused << "";

    // Made on displays of other densities: 144, 96 and 72 dpi.
    QTest::newRow("144 dpi, r 1")                  << longer << 1 << 10 << A::None << 1.0 << exact << "1";
    QTest::newRow("144 dpi, r 6")                  << kSentence << 6 << 10 << A::None << 1.0 << exact << "6";
    QTest::newRow("144 dpi, r 30")                 << kSentence << 30 << 10 << A::None << 1.0 << exact << "30";
    QTest::newRow("96 dpi, r 3")                   << kSentence << 3 << 15 << A::None << 1.0 << exact << "3";
    QTest::newRow("96 dpi, r 40")                  << kSentence << 40 << 15 << A::None << 1.0 << exact << "40";
    QTest::newRow("72 dpi, r 1")                   << longer << 1 << 20 << A::None << 1.0 << exact << "1";
    QTest::newRow("72 dpi, r 2")                   << longer << 2 << 20 << A::None << 1.0 << exact << "2";
    QTest::newRow("72 dpi, r 5")                   << kSentence << 5 << 20 << A::None << 1.0 << exact << "5";
    QTest::newRow("72 dpi, r 5, Qt fast 150 %")    << kSentence << 5 << 20 << A::QtFast << 1.5 << exact << "8.333333333333334";
    // clang-format on
}

// Read exactly, the same block by block (the window) as straight through (the tool), or refused
// as altered; never read as other bytes.
void TestAltered::readOrRefuse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, twipsPerPixel);
    QFETCH(Alteration, alteration);
    QFETCH(double, factor);
    QFETCH(bool, exact);
    QFETCH(QString, madeWith);

    const QImage made = twipsPerPixel == kTwipsPerPixel
        ? PictureFiles::BlockPicture(text, resolution, 7)
        : PictureFiles::MadeOnDisplay(text, resolution, 7, twipsPerPixel);
    Canvas canvas;
    canvas.SetPicture(Altered(made, alteration, factor));
    const FoundReading found = FindReading(canvas);
    if (!exact) {
        QCOMPARE(found.error, Error::Altered); // it still shows its grid of blocks
        return;
    }
    QCOMPARE(found.error, Error::None);
    const PictureReading& reading = found.reading;
    QCOMPARE(reading.count, text.size());
    QCOMPARE(Decoded(canvas, reading, false), text);
    QCOMPARE(Decoded(PointsOnly(canvas), reading, true), text);
    QCOMPARE(QString::fromStdString(reading.header.resolutionText), madeWith);
    QCOMPARE(reading.header.offset, 7);
    if (alteration == Alteration::None && twipsPerPixel == kTwipsPerPixel)
        QVERIFY(reading.byRule);
    // A saturated header read by the rule cannot tell it was rescaled: it reads as made.
    QCOMPARE(reading.Rescaled(), alteration != Alteration::None && !reading.byRule);
    if (alteration == Alteration::None && resolution * twipsPerPixel < 510)
        QCOMPARE(reading.madeTwipsPerPixel, twipsPerPixel);
}

void TestAltered::asMadeAlwaysReads_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    // Texts whose blocks repeat with period 1, 2 and 3 (a separator line, a padded field, a test
    // pattern: every data block of one colour, or of two alternating), and ones that do not.
    std::mt19937 random(31);
    QByteArray binary;
    for (int i = 0; i < 2000; ++i)
        binary.append(static_cast<char>(random() % 255)); // no byte 255
    const struct {
        const char* name;
        QByteArray text;
    } texts[] = { { "period 1", QByteArray(2000, '=') },
        { "period 2", QByteArray("ababab").repeated(334) },
        { "period 3", QByteArray("abc").repeated(667) }, { "random", Sample(2000, 3) },
        { "binary", binary } };
    for (const auto& [name, text] : texts) {
        for (const int resolution : { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 43 }) {
            QTest::newRow(qPrintable(QStringLiteral("%1, r %2").arg(QLatin1String(name)).arg(resolution)))
                << text << resolution;
        }
    }
}

// Every picture as the encoder makes it reads, whatever its text and length: every length up to
// 300, and the lengths that fill the grid exactly (no end marker) up to 2000 bytes. Where its
// marker falls, how its fill starts (a fill that copies the row just above shows no edge
// between those rows), how full its grid is, and how its blocks repeat change nothing.
void TestAltered::asMadeAlwaysReads()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QList<int> lengths;
    for (int length = 1; length <= 300; ++length)
        lengths.append(length);
    for (int n = 2; 3 * (n * n - 1) <= text.size(); ++n) {
        if (3 * (n * n - 1) > 300)
            lengths.append(3 * (n * n - 1));
    }
    for (const int length : lengths) {
        // The largest resolutions only where the picture stays small.
        if (static_cast<std::int64_t>(resolution) * BlocksPerSide(length) > 600)
            break;
        const QByteArray bytes = text.left(length);
        Canvas canvas;
        canvas.SetPicture(PictureFiles::BlockPicture(bytes, resolution, 11));
        const FoundReading found = FindReading(canvas);
        QVERIFY2(found.error == Error::None && found.reading.byRule,
            qPrintable(QStringLiteral("%1 bytes: %2")
                           .arg(length)
                           .arg(QString::fromUtf8(ErrorMessage(found.error)))));
        QCOMPARE(Decoded(canvas, found.reading, false), bytes);
    }
}

void TestAltered::fixturesReadAsBefore_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : PictureFiles::ReadableNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Odd pictures that follow the reading rules (cut, padded, other file layouts, made on another
// display) read as they always did, by the resolution rule; enlarged ones by the grid they show.
void TestAltered::fixturesReadAsBefore()
{
    QFETCH(QString, name);
    Canvas canvas;
    QCOMPARE(canvas.SetPictureFromData(PictureFiles::Readable(name)), Error::None);
    const FoundReading found = FindReading(canvas);
    QCOMPARE(found.error, Error::None);
    const bool altered = name == QLatin1String("enlarged_150_percent.png");
    QCOMPARE(found.reading.byRule, !altered);
    QCOMPARE(found.reading.header.resolution, PictureFiles::kReadableResolution);
    QCOMPARE(
        found.reading.header.resolutionText, std::to_string(PictureFiles::kReadableResolution));
    QCOMPARE(Decoded(canvas, found.reading, false), QByteArray(PictureFiles::kReadableText));
    QCOMPARE(
        Decoded(PointsOnly(canvas), found.reading, true), QByteArray(PictureFiles::kReadableText));
    if (altered)
        return;
    // What the resolution rule alone read before.
    BlockDecoder before(canvas, found.reading.header.resolution, found.reading.header.offset);
    before.Run();
    QCOMPARE(QByteArray::fromStdString(before.Text()), QByteArray(PictureFiles::kReadableText));
}

void TestAltered::searchReadsFewTimesOver_data()
{
    QTest::addColumn<QImage>("picture");
    QImage noise(300, 300, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(random() % 256, random() % 256, random() % 256));
    noise.setPixel(0, 0, qRgb(48, 0, 0));
    const QImage longer = PictureFiles::BlockPicture(Sample(3000, 2), 4, 9);
    QTest::newRow("noise") << noise;
    QTest::newRow("nearest 137 %") << longer.scaled(300, 300);
    QTest::newRow("smoothed into the centres")
        << longer.scaled(150, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QTest::newRow("through JPEG") << QImage::fromData(PictureFiles::ThroughJpeg(longer, 90));
    QImage plain(300, 300, QImage::Format_RGB32);
    plain.fill(qRgb(48, 1, 0));
    QTest::newRow("one colour") << plain;
}

// The size guard: looking for a grid reads the picture a few times over at most.
void TestAltered::searchReadsFewTimesOver()
{
    QFETCH(QImage, picture);
    Canvas canvas;
    canvas.SetPicture(picture);
    const PointsOnly points(canvas);
    (void)FindReading(points);
    const qint64 pixels = qint64 { picture.width() } * picture.height();
    QVERIFY2(points.Reads() <= 6 * pixels,
        qPrintable(QStringLiteral("%1 reads of %2 pixels").arg(points.Reads()).arg(pixels)));
}

void TestAltered::blockSizeZeroStaysAFailure()
{
    // A picture with a plain grid of 4-pixel blocks, whose header says half a pixel.
    QImage picture = PictureFiles::BlockPicture(kSentence, 4, 7);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgb(2, 7, 4));
    Canvas canvas;
    canvas.SetPicture(picture);
    QCOMPARE(FindReading(canvas).error, Error::BlockSizeZero);
}

// The picture `colour(x, y)` paints, `width` x `height` pixels.
template <typename Colour> QImage Painted(int width, int height, Colour colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, colour(x, y));
    return picture;
}

void TestAltered::noGridIsNoBlockPicture_data()
{
    QTest::addColumn<QImage>("picture");
    std::mt19937 random(11);
    // Light that changes slowly over the picture, and a camera's noise on it.
    QTest::newRow("photo") << Painted(640, 480, [&](int x, int y) {
        const int light = static_cast<int>(60 * std::sin(x / 37.0) * std::cos(y / 23.0));
        const int noise = static_cast<int>(random() % 9);
        return qRgb(120 + light + noise, 110 + light / 2 + noise, 90 - light / 3 + noise);
    });
    QTest::newRow("photo, square") << Painted(300, 300, [&](int x, int y) {
        const int light = static_cast<int>(50 * std::sin((x + 2 * y) / 19.0));
        return qRgb(140 + light + static_cast<int>(random() % 5), 128, 160 - light);
    });
    QTest::newRow("gradient across") << Painted(
        400, 400, [](int x, int) { return qRgb(255 - x * 255 / 399, 200, 255 - x / 4); });
    QTest::newRow("gradient, oblong") << Painted(
        800, 300, [](int x, int y) { return qRgb(255 - x * 255 / 799, 255 - y * 255 / 299, 128); });
    // Steps every 8 pixels along both axes, which move along from row to row.
    QTest::newRow("diagonal steps") << Painted(1024, 1024, [](int x, int y) {
        const int step = (x + y) / 8 % 256;
        return qRgb(255 - step, 128 + step / 2, 200);
    });
    QTest::newRow("radial gradient") << Painted(500, 500, [](int x, int y) {
        const int d = static_cast<int>(std::hypot(x - 250, y - 250));
        return qRgb(255 - d / 2, 128, d / 3 + 20);
    });
    // A window of lines of words: dark marks of uneven widths on a light ground.
    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(qRgb(236, 236, 236));
    for (int line = 20; line + 9 < screen.height(); line += 17) {
        for (int x = 12 + static_cast<int>(random() % 9); x < 380;) {
            const int word = 6 + static_cast<int>(random() % 40);
            for (int y = line; y < line + 9; ++y)
                for (int i = x; i < std::min(x + word, 388); ++i)
                    screen.setPixel(
                        i, y, (i * 7 + y * 3) % 5 ? qRgb(30, 30, 40) : qRgb(236, 236, 236));
            x += word + 4 + static_cast<int>(random() % 5);
        }
    }
    QTest::newRow("screenshot") << screen;
    QImage plain(300, 300, QImage::Format_RGB32);
    plain.fill(qRgb(48, 1, 0));
    QTest::newRow("one colour") << plain;
}

// A picture that shows no grid of blocks is no block picture: it is not called altered, which
// would blame a change that never happened.
void TestAltered::noGridIsNoBlockPicture()
{
    QFETCH(QImage, picture);
    Canvas canvas;
    canvas.SetPicture(picture);
    QCOMPARE(FindReading(canvas).error, Error::NoBlockPicture);
}

namespace {

// The picture with `area` painted over in one colour, as an editor's rectangle tool paints it.
QImage Patched(const QImage& picture, const QRect& area)
{
    QImage patched = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&patched);
    painter.fillRect(area, QColor(10, 200, 30));
    return patched;
}

// The picture with the middle half of every block but the header, `side` pixels a block, one
// blue level off (never onto or off the end marker's 255), and the rest of each block as it
// was: flat middles read as other colours, as a recompressed picture's may be.
QImage MiddlesShifted(const QImage& picture, int side)
{
    QImage shifted = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shifted.height(); ++y) {
        for (int x = 0; x < shifted.width(); ++x) {
            const int u = x % side, v = y % side;
            const bool middle
                = u >= side / 4 && u < side - side / 4 && v >= side / 4 && v < side - side / 4;
            if (!middle || (x < side && y < side))
                continue;
            const QRgb pixel = shifted.pixel(x, y);
            if (qBlue(pixel) < 254)
                shifted.setPixel(x, y, qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel) ^ 1));
        }
    }
    return shifted;
}

QImage Enlarged(const QImage& picture, int factor)
{
    return picture.scaled(picture.width() * factor, picture.height() * factor,
        Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

void TestAltered::partOfABlockChanged_data()
{
    QTest::addColumn<QImage>("picture");
    const QByteArray longer = Sample(700, 1);
    const QImage r4 = PictureFiles::BlockPicture(longer, 4, 7);
    const QImage r8 = PictureFiles::BlockPicture(longer, 8, 7);
    // Block (9, 9) of 4 pixels covers 36 ... 39: its top-left corner and centre painted over,
    // 9 of its 16 pixels.
    QTest::newRow("3 x 3 over a 4-pixel block") << Patched(r4, QRect(36, 36, 3, 3));
    QTest::newRow("5 x 5 over an 8-pixel block")
        << Patched(PictureFiles::BlockPicture(Sample(1500, 6), 8, 7), QRect(8, 32, 5, 5));
    QTest::newRow("26 x 26 over a 50-pixel block")
        << Patched(PictureFiles::BlockPicture(Sample(200, 3), 50, 7), QRect(100, 100, 26, 26));
    QTest::newRow("26 x 26 over a 40-pixel block")
        << Patched(PictureFiles::BlockPicture(kSentence, 40, 7), QRect(80, 40, 26, 26));
    QTest::newRow("6 x 6 over a block enlarged to 8 pixels")
        << Patched(Enlarged(r4, 2), QRect(72, 72, 6, 6));
    QTest::newRow("middles shifted, 6-pixel blocks")
        << MiddlesShifted(PictureFiles::BlockPicture(longer, 6, 7), 6);
    QTest::newRow("middles shifted, enlarged to 8-pixel blocks")
        << MiddlesShifted(Enlarged(r4, 2), 8);
    QTest::newRow("JPEG 95, 6-pixel blocks") << QImage::fromData(
        PictureFiles::ThroughJpeg(PictureFiles::BlockPicture(longer, 6, 7), 95));
    QTest::newRow("enlarged 200 %, JPEG 95")
        << QImage::fromData(PictureFiles::ThroughJpeg(Enlarged(r4, 2), 95));
    QTest::newRow("smoothed 150 %, JPEG 90") << QImage::fromData(PictureFiles::ThroughJpeg(
        r8.scaled(192, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 90));
}

// A picture changed over part of a block (a patch painted over it, middles that read as other
// colours than its edges, a recompressed picture's ringing) is refused as altered, as made and
// enlarged since: never read as other bytes.
void TestAltered::partOfABlockChanged()
{
    QFETCH(QImage, picture);
    Canvas canvas;
    canvas.SetPicture(picture);
    const FoundReading found = FindReading(canvas);
    QCOMPARE(found.error, Error::Altered);
}

void TestAltered::cutPictures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QByteArray>("text"); // read back exactly, when no error
    QTest::addColumn<Error>("error");
    const QByteArray longer = Sample(700, 1); // 16 x 16 blocks, its end marker in block row 14
    const QImage r4 = PictureFiles::BlockPicture(longer, 4, 7);
    const QByteArray longest = Sample(3000, 2); // 32 x 32 blocks, its marker in the last row
    const QImage big = PictureFiles::BlockPicture(longest, 4, 7);
    const QByteArray nine = "123456789"; // fills its 2 x 2 blocks: no end marker
    QImage padded(8, 13, QImage::Format_RGB32);
    padded.fill(qRgb(200, 100, 50));
    QPainter(&padded).drawImage(0, 0, PictureFiles::BlockPicture(nine, 4, 7));

    QTest::newRow("its marker inside, a column cut")
        << r4.copy(0, 0, 63, 64) << longer << Error::None;
    QTest::newRow("its marker inside, cut to 62 x 62")
        << r4.copy(0, 0, 62, 62) << longer << Error::None;
    QTest::newRow("cut to 110 x 110, its last blocks partial")
        << big.copy(0, 0, 110, 110) << QByteArray() << Error::PictureCropped;
    QTest::newRow("cut to 110 x 128")
        << big.copy(0, 0, 110, 128) << QByteArray() << Error::PictureCropped;
    QTest::newRow("cut to 128 x 110")
        << big.copy(0, 0, 128, 110) << QByteArray() << Error::PictureCropped;
    QTest::newRow("padded below, no marker") << padded << QByteArray() << Error::PictureCropped;
}

// A picture whose blocks do not tile it is read by the rule only where the reading ends at an
// end marker inside it; one that runs to its end without one is refused as cut.
void TestAltered::cutPictures()
{
    QFETCH(QImage, picture);
    QFETCH(QByteArray, text);
    QFETCH(Error, error);
    Canvas canvas;
    canvas.SetPicture(picture);
    const FoundReading found = FindReading(canvas);
    QCOMPARE(found.error, error);
    if (error == Error::None) {
        QVERIFY(found.reading.byRule);
        QCOMPARE(Decoded(canvas, found.reading, false), text);
        QCOMPARE(Decoded(PointsOnly(canvas), found.reading, true), text);
    }
}

QTEST_MAIN(TestAltered)
#include "tst_altered.moc"
