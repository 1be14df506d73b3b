// SPDX-License-Identifier: MIT
// The block walk on a surface's own pixel words must give exactly what it gives point by point:
// the same picture after every step, the same count and the same bytes.

#include "block_picture/block_walk.h"

#include <QTest>

#include <random>
#include <vector>

using namespace tintscribe;

namespace {

// Pixels as 0xffRRGGBB words with rows `stride` apart, painted the way the canvas paints a
// block (its lines reach one pixel right and down). It offers its words to the walk, or not.
class WordSurface : public BlockSurface {
public:
    // The stride is the width plus `padding`, and every word starts as 0xffffffff. The padding
    // words lie between rows and are never visible, so a walk that ignored the stride would paint
    // or read them. For example, width 5 with padding 3 gives a stride of 8 and 8 × height words.
    WordSurface(std::int64_t width, std::int64_t height, bool offerPixels, std::int64_t padding = 0)
        : mWidth(width)
        , mHeight(height)
        , mStride(width + padding)
        , mOffer(offerPixels)
        , mWords(static_cast<std::size_t>(mStride * height), 0xffffffffu)
    { }

    // The walk addresses points in twips, so the pixel size is scaled up by kTwipsPerPixel here,
    // and ReadPoint and PaintBlock divide it back down.
    std::int64_t ScaleWidth() const override { return mWidth * kTwipsPerPixel; }
    std::int64_t ScaleHeight() const override { return mHeight * kTwipsPerPixel; }

    std::int32_t ReadPoint(std::int64_t x, std::int64_t y) const override
    {
        // Integer division maps every twip inside a pixel to that pixel. A point at or past the
        // right or bottom edge reads as -1, not as padding.
        const std::int64_t px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
        if (px >= mWidth || py >= mHeight)
            return -1;
        const std::uint32_t word = mWords[static_cast<std::size_t>(py * mStride + px)];
        // Only the three colour bytes are used; the top byte of the word is dropped.
        return MakeColor(static_cast<int>((word >> 16) & 255), static_cast<int>((word >> 8) & 255),
            static_cast<int>(word & 255));
    }

    void PaintBlock(std::int64_t x, std::int64_t y, std::int64_t side, std::int32_t color) override
    {
        // The last pixel is the one holding the block's last twip, clamped to the edge. A block
        // cut off at the right or bottom paints only visible pixels and never touches the padding.
        const std::int64_t right = std::min((x + side - 1) / kTwipsPerPixel, mWidth - 1);
        const std::int64_t bottom = std::min((y + side - 1) / kTwipsPerPixel, mHeight - 1);
        for (std::int64_t py = y / kTwipsPerPixel; py <= bottom; ++py)
            for (std::int64_t px = x / kTwipsPerPixel; px <= right; ++px)
                mWords[static_cast<std::size_t>(py * mStride + px)] = ToPixelWord(color);
    }

    PixelRows PaintablePixels() override
    {
        // A surface built with offerPixels false hands back empty rows, which makes the walk fall
        // back to ReadPoint and PaintBlock. The two surfaces in each test differ only in this, so
        // any difference in the picture comes from the walk's path.
        return mOffer ? PixelRows { mWords.data(), mWidth, mHeight, mStride } : PixelRows {};
    }
    ConstPixelRows ReadablePixels() const override
    {
        return mOffer ? ConstPixelRows { mWords.data(), mWidth, mHeight, mStride }
                      : ConstPixelRows {};
    }

    // The visible pixels, padding left out.
    std::vector<std::uint32_t> Pixels() const
    {
        // Rows are copied without their padding so that a padded surface and an unpadded one
        // compare word for word.
        std::vector<std::uint32_t> pixels;
        for (std::int64_t y = 0; y < mHeight; ++y)
            for (std::int64_t x = 0; x < mWidth; ++x)
                pixels.push_back(mWords[static_cast<std::size_t>(y * mStride + x)]);
        return pixels;
    }
    // Coordinates are in pixels, not twips, and are not checked against the size.
    void SetWord(std::int64_t x, std::int64_t y, std::uint32_t word)
    {
        mWords[static_cast<std::size_t>(y * mStride + x)] = word;
    }

private:
    // mWidth and mHeight count visible pixels; mStride is at least mWidth, and mWords holds
    // mStride × mHeight words.
    std::int64_t mWidth;
    std::int64_t mHeight;
    std::int64_t mStride;
    bool mOffer;
    std::vector<std::uint32_t> mWords;
};

// One seed always gives the same bytes, so a failing row repeats exactly.
std::vector<std::uint8_t> RandomBytes(std::int64_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random() % 255); // no 255: it would end the text early
    return bytes;
}

} // namespace

