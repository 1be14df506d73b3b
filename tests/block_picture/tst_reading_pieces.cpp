// SPDX-License-Identifier: MIT
// The pieces a picture's reading is made of, each on made-up inputs: lines of pixels written as
// letters (one letter, one colour), lists of edges, pitches.

#include "block_picture/edges.h"
#include "block_picture/grid_search.h"
#include "block_picture/picture_pixels.h"
#include "block_picture/rule_checks.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace tintscribe;
using namespace tintscribe::reading;

namespace {

// The edges one or more lines of letters show, merged as the reading merges them.
AxisEdges EdgesOf(const QStringList& lines)
{
    AxisEdges edges;
    for (const QString& line : lines) {
        AddEdges([&](std::int64_t x) { return static_cast<std::uint32_t>(line.at(x).unicode()); },
            line.size(), edges);
    }
    MergeZones(edges);
    return edges;
}

// Zones as "first-last first-last ...".
QString Written(const std::vector<Zone>& zones)
{
    QStringList parts;
    for (const Zone& zone : zones)
        parts << QStringLiteral("%1-%2").arg(zone.first).arg(zone.last);
    return parts.join(QLatin1Char(' '));
}

std::vector<bool> ChangesAt(std::int64_t length, const QList<int>& at)
{
    std::vector<bool> changes(static_cast<std::size_t>(length), false);
    for (const int x : at)
        changes[static_cast<std::size_t>(x)] = true;
    return changes;
}

// A line of `blocks` blocks over `length` pixels, each pixel a letter for its block, and a
// letter of its own for a pixel an edge falls inside (a resampler's blend).
QString BlendedLine(int blocks, int length)
{
    const double pitch = static_cast<double>(length) / blocks;
    QString line;
    for (int x = 0; x < length; ++x) {
        const int first = static_cast<int>(x / pitch);
        const int last = static_cast<int>(std::nextafter(x + 1.0, 0.0) / pitch);
        line += first == last ? QChar(u'a' + first % 26) : QChar(u'A' + first % 26);
    }
    return line;
}

} // namespace

class TestReadingPieces : public QObject {
    Q_OBJECT
private slots:
    void edgesOfLines_data();
    void edgesOfLines();
    void pitchOfEdges_data();
    void pitchOfEdges();
    void candidateCounts_data();
    void candidateCounts();
    void changesOnBlockEdges_data();
    void changesOnBlockEdges();
    void markerAndFill_data();
    void markerAndFill();
    void copiedRows_data();
    void copiedRows();
    void samplesInsideBlocks_data();
    void samplesInsideBlocks();
    void pixelsCheckedAsMade_data();
    void pixelsCheckedAsMade();
    void unblendedPixels_data();
    void unblendedPixels();
    void middlePixels_data();
    void middlePixels();
};

void TestReadingPieces::edgesOfLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("zones"); // edges between flat stretches of two colours
    QTest::addColumn<QString>("loose"); // changes outside every zone

    QTest::newRow("sharp edges") << QStringList { "aaaabbbbcccc" } << "4-4 8-8"
                                 << "";
    QTest::newRow("one blended pixel") << QStringList { "aaaaxbbbb" } << "4-5"
                                       << "";
    QTest::newRow("two blended pixels") << QStringList { "aaaxybbb" } << "3-5"
                                        << "";
    // A stretch that rings back to the colour it left is no edge.
    QTest::newRow("ringing back") << QStringList { "aaaaxaaaa" } << ""
                                  << "4-4 5-5";
    QTest::newRow("blocks of one pixel") << QStringList { "abcabc" } << ""
                                         << "1-1 2-2 3-3 4-4 5-5";
    QTest::newRow("one pixel between wider") << QStringList { "aaaxbbb" } << "3-4"
                                             << "";
    QTest::newRow("one colour") << QStringList { "aaaaaaa" } << ""
                                << "";
    // Lines that split an edge differently are one edge; the zones of distant edges stay apart.
    QTest::newRow("lines merged") << QStringList { "aaaxbbbbccc", "aaaaybbbccc" } << "3-5 8-8"
                                  << "";
    QTest::newRow("an edge on one line only") << QStringList { "aaaabbbb", "cccccccc" } << "4-4"
                                              << "";
}

