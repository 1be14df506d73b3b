// SPDX-License-Identifier: MIT
// Pictures inside screen captures: a picture shown in a chat bubble or page and captured with
// what was around it is found there and read exactly, or the capture is refused; never read as
// other bytes.

#include "block_picture/block_walk.h"
#include "display/canvas.h"
#include "block_picture/capture_search.h"
#include "fixtures/captures.h"
#include "fixtures/decoded.h"
#include "fixtures/picture_files.h"
#include "block_picture/picture_reading.h"
#include "fixtures/points_only.h"

#include <QPainter>
#include <QtTest>

#include <random>

using namespace tintscribe;
using capture::Framed;
using Captures::Frame;
using Captures::Shown;

namespace {

// A made-up capture for the search alone: one colour, with rectangles painted on it.
class Grid {
public:
    Grid(std::int64_t width, std::int64_t height, std::uint32_t colour)
        : mWidth(width)
        , mHeight(height)
        , mWords(static_cast<std::size_t>(width * height), 0xff000000u | colour)
    { }

    void Set(std::int64_t x, std::int64_t y, std::uint32_t colour)
    {
        mWords[static_cast<std::size_t>(y * mWidth + x)] = 0xff000000u | colour;
    }
    // Random colours over the rectangle.
    void Noise(std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h, unsigned seed)
    {
        std::mt19937 random(seed);
        for (std::int64_t y = y0; y < y0 + h; ++y)
            for (std::int64_t x = x0; x < x0 + w; ++x)
                Set(x, y, random() & 0xffffffu);
    }
    void Fill(std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h, std::uint32_t c)
    {
        for (std::int64_t y = y0; y < y0 + h; ++y)
            for (std::int64_t x = x0; x < x0 + w; ++x)
                Set(x, y, c);
    }
    ConstPixelRows Rows() const { return { mWords.data(), mWidth, mHeight, mWidth }; }

private:
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::vector<std::uint32_t> mWords;
};

using Regions = QList<QRect>;

Regions Found(const Grid& grid)
{
    Regions found;
    for (const Framed& r : capture::FramedRegions(grid.Rows()).regions)
        found.append(QRect(int(r.x), int(r.y), int(r.width), int(r.height)));
    return found;
}

using PictureFiles::Sample;

// What a capture must give.
enum class Expect {
    Exact, // found where it lies and read back exactly
    Refused, // an error
    NotOtherBytes, // read back exactly, or refused: never other bytes with success
    ShownAtScale, // refused as 1-pixel blocks blended by a display scale
};

} // namespace

Q_DECLARE_METATYPE(Shown)
Q_DECLARE_METATYPE(Frame)
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(tintscribe::Error)

class TestCaptures : public QObject {
    Q_OBJECT
private slots:
    void framedRegions_data();
    void framedRegions();
    void searchIsBounded_data();
    void searchIsBounded();
    void regionSurfaceReadsItsPart();
    void captureReadsOrIsRefused_data();
    void captureReadsOrIsRefused();
    void noBlockPictureInCapture_data();
    void noBlockPictureInCapture();
    void pictureAsMadeIsNotSearched();
    void partOfARefusedPictureIsNotRead();
    void everyPictureFound_data();
    void everyPictureFound();
    void browserCaptures_data();
    void browserCaptures();
};

void TestCaptures::framedRegions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Regions>("expected");
    QTest::newRow("square in a page") << 0 << Regions { QRect(10, 13, 12, 12) };
    QTest::newRow("a pixel wider") << 1 << Regions { QRect(10, 13, 13, 12) };
    QTest::newRow("a pixel taller") << 2 << Regions { QRect(10, 13, 12, 13) };
    QTest::newRow("rounded corner") << 3 << Regions {};
    QTest::newRow("one colour inside") << 4 << Regions {};
    QTest::newRow("frame broken below") << 5 << Regions {};
    QTest::newRow("too small") << 6 << Regions {};
    QTest::newRow("two pictures, largest first")
        << 7 << Regions { QRect(30, 5, 20, 20), QRect(4, 4, 10, 10) };
    QTest::newRow("inside a border") << 8 << Regions { QRect(10, 13, 12, 12) };
    QTest::newRow("oblong") << 9 << Regions {};
    QTest::newRow("noise") << 10 << Regions {};
    QTest::newRow("at the edge") << 11 << Regions {};
}

