// SPDX-License-Identifier: MIT
#include "picture_files/deflate.h"
#include "picture_files/kind.h"

#include <QtTest>

#include <zlib.h>

#include <random>
#include <vector>

using namespace tintscribe::picture_files;

namespace {

// Views the array's bytes as unsigned bytes in place, without copying, so the span is good only
// while the QByteArray lives unchanged.
std::span<const std::uint8_t> Bytes(const QByteArray& bytes)
{
    return { reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()) };
}

// Bytes as a block picture's rows hold them: a text's letters, and runs of repeated pixels.
std::vector<std::uint8_t> Rows(std::size_t size, unsigned seed)
{
    // A fixed seed makes each size and seed give the same bytes on every run, so a failure
    // repeats.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rows(size);
    for (std::size_t i = 0; i < size;) {
        // Runs are 1 to 12 bytes of one lowercase letter; the last run is cut at size, so size 0
        // gives an empty vector and size 1 a single letter.
        const std::size_t run = 1 + random() % 12;
        const auto letter = static_cast<std::uint8_t>('a' + random() % 26);
        for (std::size_t j = 0; j < run && i < size; ++j)
            rows[i++] = letter;
    }
    return rows;
}

std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& data, int level)
{
    Deflater deflater(level);
    // Room for the input plus an eighth plus 1024 bytes, for rows that barely shrink; the unused
    // tail is cut off at the end.
    std::vector<std::uint8_t> stream(data.size() + data.size() / 8 + 1024);
    std::span<const std::uint8_t> in(data);
    std::span<std::uint8_t> out(stream);
    // In pieces, as the PNG writer gives its rows.
    while (!deflater.Finished()) {
        // Pieces of at most 7777 bytes; the last flag is set when the piece is all that is left,
        // so an empty input still makes one call with it set.
        std::span<const std::uint8_t> piece = in.first(std::min<std::size_t>(in.size(), 7777));
        const std::size_t before = piece.size();
        // Deflate shrinks piece by what it took and out by what it wrote, so before minus
        // piece.size() is the count consumed, and in skips just those bytes.
        deflater.Deflate(piece, out, piece.size() == in.size());
        in = in.subspan(before - piece.size());
    }
    // out now spans only the unwritten tail, so its size is what to drop.
    stream.resize(stream.size() - out.size());
    return stream;
}

// The stream inflated in small pieces of input and output alike; empty when refused.
std::optional<std::vector<std::uint8_t>> Inflated(std::span<const std::uint8_t> stream)
{
    Inflater inflater;
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[1000];
    for (;;) {
        // At most 333 bytes in and 1000 out per call, so streams cross many piece boundaries on
        // both sides.
        std::span<const std::uint8_t> in = stream.first(std::min<std::size_t>(stream.size(), 333));
        std::span<std::uint8_t> out(buffer);
        const std::size_t before = in.size();
        const Inflater::Status status = inflater.Inflate(in, out);
        // Inflate advances both spans: the consumed input is dropped from stream, and the bytes
        // written (1000 minus what out has left) are appended.
        stream = stream.subspan(before - in.size());
        data.insert(data.end(), buffer, buffer + (sizeof buffer - out.size()));
        if (status == Inflater::Status::End)
            return data;
        if (status == Inflater::Status::Broken)
            return {};
        // Without this check a stream cut before its end would loop forever, since every later
        // call gets no input and gives no output.
        if (stream.empty() && out.size() == sizeof buffer)
            return {}; // no more input, and nothing more comes out: cut short
    }
}

} // namespace

// Checks file kind detection by leading bytes, the CRC against zlib's, and the deflater and
// inflater against zlib and each other.
class TestPictureFiles : public QObject {
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void crcIsZlibs();
    void deflateRoundTrips_data();
    void deflateRoundTrips();
    void inflateRefusesDamage_data();
    void inflateRefusesDamage();
};

void TestPictureFiles::kinds_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("format");
    // The format column is the name OtherFormat gives; it is empty for the kinds that load and for
    // unnamed ones.
    QTest::newRow("nothing") << QByteArray() << Kind::Empty << "";
    QTest::newRow("bitmap") << QByteArray("BM\x36\x00\x00\x00", 6) << Kind::Bmp << "";
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) << Kind::Png << "";
    // Six bytes of the PNG signature are not enough to count as PNG.
    QTest::newRow("PNG signature cut") << QByteArray("\x89PNG\r\n") << Kind::Other << "";
    QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0") << Kind::Jpeg << "";
    QTest::newRow("GIF") << QByteArray("GIF89a") << Kind::Other << "a GIF picture";
    QTest::newRow("icon") << QByteArray("\0\0\1\0\1\0", 6) << Kind::Other << "an icon";
    QTest::newRow("TIFF, Intel order") << QByteArray("II*\0", 4) << Kind::Other << "a TIFF picture";
    QTest::newRow("TIFF, Motorola order")
        << QByteArray("MM\0*", 4) << Kind::Other << "a TIFF picture";
    QTest::newRow("WebP") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << Kind::Other
                          << "a WebP picture";
    // The same RIFF start with another form type gives no name, so more than the first four bytes
    // decide WebP.
    QTest::newRow("RIFF of sound") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << Kind::Other << "";
    // mid(1) drops the leading B, so the text starts with "MW" and is neither a bitmap nor a
    // Motorola TIFF.
    QTest::newRow("text") << QByteArray("BMW owners' club\n").mid(1) << Kind::Other << "";
}