void TestReadingPieces::edgesOfLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, zones);
    QFETCH(QString, loose);
    const AxisEdges edges = EdgesOf(lines);
    QCOMPARE(Written(edges.zones), zones);
    QCOMPARE(Written(edges.loose), loose);
    // Every change is one of the sharp zones, on some line.
    for (const Zone& zone : edges.sharp)
        QVERIFY(edges.changes[static_cast<std::size_t>(zone.first)]);
}

void TestReadingPieces::pitchOfEdges_data()
{
    QTest::addColumn<QList<double>>("edges");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("shift");

    auto grid = [](double pitch, double shift, int count, int skip = 0) {
        QList<double> edges;
        for (int k = 1; k <= count; ++k) {
            if (skip == 0 || k % skip != 0)
                edges << k * pitch + shift;
        }
        return edges;
    };
    QTest::newRow("none") << QList<double> {} << 0.0 << 0.0;
    QTest::newRow("one edge: its distance") << QList<double> { 6.0 } << 6.0 << 0.0;
    QTest::newRow("whole pitch") << grid(4, 0, 20) << 4.0 << 0.0;
    QTest::newRow("fractional pitch") << grid(5.48, 0, 30) << 5.48 << 0.0;
    QTest::newRow("shifted by half a pixel") << grid(6.25, 0.5, 30) << 6.25 << 0.5;
    // Neighbouring blocks of one colour leave gaps of two pitches.
    QTest::newRow("every fourth edge missing") << grid(3.5, 0, 40, 4) << 3.5 << 0.0;
    // Edges closer than a pixel are no blocks.
    QTest::newRow("under a pixel") << grid(0.5, 0, 20) << 0.0 << 0.0;
}

void TestReadingPieces::pitchOfEdges()
{
    QFETCH(QList<double>, edges);
    QFETCH(double, pitch);
    QFETCH(double, shift);
    const Fit fit = FitPitch(std::vector<double>(edges.begin(), edges.end()));
    QVERIFY2(std::fabs(fit.pitch - pitch) < 1e-6, qPrintable(QString::number(fit.pitch)));
    QVERIFY2(std::fabs(fit.shift - shift) < 1e-6, qPrintable(QString::number(fit.shift)));
}

// The counts tried are those the edges tell, nearest first, and their neighbours, whatever
// the pitch: whole, fractional with the edges blended, or with the header block's edge alone
// on a line.
void TestReadingPieces::candidateCounts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("blocks");
    QTest::newRow("5 blocks of 4") << QStringList { BlendedLine(5, 20) } << 5;
    QTest::newRow("7 blocks of 3.5, blended") << QStringList { BlendedLine(7, 25) } << 7;
    QTest::newRow("12 blocks of 2.5, blended") << QStringList { BlendedLine(12, 30) } << 12;
    QTest::newRow("15 blocks of 2") << QStringList { BlendedLine(15, 30) } << 15;
    QTest::newRow("a line of one colour but the header's")
        << QStringList { BlendedLine(9, 27), QStringLiteral("aaabbbbbbbbbbbbbbbbbbbbbbbb") } << 9;
}

void TestReadingPieces::candidateCounts()
{
    QFETCH(QStringList, lines);
    QFETCH(int, blocks);
    const AxisEdges axis = EdgesOf(lines);
    const PictureEdges edges { axis, axis };
    const auto length = static_cast<std::int64_t>(lines.first().size());
    const std::vector<std::int64_t> counts = CandidateCounts(edges, length, length);
    QVERIFY(!counts.empty());
    QCOMPARE(counts.front(), std::int64_t { blocks });
    for (const int near : { blocks - 1, blocks + 1 })
        QVERIFY2(std::find(counts.begin(), counts.end(), near) != counts.end(),
            qPrintable(QStringLiteral("%1 is not tried").arg(near)));
    QVERIFY(counts.size() <= 16);
    for (const std::int64_t count : counts)
        QVERIFY(count >= 2 && count <= length);
}