// The search finds the rectangles a frame of one colour surrounds, square give or take a pixel,
// whose own edges differ from the frame and whose colour changes inside; nothing else.
void TestCaptures::framedRegions()
{
    QFETCH(int, kind);
    QFETCH(Regions, expected);
    const std::uint32_t page = 0xf0f0f0;
    Grid grid(60, 40, page);
    switch (kind) {
    case 0:
        grid.Noise(10, 13, 12, 12, 1);
        break;
    case 1:
        grid.Noise(10, 13, 13, 12, 1);
        break;
    case 2:
        grid.Noise(10, 13, 12, 13, 1);
        break;
    case 3:
        grid.Noise(10, 13, 12, 12, 1);
        grid.Set(10, 13, page);
        break;
    case 4:
        grid.Fill(10, 13, 12, 12, 0x3050a0);
        break;
    case 5:
        grid.Noise(10, 13, 12, 12, 1);
        grid.Set(15, 25, 0x000000);
        break;
    case 6:
        grid.Noise(10, 13, 7, 7, 1);
        break;
    case 7:
        grid.Noise(4, 4, 10, 10, 1);
        grid.Noise(30, 5, 20, 20, 2);
        break;
    case 8:
        grid.Fill(9, 12, 14, 14, 0xc8c8d0);
        grid.Noise(10, 13, 12, 12, 1);
        break;
    case 9:
        grid.Noise(10, 13, 14, 12, 1);
        break;
    case 10:
        grid.Noise(0, 0, 60, 40, 3);
        break;
    case 11:
        grid.Noise(0, 13, 12, 12, 1);
        break;
    }
    QCOMPARE(Found(grid), expected);
}

void TestCaptures::searchIsBounded_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("pattern");
    for (const int side : { 300, 2048 }) {
        for (const int pattern : { 0, 1, 2, 3, 4 })
            QTest::newRow(qPrintable(QStringLiteral("%1, pattern %2").arg(side).arg(pattern)))
                << side << pattern;
    }
}

// Patterns made to hold many corners of frames: each is searched in a few passes' work, and the
// search stops, rather than going on, where a pattern asks for more.
void TestCaptures::searchIsBounded()
{
    QFETCH(int, side);
    QFETCH(int, pattern);
    Grid grid(side, side, 0xffffff);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint32_t c = 0xffffff;
            switch (pattern) {
            case 0: // two-colour noise: corners everywhere
                c = random() % 2 ? 0xffffff : 0;
                break;
            case 1: // a checkerboard of 1-pixel squares
                c = (x + y) % 2 ? 0xffffff : 0;
                break;
            case 2: // stripes below one line: every stripe a corner, on one long line
                c = y == 0 || x % 2 ? 0xffffff : 0;
                break;
            case 3: // many small framed squares
                c = x % 11 == 0 || y % 11 == 0 ? 0xffffff : (random() & 0xffffffu);
                break;
            case 4: // stripes under lines every 40 rows
                c = y % 40 == 0 || x % 2 ? 0xffffff : 0;
                break;
            }
            grid.Set(x, y, c);
        }
    }
    const capture::FramedSearch search = capture::FramedRegions(grid.Rows());
    QVERIFY(search.regions.size() <= capture::kMostFramed);
    if (pattern == 3)
        QVERIFY(!search.regions.empty() || search.gaveUp);
}

// A region reads its part of the whole, point by point and through the rows alike, and nothing
// outside it.
void TestCaptures::regionSurfaceReadsItsPart()
{
    QImage picture(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgb(x, y, 7));
    Canvas canvas;
    canvas.SetPicture(picture);
    const RegionSurface part(canvas, 5, 3, 10, 8);
    QCOMPARE(part.ScaleWidth(), 10 * kTwipsPerPixel);
    QCOMPARE(part.ScaleHeight(), 8 * kTwipsPerPixel);
    QCOMPARE(part.ReadPoint(1, 1), MakeColor(5, 3, 7));
    QCOMPARE(part.ReadPoint(9 * kTwipsPerPixel + 1, 7 * kTwipsPerPixel + 1), MakeColor(14, 10, 7));
    QCOMPARE(part.ReadPoint(10 * kTwipsPerPixel, 0), -1);
    QCOMPARE(part.ReadPoint(0, 8 * kTwipsPerPixel), -1);
    const ConstPixelRows rows = CoveringPixels(part);
    QVERIFY(rows);
    QCOMPARE(rows.bits[0] & 0xffffffu, 0x050307u);
    QCOMPARE(rows.bits[7 * rows.stride + 9] & 0xffffffu, 0x0e0a07u);
    const PointsOnly points(canvas);
    QVERIFY(!CoveringPixels(RegionSurface(points, 5, 3, 10, 8)));
}