class TestPixelWalk : public QObject {
    Q_OBJECT
private slots:
    void encodeStepByStep_data();
    void encodeStepByStep();
    void decodeMatchesPointByPoint_data();
    void decodeMatchesPointByPoint();
    void decodeOddSizes_data();
    void decodeOddSizes();
};

// A negative length asks for a text of its absolute size with byte 255 written into it. `step` is
// the most blocks one PaintDataBlocks call may paint.
void TestPixelWalk::encodeStepByStep_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("step");
    QTest::newRow("one byte") << qint64(1) << 1 << 0 << qint64(1);
    QTest::newRow("three bytes, marker in the fill") << qint64(3) << 1 << 5 << qint64(1);
    QTest::newRow("grid filled exactly") << qint64(9) << 2 << 0 << qint64(2);
    QTest::newRow("ten bytes at resolution 1") << qint64(10) << 1 << 254 << qint64(3);
    QTest::newRow("a row and a bit, resolution 3") << qint64(100) << 3 << 17 << qint64(5);
    QTest::newRow("steps across rows") << qint64(1000) << 1 << 9 << qint64(7);
    QTest::newRow("steps of whole rows") << qint64(1000) << 2 << 1 << qint64(19);
    QTest::newRow("one step for all") << qint64(3001) << 1 << 0 << qint64(1 << 20);
    QTest::newRow("large blocks") << qint64(200) << 7 << 100 << qint64(4);
    QTest::newRow("bytes 255 among them") << qint64(-300) << 2 << 3 << qint64(11);
}

// After every call the fast surface looks exactly like the one painted block by block.
void TestPixelWalk::encodeStepByStep()
{
    QFETCH(qint64, length);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    QFETCH(qint64, step);
    std::vector<std::uint8_t> text = RandomBytes(std::abs(length), 42);
    // Byte 255 is placed at indices 0, 13, 26 and so on, which RandomBytes never produces on its
    // own.
    if (length < 0) {
        for (std::size_t i = 0; i < text.size(); i += 13)
            text[i] = 255;
    }
    const std::int64_t side = BlockEncoder::PictureSidePixels(std::abs(length), resolution);
    // The fast surface offers its words with 3 words of padding per row; the slow one is painted
    // point by point.
    WordSurface fast(side, side, true, 3), slow(side, side, false);
    BlockEncoder fastEncoder(fast, text, resolution, offset);
    BlockEncoder slowEncoder(slow, text, resolution, offset);
    fastEncoder.PaintHeader();
    slowEncoder.PaintHeader();
    // Each round, the slow encoder paints one block at a time, up to `step` blocks, and stops
    // early at the end. The fast count must match: with step 7 and 3 blocks left, both give 3.
    while (slowEncoder.HasDataBlock()) {
        const std::int64_t painted = fastEncoder.PaintDataBlocks(step);
        std::int64_t expected = 0;
        for (; expected < step && slowEncoder.HasDataBlock(); ++expected)
            slowEncoder.PaintDataBlock();
        QCOMPARE(painted, expected);
        QCOMPARE(fastEncoder.Position(), slowEncoder.Position());
        QVERIFY2(fast.Pixels() == slow.Pixels(),
            qPrintable(
                QStringLiteral("pictures differ at position %1").arg(slowEncoder.Position())));
    }
    // Both encoders ran out together, so the fill starts from the same position on each.
    QVERIFY(!fastEncoder.HasDataBlock());
    fastEncoder.PaintFill();
    slowEncoder.PaintFill();
    QVERIFY(fast.Pixels() == slow.Pixels());

    // A fresh surface painted in one Run() must also equal the step-by-step picture, fill
    // included.
    WordSurface whole(side, side, true);
    BlockEncoder(whole, text, resolution, offset).Run();
    QVERIFY2(whole.Pixels() == slow.Pixels(), "Run() differs from the walk block by block");
}