void TestReadingPieces::changesOnBlockEdges_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("unseenFrom"); // -1: every edge must show
    QTest::addColumn<bool>("onEdges"); // every change on a block edge
    QTest::addColumn<bool>("everyEdge"); // and every edge a change

    QTest::newRow("all edges") << 16 << QList<int> { 4, 8, 12 } << 4 << -1 << true << true;
    QTest::newRow("one edge unseen") << 16 << QList<int> { 4, 12 } << 4 << -1 << true << false;
    QTest::newRow("unseen after the text") << 16 << QList<int> { 4 } << 4 << 8 << true << true;
    QTest::newRow("a change inside a block")
        << 16 << QList<int> { 4, 6, 8, 12 } << 4 << -1 << false << false;
    QTest::newRow("blocks of one pixel") << 4 << QList<int> { 1, 2, 3 } << 1 << -1 << true << true;
    QTest::newRow("no change") << 8 << QList<int> {} << 4 << -1 << true << false;
}

void TestReadingPieces::changesOnBlockEdges()
{
    QFETCH(int, length);
    QFETCH(QList<int>, changes);
    QFETCH(int, side);
    QFETCH(int, unseenFrom);
    QFETCH(bool, onEdges);
    QFETCH(bool, everyEdge);
    AxisEdges edges;
    edges.changes = ChangesAt(length, changes);
    QCOMPARE(OnBlockEdges(edges, side, false), onEdges);
    QCOMPARE(unseenFrom < 0 ? OnBlockEdges(edges, side, true)
                            : OnBlockEdges(edges, side, true, unseenFrom),
        everyEdge);
}

void TestReadingPieces::markerAndFill_data()
{
    QTest::addColumn<uint>("rgb");
    QTest::addColumn<int>("channel"); // of the end marker, 3 for none
    QTest::addColumn<int>("count"); // bytes before a marker there, in block 1 on
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("firstFill");

    // Block 0 is the header: byte n lies in block n / 3 + 1.
    QTest::newRow("no marker") << 0x10fe20u << 3 << 0 << 0 << 0;
    QTest::newRow("marker in red") << 0xff1020u << 0 << 3 << 2 << 2;
    QTest::newRow("marker in green") << 0x10ff20u << 1 << 4 << 2 << 3;
    QTest::newRow("marker in blue") << 0x1020ffu << 2 << 5 << 2 << 3;
    QTest::newRow("red first") << 0xffffffu << 0 << 0 << 1 << 1;
}

void TestReadingPieces::markerAndFill()
{
    QFETCH(uint, rgb);
    QFETCH(int, channel);
    QFETCH(int, count);
    QFETCH(int, block);
    QFETCH(int, firstFill);
    QCOMPARE(MarkerChannelOf(rgb), channel);
    QCOMPARE(MarkerChannelOf(rgb | 0xff000000u), channel); // whatever the top byte holds
    if (channel == 3)
        return;
    const MarkerPlace marker = MarkerAfter(count);
    QCOMPARE(marker.block, block);
    QCOMPARE(marker.channel, channel);
    QCOMPARE(FirstFillBlock(marker), firstFill);
}