void TestCaptures::captureReadsOrIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("scale");
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<int>("seed");
    QTest::addColumn<Expect>("expect");

    const QByteArray text = Sample(1200, 4);
    const QByteArray words = "Meet me at the station at nine; bring the blue umbrella.";
    int seed = 0;
    for (const int resolution : { 1, 3, 4 }) {
        for (const double scale : { 1.0, 1.5, 2.0, 3.0 }) {
            for (const Shown shown : { Shown::Smooth, Shown::Nearest }) {
                for (const Frame frame : { Frame::Bubble, Frame::Border }) {
                    // Blocks shown 3.5 pixels or more keep exact middles when smoothed; at whole
                    // scales every block keeps its colour when enlarged to the nearest pixel.
                    const double shownSide = resolution * scale;
                    const bool whole = scale == std::floor(scale);
                    Expect expect = Expect::NotOtherBytes;
                    if (scale == 1 || (shown == Shown::Nearest && whole)
                        || (shown == Shown::Smooth && shownSide >= 3.5)
                        || (shown == Shown::Nearest && resolution >= 3))
                        expect = Expect::Exact;
                    // 1-pixel blocks smoothed at a scale between 1 and 3: every pixel a blend.
                    if (resolution == 1 && shown == Shown::Smooth && scale > 1 && scale < 3)
                        expect = Expect::ShownAtScale;
                    const QString name = QStringLiteral("r %1, x %2, %3, %4")
                                             .arg(resolution)
                                             .arg(scale)
                                             .arg(shown == Shown::Smooth ? "smooth" : "nearest")
                                             .arg(frame == Frame::Bubble ? "bubble" : "border");
                    QTest::newRow(qPrintable(name))
                        << (resolution == 4 ? words : text) << resolution << scale << shown << frame
                        << ++seed << expect;
                }
            }
        }
    }
}

// The capture reads as the picture in it, found where it lies, the same block by block (the
// window) as straight through (the tool); or it is refused. Never other bytes.
void TestCaptures::captureReadsOrIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(double, scale);
    QFETCH(Shown, shown);
    QFETCH(Frame, frame);
    QFETCH(int, seed);
    QFETCH(Expect, expect);

    const Captures::Capture capture = Captures::Captured(
        PictureFiles::BlockPicture(text, resolution, 7), scale, shown, frame, seed);
    Canvas canvas;
    canvas.SetPicture(capture.image);
    const FoundReading found = FindReading(canvas);
    if (expect == Expect::Refused) {
        QVERIFY(found.error != Error::None || found.reading.count == 0);
        return;
    }
    if (expect == Expect::ShownAtScale) {
        QCOMPARE(found.error, Error::ShownAtScale);
        return;
    }
    if (found.error != Error::None || found.reading.count == 0) {
        qInfo("refused: %s", ErrorMessage(found.error).data());
        QVERIFY2(expect == Expect::NotOtherBytes,
            qPrintable(QStringLiteral("refused: %1").arg(ErrorMessage(found.error).data())));
        return;
    }
    const PictureReading& reading = found.reading;
    QCOMPARE(Decoded(canvas, reading, false), text);
    QCOMPARE(Decoded(PointsOnly(canvas), reading, true), text);
    QCOMPARE(reading.count, text.size());
    QCOMPARE(reading.header.offset, 7);
    QCOMPARE(QRect(int(reading.place.x), int(reading.place.y), int(reading.place.side),
                 int(reading.place.side)),
        capture.picture);
}