void TestPixelWalk::decodeMatchesPointByPoint_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::newRow("one byte") << qint64(1) << 1 << 0;
    QTest::newRow("two bytes") << qint64(2) << 3 << 200;
    QTest::newRow("marker in the fill") << qint64(30) << 1 << 0;
    QTest::newRow("no marker at all") << qint64(9) << 1 << 4;
    QTest::newRow("long text, resolution 2") << qint64(5000) << 2 << 254;
}

void TestPixelWalk::decodeMatchesPointByPoint()
{
    QFETCH(qint64, length);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    // The text has no byte 255, so the count read back equals `length`.
    const std::vector<std::uint8_t> text = RandomBytes(length, 7);
    const std::int64_t side = BlockEncoder::PictureSidePixels(length, resolution);
    WordSurface fast(side, side, true, 1), slow(side, side, false);
    BlockEncoder(fast, text, resolution, offset).Run();
    BlockEncoder(slow, text, resolution, offset).Run();

    BlockDecoder fastDecoder(fast, resolution, offset), slowDecoder(slow, resolution, offset);
    // Count is known before any block is decoded, which shows it comes from the picture itself.
    QCOMPARE(fastDecoder.Count(), length);
    QCOMPARE(slowDecoder.Count(), length);
    while (slowDecoder.DecodeBlock()) { }
    // The fast decoder takes up to five blocks a call until it reports nothing left, so the block
    // runs end at different places than the slow decoder's single steps.
    while (fastDecoder.DecodeBlocks(5)) { }
    QCOMPARE(fastDecoder.Text(), slowDecoder.Text());
    QCOMPARE(fastDecoder.Text(), std::string(text.begin(), text.end()));
}

void TestPixelWalk::decodeOddSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("markerEvery");
    QTest::newRow("partial blocks right and below") << 10 << 7 << 3 << 0;
    QTest::newRow("taller than wide") << 4 << 40 << 1 << 0;
    QTest::newRow("a marker somewhere") << 31 << 9 << 2 << 37;
    QTest::newRow("markers everywhere") << 16 << 16 << 1 << 3;
    QTest::newRow("one block wide") << 5 << 20 << 5 << 0;
    QTest::newRow("block wider than the picture") << 5 << 20 << 9 << 0;
}

// Pictures not made by us: any size, blocks cut off at the edges, markers anywhere.
void TestPixelWalk::decodeOddSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, resolution);
    QFETCH(int, markerEvery);
    WordSurface fast(width, height, true, 2), slow(width, height, false);
    // A fixed seed makes both surfaces, and every run, see the same picture.
    std::mt19937 random(3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t word = 0xff000000u | (random() % 0xfefefe);
            if (markerEvery > 0 && random() % markerEvery == 0)
                word |= 0xffu << (8 * (random() % 3));
            if ((word & 0xff0000u) == 0xff0000u || (word & 0xff00u) == 0xff00u
                || (word & 0xffu) == 0xffu) {
                // Without markers, any word with a channel at 255 is replaced by 0xff101010, so no
                // pixel has a channel at 255.
                if (markerEvery == 0)
                    word = 0xff101010u;
            }
            fast.SetWord(x, y, word);
            slow.SetWord(x, y, word);
        }
    }
    // Both decoders read with the same resolution and offset 9, so any difference comes only from
    // the pixel walk.
    BlockDecoder fastDecoder(fast, resolution, 9), slowDecoder(slow, resolution, 9);
    QCOMPARE(fastDecoder.Count(), slowDecoder.Count());
    while (slowDecoder.DecodeBlock()) { }
    // Run() drives the whole fast walk, while the slow decoder goes block by block; the texts must
    // still agree.
    fastDecoder.Run();
    QCOMPARE(fastDecoder.Text(), slowDecoder.Text());
}

QTEST_APPLESS_MAIN(TestPixelWalk)
#include "tst_pixel_walk.moc"