void TestReadingPieces::copiedRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("from"); // pixels; -1: nowhere

    // Three blocks a row: the text ends in row 0, the fill starts row 1 and copies row 0.
    QTest::newRow("fill is all of row 1") << 5 << 3 << 4 << qint64 { 4 };
    // Marker in red of block 3, the first of row 1: the fill starts there.
    QTest::newRow("marker opens row 1") << 6 << 3 << 4 << qint64 { 4 };
    // The marker in green of block 3: the fill starts at block 4, inside row 1.
    QTest::newRow("fill inside row 1") << 7 << 3 << 5 << qint64 { 10 };
    QTest::newRow("fill starts in row 2") << 16 << 3 << 4 << qint64 { -1 };
    QTest::newRow("no text") << 0 << 3 << 4 << qint64 { -1 };
}

void TestReadingPieces::copiedRows()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, side);
    QFETCH(qint64, from);
    const std::int64_t got = CopiedRowsFrom(count, columns, side);
    QCOMPARE(got == std::numeric_limits<std::int64_t>::max() ? -1 : got, from);
}

void TestReadingPieces::samplesInsideBlocks_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("shift");
    QTest::addColumn<int>("length");

    QTest::newRow("whole pitch") << 10 << 4.0 << 0.0 << 40;
    QTest::newRow("3 pixels") << 10 << 3.0 << 0.0 << 30;
    QTest::newRow("fractional") << 17 << 5.37 << 0.0 << 91;
    QTest::newRow("half a pixel later") << 12 << 6.5 << 0.5 << 79;
    QTest::newRow("under 2 pixels") << 20 << 1.5 << 0.0 << 30;
}

// Every block is read inside itself, clear of the pixels its edges may share with a neighbour,
// as near its middle as that allows; the two pixels of a block are neighbours.
void TestReadingPieces::samplesInsideBlocks()
{
    QFETCH(int, blocks);
    QFETCH(double, pitch);
    QFETCH(double, shift);
    QFETCH(int, length);
    const AxisSamples samples = Samples(blocks, pitch, shift, length);
    QCOMPARE(samples.first.size(), std::size_t(blocks));
    bool checked = true;
    for (int i = 0; i < blocks; ++i) {
        const std::int64_t a = samples.first[static_cast<std::size_t>(i)];
        const std::int64_t b = samples.second[static_cast<std::size_t>(i)];
        const double from = i * pitch + shift;
        QVERIFY(b == a || b == a + 1);
        // Pixel x covers x ... x + 1: its middle lies inside the block.
        QVERIFY2(a + 0.5 > from && b + 0.5 < from + pitch, qPrintable(QString::number(i)));
        if (pitch >= 3)
            QVERIFY2(std::fabs((a + b + 1) / 2.0 - (from + pitch / 2)) <= 1,
                qPrintable(QString::number(i)));
        checked = checked && a != b;
    }
    QCOMPARE(samples.checked, checked);
    QCOMPARE(samples.checked, pitch >= 2);
}

void TestReadingPieces::pixelsCheckedAsMade_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<qint64>>("checked");

    QTest::newRow("one pixel") << 0 << 1 << QList<qint64> { 0 };
    QTest::newRow("two") << 4 << 6 << QList<qint64> { 4, 5 };
    QTest::newRow("three") << 0 << 3 << QList<qint64> { 0, 1, 2 };
    QTest::newRow("four: every one") << 36 << 40 << QList<qint64> { 36, 37, 38, 39 };
    QTest::newRow("five") << 0 << 5 << QList<qint64> { 0, 1, 2, 3, 4 };
    QTest::newRow("eight") << 8 << 16 << QList<qint64> { 8, 9, 11, 12, 14, 15 };
    QTest::newRow("fifty") << 50 << 100 << QList<qint64> { 50, 51, 74, 75, 98, 99 };
    QTest::newRow("cut by the picture's edge to two") << 108 << 110 << QList<qint64> { 108, 109 };
}

// As made, a block is checked at its first and last pixels, the ones next to them and the two
// nearest its middle: a rectangle over its first pixel that is not all of it misses one of them.
void TestReadingPieces::pixelsCheckedAsMade()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<qint64>, checked);
    const CheckedPixels got = CheckedAlong(from, to);
    QCOMPARE(QList<qint64>(got.at.begin(), got.at.begin() + got.count), checked);
}