void TestCaptures::noBlockPictureInCapture_data()
{
    QTest::addColumn<QImage>("capture");
    QTest::addColumn<Error>("error");
    QTest::newRow("a photo in the bubble")
        << Captures::WithoutBlockPicture(80, 3).image << Error::NoBlockPicture;
    QTest::newRow("a small photo")
        << Captures::WithoutBlockPicture(20, 4).image << Error::NoBlockPicture;
    QTest::newRow("a large photo")
        << Captures::WithoutBlockPicture(300, 5).image << Error::NoBlockPicture;
}

// A capture that holds no block picture says so in one sentence.
void TestCaptures::noBlockPictureInCapture()
{
    QFETCH(QImage, capture);
    QFETCH(Error, error);
    Canvas canvas;
    canvas.SetPicture(capture);
    QCOMPARE(FindReading(canvas).error, error);
}

// A picture as made reads as before: as a whole, by the rule, at no place inside another.
void TestCaptures::pictureAsMadeIsNotSearched()
{
    Canvas canvas;
    canvas.SetPicture(PictureFiles::BlockPicture(Sample(500, 9), 2, 3));
    const FoundReading found = FindReading(canvas);
    QCOMPARE(found.error, Error::None);
    QVERIFY(found.reading.byRule);
    QCOMPARE(found.reading.place.side, 0);
}

// A capture whose picture is refused as altered is refused, though a part of that picture,
// framed by one colour, would read as a picture of its own.
void TestCaptures::partOfARefusedPictureIsNotRead()
{
    const QImage inner = PictureFiles::BlockPicture(Sample(200, 12), 2, 5);
    QImage outer = QImage::fromData(
        PictureFiles::ThroughJpeg(PictureFiles::BlockPicture(Sample(3000, 8), 4, 7), 60))
                       .convertToFormat(QImage::Format_RGB32);
    QPainter painter(&outer);
    const QPoint at(outer.width() / 2 - inner.width() / 2, outer.height() / 2 - inner.height() / 2);
    painter.fillRect(QRect(at - QPoint(1, 1), inner.size() + QSize(2, 2)), QColor(250, 250, 250));
    painter.drawImage(at, inner);
    painter.end();
    QImage capture(outer.width() + 60, outer.height() + 50, QImage::Format_RGB32);
    capture.fill(qRgb(250, 250, 252));
    painter.begin(&capture);
    painter.drawImage(QPoint(27, 31), outer);
    painter.end();

    Canvas canvas;
    canvas.SetPicture(inner);
    QCOMPARE(FindReading(canvas).error, Error::None); // alone, it reads
    canvas.SetPicture(capture);
    const FoundReading found = FindReading(canvas);
    QCOMPARE(found.error, Error::Altered);
}

void TestCaptures::everyPictureFound_data()
{
    QTest::addColumn<QImage>("capture");
    QTest::addColumn<QList<QByteArray>>("texts"); // each picture's, in the capture's reading order
    QTest::addColumn<QList<QPoint>>("places");

    // A page with framed pictures (a 1-pixel border in a neighbouring colour) where given.
    auto page = [](QSize size, const QList<std::pair<QPoint, QImage>>& pictures) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(qRgb(246, 246, 248));
        QPainter painter(&image);
        for (const auto& [at, picture] : pictures) {
            painter.fillRect(QRect(at - QPoint(1, 1), picture.size() + QSize(2, 2)),
                QColor(221, 221, 225));
            painter.drawImage(at, picture);
        }
        return image;
    };
    const QByteArray alice = "pay 100 to Alice", mallory = "pay 999 to Mallory";
    const QImage aliceR4 = PictureFiles::BlockPicture(alice, 4, 3);
    const QImage malloryR4 = PictureFiles::BlockPicture(mallory, 4, 3);
    QTest::newRow("two pictures side by side")
        << page(QSize(200, 90), { { QPoint(120, 30), malloryR4 }, { QPoint(30, 30), aliceR4 } })
        << QList<QByteArray> { alice, mallory } << QList<QPoint> { { 30, 30 }, { 120, 30 } };
    QTest::newRow("two pictures, one above the other")
        << page(QSize(90, 200), { { QPoint(30, 30), malloryR4 }, { QPoint(30, 120), aliceR4 } })
        << QList<QByteArray> { mallory, alice } << QList<QPoint> { { 30, 30 }, { 30, 120 } };

    // A gallery of thumbnails: framed squares of noise, larger than the block picture, around it.
    std::mt19937 random(20);
    QList<std::pair<QPoint, QImage>> gallery;
    const QByteArray words = Sample(300, 6);
    for (int i = 0; i < 20; ++i) {
        const QPoint at(16 + (i % 5) * 116, 16 + (i / 5) * 116);
        if (i == 13) {
            gallery.append({ at, PictureFiles::BlockPicture(words, 4, 9) });
            continue;
        }
        QImage noise(100, 100, QImage::Format_RGB32);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                noise.setPixel(x, y, random() & 0xffffffu);
        gallery.append({ at, noise });
    }
    QTest::newRow("a gallery of 20 thumbnails") << page(QSize(600, 480), gallery)
                                                << QList<QByteArray> { words }
                                                << QList<QPoint> { { 16 + 3 * 116, 16 + 2 * 116 } };

    // A picture of one repeated byte: every block but the header's one colour.
    const QByteArray equals(400, '=');
    QTest::newRow("one repeated byte")
        << page(QSize(150, 140), { { QPoint(40, 35), PictureFiles::BlockPicture(equals, 3, 0) } })
        << QList<QByteArray> { equals } << QList<QPoint> { { 40, 35 } };
}