// A file's kind is told by its first bytes; of other formats, one table names those a user may
// take for pictures that load.
void TestPictureFiles::kinds()
{
    QFETCH(QByteArray, head);
    QFETCH(Kind, kind);
    QFETCH(QString, format);
    QCOMPARE(KindOf(Bytes(head)), kind);
    QCOMPARE(QString::fromLatin1(OtherFormat(Bytes(head))), format);
}

void TestPictureFiles::crcIsZlibs()
{
    const std::vector<std::uint8_t> data = Rows(100000, 7);
    // crc32(0, Z_NULL, 0) is zlib's start value; its CRC of the whole data is the reference.
    const auto expected = static_cast<std::uint32_t>(
        crc32(crc32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
    // A start value of 0 must match zlib's start value for the results to agree.
    QCOMPARE(Crc32(0, data), expected);
    // In pieces, each CRC carried into the next.
    const std::uint32_t first = Crc32(0, std::span(data).first(333));
    QCOMPARE(Crc32(first, std::span(data).subspan(333)), expected);
}

void TestPictureFiles::deflateRoundTrips_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("size");
    const std::vector<int> levels
        = kFastDeflate ? std::vector { 0, 1, 2, 3 } : std::vector { 1, 6, 9 };
    for (const int level : levels) {
        for (const int size : { 0, 1, 65535, 300000 })
            QTest::addRow("level %d, %d bytes", level, size) << level << size;
    }
}

// Every level makes a zlib stream that zlib itself reads back, and that we read back too.
void TestPictureFiles::deflateRoundTrips()
{
    QFETCH(int, level);
    QFETCH(int, size);
    // Checked first, so an unsupported level fails here and not in the round trip.
    QVERIFY(Deflater(level).Valid());
    const std::vector<std::uint8_t> data = Rows(static_cast<std::size_t>(size), 11);
    const std::vector<std::uint8_t> stream = Deflated(data, level);

    // One byte more than the data, so a stream that inflates to too much shows as a wrong length;
    // size 0 still gets a non-empty buffer.
    std::vector<std::uint8_t> back(data.size() + 1);
    uLongf length = static_cast<uLongf>(back.size());
    QCOMPARE(
        uncompress(back.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    back.resize(length);
    QVERIFY(back == data);

    const std::optional<std::vector<std::uint8_t>> ours = Inflated(stream);
    QVERIFY(ours.has_value());
    QVERIFY(*ours == data);
}

void TestPictureFiles::inflateRefusesDamage_data()
{
    QTest::addColumn<QByteArray>("stream");
    const std::vector<std::uint8_t> data = Rows(5000, 3);
    // compressBound is zlib's worst-case size, so compress cannot run out of room; length then
    // holds the real size.
    std::vector<std::uint8_t> made(compressBound(static_cast<uLong>(data.size())));
    uLongf length = static_cast<uLongf>(made.size());
    QCOMPARE(compress(made.data(), &length, data.data(), static_cast<uLong>(data.size())), Z_OK);
    const QByteArray stream(
        reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(length));
    QByteArray checksum = stream;
    // Flipping the lowest bit of the last byte spoils only the Adler-32 trailer, which ends the
    // stream.
    checksum[checksum.size() - 1] = static_cast<char>(checksum.back() ^ 1);
    QByteArray block = stream;
    // Byte 2 is the first deflate byte after the two-byte zlib header, and its bits 1 and 2 hold
    // the block type.
    block[2] = static_cast<char>(block[2] | 0x06); // a block of the reserved type 3
    QByteArray header = stream;
    // The low four bits of the first header byte name the method; here 9, not deflate's 8.
    header[0] = 0x79;
    // Each cut ends the input before the inflater reaches End.
    QTest::newRow("last checksum byte missing") << stream.chopped(1);
    QTest::newRow("checksum missing") << stream.chopped(4);
    QTest::newRow("cut in the data") << stream.left(stream.size() / 2);
    QTest::newRow("checksum wrong") << checksum;
    QTest::newRow("reserved block type") << block;
    QTest::newRow("no zlib header") << header;
}

// A stream is read whole or refused: a cut, a wrong checksum or a broken block never passes.
void TestPictureFiles::inflateRefusesDamage()
{
    QFETCH(QByteArray, stream);
    // Inflated gives no value both for a Broken status and for input that runs out before End.
    QVERIFY(!Inflated(Bytes(stream)).has_value());
}

// Runs without a QApplication; none of these tests needs one.
QTEST_APPLESS_MAIN(TestPictureFiles)
#include "tst_picture_files.moc"