void TestReadingPieces::unblendedPixels_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("clear");
    QTest::addColumn<int>("block");
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high"); // low > high: none

    QTest::newRow("as made, all of it") << 4.0 << 0.0 << 0.5 << 9 << qint64 { 36 } << qint64 { 39 };
    QTest::newRow("shown 3 px: the middle one")
        << 3.0 << 0.0 << 1.5 << 2 << qint64 { 7 } << qint64 { 7 };
    QTest::newRow("shown 3.5 px") << 3.5 << 0.0 << 1.5 << 1 << qint64 { 5 } << qint64 { 5 };
    QTest::newRow("shown 8 px: the inner six")
        << 8.0 << 0.0 << 1.5 << 9 << qint64 { 73 } << qint64 { 78 };
    QTest::newRow("shown 8 px, edges 4 px wide")
        << 8.0 << 0.0 << 2.5 << 1 << qint64 { 10 } << qint64 { 13 };
    QTest::newRow("shown 2 px: none") << 2.0 << 0.0 << 1.5 << 3 << qint64 { 7 } << qint64 { 6 };
    QTest::newRow("half a pixel later") << 5.5 << 0.5 << 1.5 << 2 << qint64 { 13 } << qint64 { 15 };
}

// The pixels checked in a rescaled picture lie wholly in their block, `clear` inside its edges.
void TestReadingPieces::unblendedPixels()
{
    QFETCH(double, pitch);
    QFETCH(double, shift);
    QFETCH(double, clear);
    QFETCH(int, block);
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    const std::int64_t length = static_cast<std::int64_t>((block + 2) * pitch);
    const AxisInner inner = InnerAlong(block + 1, pitch, shift, length, clear);
    QCOMPARE(inner.low[static_cast<std::size_t>(block)], low);
    QCOMPARE(inner.high[static_cast<std::size_t>(block)], high);
}

void TestReadingPieces::middlePixels_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("shift");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<qint64>>("middles"); // empty: none a pixel inside every block

    QTest::newRow("3 px") << 3.0 << 0.0 << 4 << 12 << QList<qint64> { 1, 4, 7, 10 };
    QTest::newRow("3 px, half a pixel later") << 3.0 << 0.5 << 3 << 10 << QList<qint64> { 2, 5, 8 };
    QTest::newRow("3.5 px") << 3.5 << 0.0 << 4 << 14 << QList<qint64> { 1, 5, 8, 12 };
    QTest::newRow("3.75 px") << 3.75 << 0.0 << 4 << 15 << QList<qint64> { 1, 5, 9, 13 };
    QTest::newRow("2 px: too narrow") << 2.0 << 0.0 << 4 << 8 << QList<qint64> {};
    QTest::newRow("2.2 px: too narrow") << 2.2 << 0.0 << 4 << 9 << QList<qint64> {};
    QTest::newRow("3 px, the last cut off") << 3.0 << 0.0 << 4 << 10 << QList<qint64> {};
}

// A block shown 3 to 4 pixels wide is read at the pixel nearest its middle, which lies a pixel
// or more inside its edges; a grid of narrower blocks has no such pixel in some block.
void TestReadingPieces::middlePixels()
{
    QFETCH(double, pitch);
    QFETCH(double, shift);
    QFETCH(int, blocks);
    QFETCH(int, length);
    QFETCH(QList<qint64>, middles);
    const std::optional<AxisSamples> got = MiddleSamples(blocks, pitch, shift, length);
    QCOMPARE(got.has_value(), !middles.isEmpty());
    if (got) {
        QCOMPARE(QList<qint64>(got->first.begin(), got->first.end()), middles);
        QVERIFY(got->second == got->first);
        QVERIFY(!got->checked);
    }
}

QTEST_MAIN(TestReadingPieces)
#include "tst_reading_pieces.moc"