// Every framed picture in a capture is looked at, the likeliest first, whatever else is framed
// around it; two that read are never chosen between: each is listed, where it lies, in the
// capture's reading order (top to bottom, then left to right).
void TestCaptures::everyPictureFound()
{
    QFETCH(QImage, capture);
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QList<QPoint>, places);
    Canvas canvas;
    canvas.SetPicture(capture);
    const FoundReading found = FindReading(canvas);
    std::vector<PictureReading> readings = found.pictures;
    if (texts.size() == 1) {
        QCOMPARE(found.error, Error::None);
        QVERIFY(readings.empty());
        readings.push_back(found.reading);
    } else {
        QCOMPARE(found.error, Error::SeveralPictures);
        QCOMPARE(qsizetype(readings.size()), texts.size());
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const PictureReading& reading = readings[std::size_t(i)];
        QCOMPARE(QPoint(int(reading.place.x), int(reading.place.y)), places[i]);
        QCOMPARE(Decoded(canvas, reading, false), texts[i]);
    }
}

void TestCaptures::browserCaptures_data()
{
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("textFile");
    QTest::addColumn<QString>("expect"); // "exact", or "shown-at-scale": refused as such
    QFile table(QStringLiteral(TINTSCRIBE_CAPTURES "/captures.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QTest::newRow(qPrintable(fields[0]))
            << fields[0] << fields[1] << fields[2];
        ++rows;
    }
    QVERIFY(rows > 0);
}

// Real captures of pages made by a browser at display scales 1, 1.5 and 2 (tests/data/captures,
// made by make_captures.sh): each reads as the picture in it, or is refused; never other bytes.
void TestCaptures::browserCaptures()
{
    QFETCH(QString, capture);
    QFETCH(QString, textFile);
    QFETCH(QString, expect);
    QFile file(QStringLiteral(TINTSCRIBE_CAPTURES "/") + capture);
    QFile textIn(QStringLiteral(TINTSCRIBE_CAPTURES "/") + textFile);
    QVERIFY(file.open(QIODevice::ReadOnly) && textIn.open(QIODevice::ReadOnly));
    const QByteArray text = textIn.readAll();
    Canvas canvas;
    QCOMPARE(canvas.SetPictureFromData(file.readAll()), Error::None);
    const FoundReading found = FindReading(canvas);
    if (expect == QLatin1String("shown-at-scale")) {
        QCOMPARE(found.error, Error::ShownAtScale);
        return;
    }
    QCOMPARE(expect, QStringLiteral("exact"));
    QCOMPARE(found.error, Error::None);
    QVERIFY(found.reading.place.side > 0);
    QCOMPARE(Decoded(canvas, found.reading, false), text);
    QCOMPARE(Decoded(PointsOnly(canvas), found.reading, true), text);
}

QTEST_MAIN(TestCaptures)
#include "tst_captures.moc"
