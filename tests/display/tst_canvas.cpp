// SPDX-License-Identifier: MIT
#include "display/canvas.h"
#include "display/picture_format.h"
#include "files/cancel_signal.h"
#include "fixtures/file_nodes.h"
#include "fixtures/picture_files.h"
#include "fixtures/unprivileged.h"
#include "picture_files/picture_files.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <optional>
#include <thread>
#include <tuple>

using namespace tintscribe;
using namespace FileNodes;

namespace {

// Set for the run that has no image plugins at all, as a machine without them.
bool WithoutPlugins()
{
    return qEnvironmentVariableIsSet("TINTSCRIBE_TEST_WITHOUT_PLUGINS");
}

// A bitmap of `width` x 1 pixels of `bits` as written by hand: an information header of `infoSize`
// bytes (40, or 52 and 56 with the channel masks inside), `colours` palette entries to follow,
// the channel `masks` (for compression 3) and the 32-bit `pixels`.
QByteArray HandMadeBitmap(int infoSize, int width, int bits, int compression, int colours,
    const QList<quint32>& masks = {}, const QList<quint32>& pixels = {})
{
    QByteArray out;
    auto put = [&out](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            out.append(static_cast<char>(value >> (8 * i)));
    };
    const bool masksAfter = compression == 3 && infoSize == 40;
    const int pixelsAt = 14 + infoSize + (masksAfter ? 12 : 0) + 4 * colours;
    out.append("BM");
    put(pixelsAt + 4 * width, 4);
    put(0, 4);
    put(pixelsAt, 4);
    put(infoSize, 4);
    put(width, 4);
    put(1, 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put((width * bits + 31) / 32 * 4, 4);
    put(2835, 4);
    put(2835, 4);
    put(colours, 4);
    put(0, 4);
    for (const quint32 mask : masks)
        put(mask, 4);
    while (out.size() < 14 + infoSize)
        put(0, 1);
    for (const quint32 pixel : pixels)
        put(pixel, 4);
    return out;
}

bool SameImage(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWhite();
    void readPointOutsideIsMinusOne_data();
    void readPointOutsideIsMinusOne();
    void twipsMapToPixels();
    void blockEqualsItsLines_data();
    void blockEqualsItsLines();
    void blockReachesIntoNeighbours();
    void resizeKeepsDrawingAndSignals();
    void pngKindsReadAsQtReadsThem_data();
    void pngKindsReadAsQtReadsThem();
    void coloursSurviveSaveAndLoad_data();
    void coloursSurviveSaveAndLoad();
    void savesTwentyFourBitBitmap();
    void bitmapsAsEverWritten_data();
    void bitmapsAsEverWritten();
    void failedSaveLeavesOldFile();
    void loadFailures_data();
    void loadFailures();
    void failedLoadLeavesCanvas();
    void foundByFuzzing_data();
    void foundByFuzzing();
    void imagePluginsAsTheRunSays();
    void otherFormatsAreNeverRead_data();
    void otherFormatsAreNeverRead();
    void refusedKinds_data();
    void refusedKinds();
    void chunksBesideThePixelsAreNeverInflated();
    void runLengthBitmapsLoadExactly_data();
    void runLengthBitmapsLoadExactly();
    void anyStatedDensityLoadsExactly_data();
    void anyStatedDensityLoadsExactly();
    void channelMasksGiveTheirTopBits_data();
    void channelMasksGiveTheirTopBits();
    void takenPictureKeepsItsPixels();
    void streamsAreReadAsFarAsThePictureGoes_data();
    void streamsAreReadAsFarAsThePictureGoes();
    void fifoWaitsGiveUpWhenCancelled_data();
    void fifoWaitsGiveUpWhenCancelled();
    void savesIntoWhatIsThere_data();
    void savesIntoWhatIsThere();

private:
    QTemporaryDir mDir;
};

void TestCanvas::initTestCase()
{
    QVERIFY(mDir.isValid());
    // Before any picture is read, so that the plugin loader finds an empty folder.
    if (WithoutPlugins()) {
        const QString none = mDir.filePath(QStringLiteral("no-plugins"));
        QVERIFY(QDir().mkpath(none));
        QCoreApplication::setLibraryPaths({ none });
    }
}

void TestCanvas::startsWhite()
{
    Canvas canvas;
    canvas.SetOuterSize(3 * 12, 2 * 12);
    QCOMPARE(canvas.ScaleWidth(), 36);
    QCOMPARE(canvas.ScaleHeight(), 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(canvas.ReadPoint(x * 12 + 1, y * 12 + 1), 0xFFFFFF);
}

void TestCanvas::readPointOutsideIsMinusOne_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("left") << -1 << 5;
    QTest::newRow("above") << 5 << -1;
    QTest::newRow("right edge") << 24 << 5;
    QTest::newRow("bottom edge") << 5 << 24;
    QTest::newRow("far away") << 100000 << 100000;
}

void TestCanvas::readPointOutsideIsMinusOne()
{
    QFETCH(int, x);
    QFETCH(int, y);
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    QCOMPARE(canvas.ReadPoint(x, y), -1);
}

void TestCanvas::twipsMapToPixels()
{
    Canvas canvas;
    canvas.SetOuterSize(36, 12);
    canvas.DrawLine(12, 0, 23, 0, MakeColor(1, 2, 3));
    QCOMPARE(canvas.ReadPoint(11, 0), 0xFFFFFF);
    QCOMPARE(canvas.ReadPoint(12, 0), MakeColor(1, 2, 3));
    QCOMPARE(canvas.ReadPoint(23, 11), MakeColor(1, 2, 3));
    QCOMPARE(canvas.ReadPoint(24, 0), 0xFFFFFF);
}

// One rectangle fill gives exactly the pixels of the block's separate lines.
void TestCanvas::blockEqualsItsLines_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("side");
    QTest::newRow("resolution 1 at the origin") << 1 << 1 << 12;
    QTest::newRow("resolution 1, second column") << 13 << 1 << 12;
    QTest::newRow("resolution 3 inside") << 37 << 73 << 36;
    QTest::newRow("clipped at the right and bottom") << 97 << 97 << 36;
    QTest::newRow("a side that is not whole pixels") << 5 << 7 << 30;
}

void TestCanvas::blockEqualsItsLines()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, side);
    Canvas filled, lined;
    filled.SetOuterSize(10 * 12, 10 * 12);
    lined.SetOuterSize(10 * 12, 10 * 12);
    const std::int32_t colour = MakeColor(10, 200, 30);
    filled.PaintBlock(x, y, side, colour);
    for (int u = 0; u < side; ++u)
        lined.DrawLine(x + u, y, x + u, y + side - 1, colour);
    QCOMPARE(filled.Image(), lined.Image());
}

// A block's last line and its line ends land one pixel into the blocks to its right and below.
void TestCanvas::blockReachesIntoNeighbours()
{
    Canvas canvas;
    canvas.SetOuterSize(4 * 12, 4 * 12);
    const std::int32_t colour = MakeColor(5, 6, 7);
    canvas.PaintBlock(1, 1, 24, colour); // resolution 2 at block (0, 0)
    const QImage& image = canvas.Image();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(image.pixel(x, y), x <= 2 && y <= 2 ? ToQRgb(colour) : qRgb(255, 255, 255));
}

void TestCanvas::resizeKeepsDrawingAndSignals()
{
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    canvas.PaintBlock(1, 1, 12, MakeColor(9, 9, 9));
    QSignalSpy resized(&canvas, &Canvas::Resized);
    canvas.SetOuterWidth(48);
    QCOMPARE(resized.count(), 1);
    QCOMPARE(canvas.ScaleWidth(), 48);
    QCOMPARE(canvas.ReadPoint(1, 1), MakeColor(9, 9, 9));
    QCOMPARE(canvas.ReadPoint(40, 1), 0xFFFFFF);
    canvas.SetOuterWidth(48);
    QCOMPARE(resized.count(), 1);
}

// PNG is read through libspng: every kind of PNG that can hold a block picture gives the pixels
// Qt's own reader gives, with any transparency dropped (a picture's colours are its bytes).
void TestCanvas::pngKindsReadAsQtReadsThem_data()
{
    QTest::addColumn<QByteArray>("png");
    // Colours whose 16-bit forms (value x 257) say the same in every reader.
    QImage colours(37, 23, QImage::Format_RGB32);
    std::uint32_t state = 99;
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x) {
            state = state * 1103515245u + 12345u;
            colours.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    QImage translucent = colours.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(
                x, y, (translucent.pixel(x, y) & 0xffffff) | (x * 11u % 256u) << 24);
    QImage grey(29, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(x * 9 + y * 3);
    QImage palette = colours.copy(0, 0, 12, 12).convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> table = palette.colorTable();
    table[3] &= 0x80ffffff;
    palette.setColorTable(table);
    QImage sixteen(10, 10, QImage::Format_Indexed8);
    sixteen.setColorCount(16);
    for (int i = 0; i < 16; ++i)
        sixteen.setColor(i, colours.pixel(i, 0));
    for (int y = 0; y < sixteen.height(); ++y)
        for (int x = 0; x < sixteen.width(); ++x)
            sixteen.setPixel(x, y, (x + 3 * y) % 16);

    QTest::newRow("RGB, 8 bits") << PictureFiles::PngOf(colours);
    QTest::newRow("RGBA, 8 bits") << PictureFiles::PngOf(translucent);
    QTest::newRow("RGB, 16 bits") << PictureFiles::PngOf(
        colours.convertToFormat(QImage::Format_RGBX64));
    QTest::newRow("RGBA, 16 bits")
        << PictureFiles::PngOf(translucent.convertToFormat(QImage::Format_RGBA64));
    QTest::newRow("grey, 8 bits") << PictureFiles::PngOf(grey);
    QTest::newRow("grey, 16 bits")
        << PictureFiles::PngOf(grey.convertToFormat(QImage::Format_Grayscale16));
    QTest::newRow("palette with transparency") << PictureFiles::PngOf(palette);
    QTest::newRow("palette of 16 colours") << PictureFiles::PngOf(sixteen);
    QTest::newRow("interlaced, a side under 8")
        << PictureFiles::InterlacedPng(colours.copy(0, 0, 5, 3));
    QTest::newRow("interlaced") << PictureFiles::InterlacedPng(colours);
}

void TestCanvas::pngKindsReadAsQtReadsThem()
{
    QFETCH(QByteArray, png);
    QBuffer file(&png);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QImageReader reader(&file, "png");
    QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.setPixel(x, y, expected.pixel(x, y) | 0xff000000u);

    Canvas canvas;
    QString detail;
    QCOMPARE(canvas.SetPictureFromData(png, &detail), Error::None);
    QCOMPARE(canvas.Image().size(), expected.size());
    QCOMPARE(canvas.Image(), expected.convertToFormat(QImage::Format_RGB32));
}

void TestCanvas::coloursSurviveSaveAndLoad_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bitmap") << QByteArray("bmp");
    QTest::newRow("png") << QByteArray("png");
}

void TestCanvas::coloursSurviveSaveAndLoad()
{
    QFETCH(QByteArray, format);
    // Every value of every channel, 256 x 3 pixels.
    Canvas canvas;
    canvas.SetOuterSize(256 * 12, 3 * 12);
    for (int v = 0; v < 256; ++v) {
        canvas.PaintBlock(v * 12 + 1, 1, 1, MakeColor(v, 255 - v, 0));
        canvas.PaintBlock(v * 12 + 1, 13, 1, MakeColor(0, v, 255 - v));
        canvas.PaintBlock(v * 12 + 1, 25, 1, MakeColor(255 - v, 0, v));
    }
    const QString path = mDir.filePath("colours." + QString::fromLatin1(format));
    QString detail;
    QCOMPARE(canvas.SaveImage(path, &detail, format.constData()), Error::None);
    Canvas loaded;
    QCOMPARE(loaded.SetPictureFromFile(path, &detail), Error::None);
    QCOMPARE(loaded.ScaleWidth(), canvas.ScaleWidth());
    QCOMPARE(loaded.ScaleHeight(), canvas.ScaleHeight());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            QCOMPARE(loaded.ReadPoint(x * 12, y * 12), canvas.ReadPoint(x * 12, y * 12));
    // Qt's own reader gets the same pixels, and the file states the picture's 120 dpi.
    QImageReader reader(path, format);
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), canvas.Image());
    QCOMPARE(read.dotsPerMeterX(), kPixelsPerMetre);
    QCOMPARE(read.dotsPerMeterY(), kPixelsPerMetre);
}

void TestCanvas::savesTwentyFourBitBitmap()
{
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    const QString path = mDir.filePath("depth.bmp");
    QCOMPARE(canvas.SaveImage(path), Error::None);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(30);
    QCOMPARE(head.left(2), QByteArray("BM"));
    QCOMPARE(int(head[28]), 24); // bits per pixel
}

// Every bitmap keeps the bytes the pictures already saved have: those of Qt's BMP writer for the
// same image, whatever the row padding or the stated density.
void TestCanvas::bitmapsAsEverWritten_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dotsPerMetre");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("one pixel") << 1 << 1 << 4724 << false;
    QTest::newRow("rows padded by 1, 2, 3") << 3 << 5 << 4724 << false;
    QTest::newRow("padded by 2") << 2 << 7 << 4724 << false;
    QTest::newRow("unpadded") << 4 << 3 << 4724 << false;
    QTest::newRow("no density stated") << 5 << 2 << 0 << false;
    QTest::newRow("96 dpi") << 6 << 6 << 3780 << false;
    QTest::newRow("alpha dropped") << 7 << 3 << 4724 << true;
    // Rows of 1503 bytes: a megabyte of them ends inside a row, and the last band is short.
    QTest::newRow("several bands") << 501 << 1500 << 4724 << false;
}

void TestCanvas::bitmapsAsEverWritten()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dotsPerMetre);
    QFETCH(bool, alpha);
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            row[x] = alpha ? state : (state | 0xff000000u);
        }
    }
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);

    QBuffer ours;
    QVERIFY(ours.open(QIODevice::WriteOnly));
    QVERIFY(WritePicture(ours, image, "bmp"));
    QBuffer qts;
    QVERIFY(qts.open(QIODevice::WriteOnly));
    QVERIFY(QImageWriter(&qts, "bmp").write(image));
    QCOMPARE(ours.data().size(), qts.data().size());
    QVERIFY(ours.data() == qts.data());
}

void TestCanvas::failedSaveLeavesOldFile()
{
    const QString folder = mDir.filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/old.bmp";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    // Read-only for everyone: run as root, the save is made as nobody, whom it stops.
    QFile::setPermissions(folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QVERIFY(Unprivileged::LetEveryonePassThrough(mDir.path()));
    Canvas canvas;
    QString detail;
    Error error = Error::None;
    {
        const Unprivileged::Scope unprivileged;
        QVERIFY(Unprivileged::Scope::BitsHold());
        error = canvas.SaveImage(path, &detail);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(error, Error::CannotWrite);
    QVERIFY(!detail.isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents"));
}

void TestCanvas::loadFailures_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: the path is a folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<Error>("error");
    QTest::newRow("missing file") << QByteArray() << "missing.bmp" << Error::CannotRead;
    QTest::newRow("folder") << QByteArray() << "." << Error::CannotRead;
    QTest::newRow("zero bytes") << QByteArray("") << "empty.bmp" << Error::NotBmpOrPng;
    QTest::newRow("text named .bmp")
        << QByteArray("hello, world\n") << "text.bmp" << Error::NotBmpOrPng;
}

void TestCanvas::loadFailures()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    QFETCH(Error, error);
    const QString path = name == "." ? mDir.path() : mDir.filePath(name);
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    Canvas canvas;
    QString detail;
    QCOMPARE(canvas.SetPictureFromFile(path, &detail), error);
}

void TestCanvas::failedLoadLeavesCanvas()
{
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    canvas.PaintBlock(1, 1, 12, MakeColor(1, 1, 1));
    QCOMPARE(canvas.SetPictureFromFile(mDir.filePath("nothing.bmp")), Error::CannotRead);
    QCOMPARE(canvas.ScaleWidth(), 24);
    QCOMPARE(canvas.ReadPoint(1, 1), MakeColor(1, 1, 1));
}

// Inputs the fuzz target found faults with, kept in tests/data under the fault's name. Every
// file there has a row, and loads the same from memory as from the file.
void TestCanvas::foundByFuzzing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("detail");
    const QList<std::tuple<const char*, Error, const char*>> findings = {
        // A 4-bit bitmap with an 18-byte information header, which the reader takes as the old
        // one, cut 4 MB short of its pixels: loaded as a blank picture, slowly.
        { "short_info_header_cut_pixels.bmp", Error::FileTruncated,
            "it ends in its pixels (167 bytes of at least 4540896)" },
        // An MNG whose reader (a plugin, where installed) made a 129 x 2687105 picture from 418
        // bytes, for half a minute: no format but BMP and PNG is read at all.
        { "mng_size_unknown_until_read.mng", Error::NotBmpOrPng, "" },
        // A bitmap whose 82-byte information header declares a picture too large: cut short when
        // its first 54 bytes came through a pipe, too large from the file.
        { "bmp_too_large_behind_long_header.bmp", Error::PictureTooLarge, "2 x 30464 pixels" },
        // A v5 bitmap whose pixel offset points inside its own header: the reader takes the
        // pixels after the header, so a stream must be read that far too.
        { "bmp_v5_offset_inside_header.bmp", Error::None, "" },
        // A PNG chunk whose length says 2.7 GB: refused as cut short from a file, and as larger
        // than any picture file when the same bytes came through a pipe.
        { "png_chunk_length_past_2gib.png", Error::FileTruncated,
            "it ends in a chunk (72 bytes of at least 2711166930)" },
        // A PNG whose first chunk is no header and is cut short: a stream refused it for the
        // first, a file for the second. Both now hold each chunk to the rules before its length.
        { "png_chunk_refused_and_cut_short.png", Error::Damaged,
            "its first chunk is ?, not a 13-byte IHDR" },
        // A PNG of 162 bytes whose text chunk claims 1.3 GB: refused before that chunk is read
        // (the fuzz target's own size probe once read it, for seconds).
        // A 4-bit run-length bitmap whose last row is followed by a run: Qt's reader wrote it
        // over the rows below, where ours had stopped at the last pixel. A run that goes past
        // the last row is refused as any that goes past its row.
        { "run_length_run_after_last_pixel.bmp", Error::Damaged,
            "a run goes past the end of row 8" },
        { "png_text_chunk_claims_gigabytes.png", Error::Damaged,
            "its chunks besides the pixels (tEXt among them) go on past 2097152 bytes" },
    };
    QStringList listed;
    for (const auto& [name, error, detail] : findings) {
        QTest::newRow(name) << QString::fromLatin1(name) << error << QString::fromLatin1(detail);
        listed << QString::fromLatin1(name);
    }
    const QStringList files = QDir(QStringLiteral(TINTSCRIBE_TEST_DATA)).entryList(QDir::Files);
    for (const QString& file : files) {
        if (!listed.contains(file))
            QTest::newRow(qPrintable(file)) << file << Error::None << QStringLiteral("no row");
    }
}

void TestCanvas::foundByFuzzing()
{
    QFETCH(QString, name);
    QFETCH(Error, error);
    QFETCH(QString, detail);
    QVERIFY2(detail != QLatin1String("no row"), "every fixture in tests/data needs a row here");
    const QString path = QStringLiteral(TINTSCRIBE_TEST_DATA "/") + name;
    Canvas fromFile;
    QString fileDetail;
    QCOMPARE(fromFile.SetPictureFromFile(path, &fileDetail), error);
    QCOMPARE(fileDetail, detail);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Canvas fromMemory;
    QString memoryDetail;
    QCOMPARE(fromMemory.SetPictureFromData(file.readAll(), &memoryDetail), error);
    QCOMPARE(memoryDetail, detail);
    QCOMPARE(fromMemory.Image(), fromFile.Image());
}

// Each run has the plugins it says it has: the formats refused below are refused by us, not for
// want of a plugin. Qt's own GIF, ICO and JPEG plugins come with every Qt installation.
void TestCanvas::imagePluginsAsTheRunSays()
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* format : { "gif", "ico", "jpeg" })
        QVERIFY2(formats.contains(format) != WithoutPlugins(), format);
}

void TestCanvas::otherFormatsAreNeverRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Error>("error");
    QTest::addColumn<bool>("qtReadsIt"); // Qt's own format detection would read it here

    // The block picture in every other format this machine's Qt can write.
    const QImage picture = PictureFiles::BlockPicture("Only BMP and PNG are read.", 3, 5);
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        if (format == "bmp" || format == "png")
            continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, format).write(picture))
            continue;
        const bool lossy = format == "jpeg" || format == "jpg";
        QBuffer reading(&bytes);
        reading.open(QIODevice::ReadOnly);
        const bool qtReadsIt = QImageReader(&reading).canRead();
        QTest::newRow(format.constData())
            << bytes << (lossy ? Error::LossyPicture : Error::NotBmpOrPng) << qtReadsIt;
    }
    // Hand-made ones that cost a plugin or a built-in reader seconds and gigabytes.
    for (const char* name : { "gif_cut_short.gif", "ico_wrapping_23000_png.ico",
             "xbm_claims_16384.xbm", "ppm_claims_16384.ppm" })
        QTest::newRow(name) << PictureFiles::Broken(QString::fromLatin1(name)) << Error::NotBmpOrPng
                            << false;
    QFile mng(QStringLiteral(TINTSCRIBE_TEST_DATA "/mng_size_unknown_until_read.mng"));
    QVERIFY(mng.open(QIODevice::ReadOnly));
    QTest::newRow("mng") << mng.readAll() << Error::NotBmpOrPng << false;
}

// Whatever plugins a machine has: no format but BMP and PNG gets read, from a file or from
// memory, and a JPEG gets its own word.
void TestCanvas::otherFormatsAreNeverRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Error, error);
    QFETCH(bool, qtReadsIt);
    const QString path = mDir.filePath(QStringLiteral("picture"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    QCOMPARE(canvas.SetPictureFromFile(path), error);
    QCOMPARE(canvas.SetPictureFromData(bytes), error);
    QCOMPARE(canvas.ScaleWidth(), 24);
    if (qtReadsIt)
        qInfo("Qt itself would have read it");
}

void TestCanvas::refusedKinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("detail");
    // Said before a pixel is decoded: the library's own check of a whole file says it too.
    QTest::addColumn<bool>("beforePixels");

    const QImage picture = PictureFiles::BlockPicture("Kinds of pictures.", 3, 5);
    const QByteArray bitmap = PictureFiles::Bitmap(picture);
    const int side = picture.width();
    // The bitmap with one little-endian field changed.
    auto patched = [&bitmap](int at, int size, quint32 value, const QByteArray& from = {}) {
        QByteArray out = from.isEmpty() ? bitmap : from;
        for (int i = 0; i < size; ++i)
            out[at + i] = static_cast<char>(value >> (8 * i));
        return out;
    };
    for (const int bits : { 0, 2, 48, 64 })
        QTest::newRow(qPrintable(QStringLiteral("bitmap of %1 bits").arg(bits)))
            << patched(28, 2, bits) << Error::UnknownKind
            << QStringLiteral("its pixels are %1 bits each, which no bitmap reader takes").arg(bits)
            << true;
    QTest::newRow("bitmap holding a JPEG")
        << patched(30, 4, 4) << Error::LossyPicture << "it is a bitmap that holds a JPEG" << true;
    QTest::newRow("bitmap holding a PNG")
        << patched(30, 4, 5) << Error::UnknownKind
        << "it is a bitmap that holds a PNG (compression 5)" << true;
    for (const int compression : { 6, 99 })
        QTest::newRow(qPrintable(QStringLiteral("bitmap compression %1").arg(compression)))
            << patched(30, 4, compression) << Error::UnknownKind
            << QStringLiteral("its compression %1 at 24 bits a pixel is not one a bitmap reader "
                              "takes")
                   .arg(compression)
            << true;
    QTest::newRow("bitmap of 2 colour planes")
        << patched(26, 2, 2) << Error::UnknownKind << "it has 2 colour planes, where bitmaps have 1"
        << true;
    QTest::newRow("bitmap with alpha channel masks")
        << patched(30, 4, 6, PictureFiles::Bitmap(picture, { .bits = 32, .bitfields = true }))
        << Error::UnknownKind
        << "its compression 6 at 32 bits a pixel is not one a bitmap reader takes" << true;
    QTest::newRow("bitmap 0 pixels wide")
        << patched(18, 4, 0) << Error::NoPixels
        << QStringLiteral("its header says 0 x %1 pixels").arg(side) << true;
    QTest::newRow("bitmap 0 pixels high")
        << patched(22, 4, 0) << Error::NoPixels
        << QStringLiteral("its header says %1 x 0 pixels").arg(side) << true;
    QTest::newRow("bitmap 5-6-5") << PictureFiles::Broken(QStringLiteral("bitmap_rgb565.bmp"))
                                  << Error::FewerBits
                                  << "its pixels are 16 bits: 5 or 6 bits a colour" << true;
    QTest::newRow("bitmap 5-5-5") << PictureFiles::Broken(QStringLiteral("bitmap_rgb555.bmp"))
                                  << Error::FewerBits
                                  << "its pixels are 16 bits: 5 or 6 bits a colour" << true;
    const QByteArray masked = PictureFiles::Bitmap(picture, { .bits = 32, .bitfields = true });
    QTest::newRow("bitmap of 32 bits with 5-6-5 masks")
        << patched(62, 4, 0x1f, patched(58, 4, 0x7e0, patched(54, 4, 0xf800, masked)))
        << Error::FewerBits << "its channel masks keep 5, 6 and 5 bits" << true;

    const QByteArray png = PictureFiles::Png(picture);
    // The PNG with one big-endian field of its header changed (the CRC made anew).
    auto header = [&png](int at, int size, quint32 value) {
        QByteArray fields = png.mid(16, 13);
        for (int i = 0; i < size; ++i)
            fields[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
        return png.left(8) + PictureFiles::PngChunk("IHDR", fields) + png.mid(33);
    };
    QTest::newRow("PNG 0 pixels wide")
        << header(0, 4, 0) << Error::NoPixels
        << QStringLiteral("its header says 0 x %1 pixels").arg(side) << true;
    QTest::newRow("PNG colour type 5")
        << header(9, 1, 5) << Error::UnknownKind << "no PNG has colour type 5 at 8 bits" << true;
    QTest::newRow("PNG RGB at 4 bits")
        << header(8, 1, 4) << Error::UnknownKind << "no PNG has colour type 2 at 4 bits" << true;
    QTest::newRow("PNG grey at 4 bits") << PictureFiles::Broken(QStringLiteral("png_grey_4bit.png"))
                                        << Error::FewerBits << "its pixels are 4-bit grey" << true;
    QTest::newRow("PNG of 5-6-5 significant bits")
        << PictureFiles::Broken(QStringLiteral("png_sbit_565.png")) << Error::FewerBits
        << "its sBIT chunk says 5 significant bits" << true;
    QTest::newRow("PNG without its header")
        << png.left(8) + png.mid(33) << Error::Damaged
        << "its first chunk is pHYs, not a 13-byte IHDR" << true;
    const QString budget
        = QStringLiteral("its chunks besides the pixels (%1 among them) go on past 2097152 bytes");
    QTest::newRow("PNG of 300 zTXt chunks")
        << PictureFiles::Broken(QStringLiteral("png_300_ztxt_bombs.png")) << Error::Damaged
        << budget.arg(QLatin1String("zTXt")) << true;
    QTest::newRow("PNG of 300 iTXt chunks")
        << PictureFiles::Broken(QStringLiteral("png_300_itxt_bombs.png")) << Error::Damaged
        << budget.arg(QLatin1String("iTXt")) << true;
    QTest::newRow("PNG of many small tEXt chunks")
        << PictureFiles::WithChunks(png, PictureFiles::PngChunk("tEXt", "a\0b").repeated(200000))
        << Error::Damaged << budget.arg(QLatin1String("tEXt")) << true;
    // One rule for every chunk's CRC, and for the compressed pixels' own checksum.
    auto withCrc = [](QByteArray file, int chunkAt) {
        const int size = static_cast<int>(qFromBigEndian<quint32>(file.constData() + chunkAt));
        file[chunkAt + 8 + size + 3] = static_cast<char>(file[chunkAt + 8 + size + 3] ^ 1);
        return file;
    };
    QTest::newRow("PNG whose IHDR does not match its CRC")
        << withCrc(png, 8) << Error::Damaged << "its IHDR chunk does not match its CRC" << true;
    const int idat = static_cast<int>(png.indexOf("IDAT")) - 4;
    QTest::newRow("PNG whose IDAT does not match its CRC")
        << withCrc(png, idat) << Error::Damaged << "its IDAT chunk does not match its CRC" << true;
    const int idatSize = static_cast<int>(qFromBigEndian<quint32>(png.constData() + idat));
    const QByteArray stream = png.mid(idat + 8, idatSize);
    QTest::newRow("PNG whose compressed pixels miss their last checksum byte")
        << png.left(idat) + PictureFiles::PngChunk("IDAT", stream.chopped(1))
            + png.mid(idat + 12 + idatSize)
        << Error::Damaged << "its compressed pixels end before their stream does" << true;
    QTest::newRow("bitmap information header of 8 bytes")
        << patched(14, 4, 8) << Error::Damaged
        << "its information header says it is 8 bytes, fewer than any bitmap's" << true;
    // A palette of 4 colours for pixels that use 16.
    QImage sixteen(16, 4, QImage::Format_Indexed8);
    sixteen.setColorCount(16);
    for (int i = 0; i < 16; ++i)
        sixteen.setColor(i, qRgb(i * 16, 255 - i * 16, i));
    for (int y = 0; y < sixteen.height(); ++y)
        for (int x = 0; x < sixteen.width(); ++x)
            sixteen.setPixel(x, y, (x + y) % 16);
    const QByteArray indexed = PictureFiles::PngOf(sixteen);
    const int plte = static_cast<int>(indexed.indexOf("PLTE")) - 4;
    const int plteSize = static_cast<int>(qFromBigEndian<quint32>(indexed.constData() + plte));
    QTest::newRow("PNG palette shorter than the colours used")
        << indexed.left(plte) + PictureFiles::PngChunk("PLTE", indexed.mid(plte + 8, 12))
            + indexed.mid(plte + 12 + plteSize)
        << Error::Damaged << "its pixels use colour 4 of a palette of 4" << true;
    // The picture's header with other rows (a filter byte and 3 bytes a pixel each) compressed.
    auto withRows = [&png](const QByteArray& rows) {
        return png.left(33) + PictureFiles::PngChunk("IDAT", qCompress(rows).mid(4))
            + PictureFiles::PngChunk("IEND", "");
    };
    const QByteArray row = QByteArray(1, '\0') + QByteArray(3 * side, 'a');
    QTest::newRow("PNG row of filter type 5")
        << withRows(row.repeated(2) + QByteArray(1, '\5') + row.mid(1).repeated(1)
               + row.repeated(side - 3))
        << Error::Damaged << "its row 2 has filter type 5, which PNG has not" << true;
    QTest::newRow("PNG of too few rows")
        << withRows(row.repeated(side - 1)) << Error::Damaged
        << QStringLiteral("its compressed pixels hold %1 of its %2 rows").arg(side - 1).arg(side)
        << true;
    const int rowsBytes = side * (1 + 3 * side);
    QTest::newRow("PNG whose compressed pixels inflate far past its rows")
        << withRows(row.repeated(side) + QByteArray(rowsBytes + 70000, '\0')) << Error::Damaged
        << QStringLiteral("its compressed pixels go on past its rows by more than %1 bytes")
               .arg(rowsBytes + 65536)
        << true;
    // The same through the other reader: an interlaced picture's passes.
    const QByteArray interlaced = PictureFiles::InterlacedPng(picture);
    const QByteArray passes = PictureFiles::TakenApart(interlaced).inflated;
    QTest::newRow("interlaced PNG whose compressed pixels inflate far past its rows")
        << interlaced.left(33)
            + PictureFiles::PngChunk(
                "IDAT", qCompress(passes + QByteArray(passes.size() + 70000, '\0')).mid(4))
            + PictureFiles::PngChunk("IEND", "")
        << Error::Damaged
        << QStringLiteral("its compressed pixels go on past its rows by more than %1 bytes")
               .arg(passes.size() + 65536)
        << true;
    QTest::newRow("PNG with a critical chunk no reader knows")
        << PictureFiles::WithChunks(png, PictureFiles::PngChunk("ABCD", "x")) << Error::UnknownKind
        << "its ABCD chunk is one a reader must know, and no PNG reader knows it" << true;
    QTest::newRow("PNG palette of 4 bytes")
        << PictureFiles::WithChunks(png, PictureFiles::PngChunk("PLTE", "1234")) << Error::Damaged
        << "its PLTE chunk of 4 bytes holds no whole number of 1 to 256 colours" << true;
    // A bitmap of 4 x 1 pixels whose palette holds 2 colours, and whose pixels use 4.
    QByteArray shortPalette = HandMadeBitmap(40, 4, 8, 0, 2);
    shortPalette += QByteArray("\x10\x20\x30\0\x40\x50\x60\0\0\1\2\3", 12);
    QTest::newRow("bitmap palette shorter than the colours used")
        << shortPalette << Error::Damaged << "its pixels use colour 2 of a palette of 2" << true;
    QTest::newRow("bitmap channel mask not one run of bits")
        << HandMadeBitmap(40, 1, 32, 3, 0, { 0xf0f00000u, 0x0000ff00u, 0x000000ffu }, { 0 })
        << Error::UnknownKind << "its channel mask 0xf0f00000 is not one run of bits" << true;
}

// Each kind of file that cannot hold a text exactly, or that no reader takes, gets a sentence of
// its own and a detail that names the cause; from a file and from memory alike.
void TestCanvas::refusedKinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Error, error);
    QFETCH(QString, detail);
    QFETCH(bool, beforePixels);
    const QString path = mDir.filePath(QStringLiteral("kind"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    Canvas canvas;
    canvas.SetOuterSize(24, 24);
    QString said;
    QCOMPARE(canvas.SetPictureFromFile(path, &said), error);
    QCOMPARE(said, detail);
    said.clear();
    QCOMPARE(canvas.SetPictureFromData(bytes, &said), error);
    QCOMPARE(said, detail);
    // Through a pipe, read as far as the checks look: the same words.
    const QString fifo = mDir.filePath(QStringLiteral("kind-fifo"));
    QFile::remove(fifo);
    QVERIFY(MakeFifo(fifo));
    const auto remove = qScopeGuard([&fifo] { QFile::remove(fifo); });
    said.clear();
    {
        FifoPeer writer = FifoPeer::Writing(fifo, bytes);
        QCOMPARE(canvas.SetPictureFromFile(fifo, &said), error);
        writer.Finish();
    }
    QCOMPARE(said, detail);
    QCOMPARE(canvas.ScaleWidth(), 24);
    if (beforePixels) {
        const picture_files::Verdict verdict
            = picture_files::CheckFile({ reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                static_cast<std::size_t>(bytes.size()) });
        QCOMPARE(verdict.error, error);
        QCOMPARE(QString::fromStdString(verdict.detail), detail);
    }
}

// Text, colour profiles and chunks nobody knows are skipped: a PNG whose text chunks would
// inflate to 790 MB reads as quickly as without them, and its picture holds none of them.
void TestCanvas::chunksBesideThePixelsAreNeverInflated()
{
    const QImage picture = PictureFiles::BlockPicture("Beside the pixels.", 3, 5);
    const QByteArray bombs = PictureFiles::WithChunks(
        PictureFiles::Png(picture), PictureFiles::TextBombs("zTXt", 100));
    Canvas canvas;
    QString said;
    QCOMPARE(canvas.SetPictureFromData(bombs, &said), Error::None);
    QVERIFY(SameImage(canvas.Image(), picture));
    QVERIFY(canvas.Image().textKeys().isEmpty());
}

void TestCanvas::runLengthBitmapsLoadExactly_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<PictureFiles::RunFlaw>("ending");
    QTest::newRow("8 bits") << 8 << PictureFiles::RunFlaw::None;
    QTest::newRow("4 bits") << 4 << PictureFiles::RunFlaw::None;
    QTest::newRow("8 bits, no end marks") << 8 << PictureFiles::RunFlaw::NoEndMarks;
    QTest::newRow("4 bits, no end marks") << 4 << PictureFiles::RunFlaw::NoEndMarks;
    QTest::newRow("8 bits, a jump of no pixels") << 8 << PictureFiles::RunFlaw::JumpsNowhere;
    QTest::newRow("4 bits, a jump of no pixels") << 4 << PictureFiles::RunFlaw::JumpsNowhere;
}

// Runs of one colour and runs given pixel by pixel, of odd and even lengths: every pixel is set
// and comes back as it was.
void TestCanvas::runLengthBitmapsLoadExactly()
{
    QFETCH(int, bits);
    QFETCH(PictureFiles::RunFlaw, ending);
    QImage picture(37, 23, QImage::Format_RGB32);
    const int colours = bits == 8 ? 200 : 16;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Runs, single pixels and pairs, as a block picture's rows have them.
            const int value = (x / (1 + y % 5) + y * 7) % colours;
            picture.setPixel(x, y, qRgb(value, 255 - value, (value * 37) % 256));
        }
    const QByteArray bitmap = PictureFiles::RunLengthBitmap(picture, bits, ending);
    QVERIFY(!bitmap.isEmpty());
    Canvas canvas;
    QString detail;
    QVERIFY2(canvas.SetPictureFromData(bitmap, &detail) == Error::None, qPrintable(detail));
    QVERIFY(SameImage(canvas.Image(), picture));
}

void TestCanvas::anyStatedDensityLoadsExactly_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("dotsPerMetre");
    QTest::newRow("bitmap at 96 dpi") << QByteArray("bmp") << 3780;
    QTest::newRow("bitmap at 72 dpi") << QByteArray("bmp") << 2835;
    QTest::newRow("PNG at 96 dpi") << QByteArray("png") << 3780;
    QTest::newRow("PNG at 72 dpi") << QByteArray("png") << 2835;
}

// Pictures made elsewhere state other densities: the pixels come back exactly, and the canvas
// states its own 120 dpi.
void TestCanvas::anyStatedDensityLoadsExactly()
{
    QFETCH(QByteArray, format);
    QFETCH(int, dotsPerMetre);
    QImage picture = PictureFiles::BlockPicture("Made at another density.", 2, 9);
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(QImageWriter(&buffer, format).write(picture));
    QCOMPARE(QImage::fromData(bytes).dotsPerMeterX(), dotsPerMetre);
    Canvas canvas;
    QString detail;
    QCOMPARE(canvas.SetPictureFromData(bytes, &detail), Error::None);
    QVERIFY(SameImage(canvas.Image(), picture));
    QCOMPARE(canvas.Image().dotsPerMeterX(), kPixelsPerMetre);
    QCOMPARE(canvas.Image().dotsPerMeterY(), kPixelsPerMetre);
}

// A picture handed over whole is kept as it is, not copied to state the canvas's density.
void TestCanvas::channelMasksGiveTheirTopBits_data()
{
    QTest::addColumn<QByteArray>("bitmap");
    QTest::addColumn<QList<QRgb>>("pixels");
    const QList<QRgb> colours { qRgb(0x12, 0x34, 0x56), qRgb(0xfe, 0x80, 0x01) };
    QList<quint32> eight, high, ten;
    for (const QRgb colour : colours) {
        eight << (colour & 0xffffff);
        high << ((colour & 0xffffff) << 8);
        // 10 bits a channel, each widened as writers widen 8 bits: v << 2 | v >> 6.
        auto wide = [](int v) { return static_cast<quint32>(v << 2 | v >> 6); };
        ten << (wide(qRed(colour)) << 20 | wide(qGreen(colour)) << 10 | wide(qBlue(colour)));
    }
    const QList<quint32> masks { 0x00ff0000u, 0x0000ff00u, 0x000000ffu };
    QTest::newRow("8-bit masks after the header")
        << HandMadeBitmap(40, 2, 32, 3, 0, masks, eight) << colours;
    QTest::newRow("masks in the top bytes")
        << HandMadeBitmap(40, 2, 32, 3, 0, { 0xff000000u, 0x00ff0000u, 0x0000ff00u }, high)
        << colours;
    QTest::newRow("10-bit masks") << HandMadeBitmap(
        40, 2, 32, 3, 0, { 0x3ff00000u, 0x000ffc00u, 0x000003ffu }, ten)
                                  << colours;
    // Headers of 52 and 56 bytes hold the masks themselves (and 32-bit sides, not 16-bit ones).
    QTest::newRow("52-byte header") << HandMadeBitmap(52, 2, 32, 3, 0, masks, eight) << colours;
    QTest::newRow("56-byte header, alpha mask")
        << HandMadeBitmap(56, 2, 32, 3, 0, masks + QList<quint32> { 0xff000000u }, eight)
        << colours;
    QTest::newRow("56-byte header, 24 bits")
        << HandMadeBitmap(56, 2, 24, 0, 0, {}, { 0x01123456u, 0x0000fe80u }) << colours;
}

// A 32-bit bitmap's channels are read through its masks, each channel its top 8 bits: 10-bit
// channels (where Qt's reader gives 0) come back as the 8-bit values they were widened from.
void TestCanvas::channelMasksGiveTheirTopBits()
{
    QFETCH(QByteArray, bitmap);
    QFETCH(QList<QRgb>, pixels);
    Canvas canvas;
    QString said;
    QCOMPARE(canvas.SetPictureFromData(bitmap, &said), Error::None);
    QCOMPARE(canvas.Image().size(), QSize(static_cast<int>(pixels.size()), 1));
    for (int x = 0; x < pixels.size(); ++x)
        QCOMPARE(canvas.Image().pixel(x, 0), pixels.at(x));
}

void TestCanvas::takenPictureKeepsItsPixels()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    const uchar* pixels = picture.constBits();
    Canvas canvas;
    canvas.SetPicture(std::move(picture));
    QCOMPARE(canvas.Image().constBits(), pixels);
    QCOMPARE(canvas.Image().dotsPerMeterX(), kPixelsPerMetre);
}

void TestCanvas::streamsAreReadAsFarAsThePictureGoes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes"); // what a FIFO carries
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("detail");

    const QImage picture = PictureFiles::BlockPicture("Through a FIFO.", 2, 9);
    const QByteArray bitmap = PictureFiles::Bitmap(picture);
    const QByteArray png = PictureFiles::Png(picture);
    QTest::newRow("bitmap through a FIFO") << "FIFO" << bitmap << Error::None << "";
    QTest::newRow("PNG through a FIFO") << "FIFO" << png << Error::None << "";
    QTest::newRow("bitmap and more through a FIFO")
        << "FIFO" << bitmap + QByteArray(300000, 'x') << Error::None << "";
    QTest::newRow("run-length bitmap through a FIFO")
        << "FIFO" << PictureFiles::RunLengthBitmap(picture, 8) << Error::None << "";
    QTest::newRow("bitmap cut short through a FIFO")
        << "FIFO" << bitmap.left(bitmap.size() - 5) << Error::FileTruncated
        << QStringLiteral("it ends in its pixels (%1 bytes of at least %2)")
               .arg(bitmap.size() - 5)
               .arg(bitmap.size());
    const QByteArray header = png.left(8 + 12 + 13);
    QTest::newRow("endless text chunks through a FIFO")
        << "FIFO" << header + PictureFiles::PngChunk("tEXt", "a\0b").repeated(300000)
        << Error::Damaged
        << "its chunks besides the pixels (tEXt among them) go on past 2097152 bytes";
    QTest::newRow("PNG with text bombs through a FIFO")
        << "FIFO" << PictureFiles::WithChunks(png, PictureFiles::TextBombs("zTXt", 100))
        << Error::None << "";
    QTest::newRow("nothing through a FIFO")
        << "FIFO" << QByteArray() << Error::NotBmpOrPng << "it is empty";
    QTest::newRow("zero device") << "zero device" << QByteArray() << Error::NotBmpOrPng
                                 << "it is a character device";
}

// A FIFO or a device is read as a stream (its size says nothing), only as far as the picture in
// it goes; what is not a picture is refused from its first bytes.
void TestCanvas::streamsAreReadAsFarAsThePictureGoes()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(Error, error);
    QFETCH(QString, detail);
    const QString path = mDir.filePath(QStringLiteral("stream"));
    QFile::remove(path);
    std::optional<FifoPeer> writer;
    if (source == QLatin1String("FIFO")) {
        QVERIFY(MakeFifo(path));
        writer.emplace(FifoPeer::Writing(path, bytes));
    } else if (!MakeDevice(path, kZero)) {
        QSKIP("only root can make a device node");
    }
    const auto remove = qScopeGuard([&path] { QFile::remove(path); });
    Canvas canvas;
    QString said;
    QCOMPARE(canvas.SetPictureFromFile(path, &said), error);
    QCOMPARE(said, detail);
    if (writer)
        writer->Finish();
    if (error == Error::None) {
        Canvas fromMemory;
        QCOMPARE(fromMemory.SetPictureFromData(bytes), Error::None);
        QCOMPARE(canvas.Image(), fromMemory.Image());
    }
}

void TestCanvas::fifoWaitsGiveUpWhenCancelled_data()
{
    QTest::addColumn<bool>("writer"); // a writer that gives half a picture, then stalls
    QTest::addColumn<bool>("before"); // the signal raised before the reading starts
    QTest::newRow("no writer, raised before") << false << true;
    QTest::newRow("no writer, raised while waiting") << false << false;
    QTest::newRow("writer stalls, raised while waiting") << true << false;
}

// A FIFO waits for its writer and then for its bytes, for as long as they take; a raised cancel
// signal ends that wait at once, as a failed reading that leaves the canvas as it was. (A
// blocking open waited for a writer beyond anyone's reach.)
void TestCanvas::fifoWaitsGiveUpWhenCancelled()
{
    QFETCH(bool, writer);
    QFETCH(bool, before);
    const QString path = mDir.filePath(QStringLiteral("waiting.bmp"));
    QFile::remove(path);
    QVERIFY(MakeFifo(path));
    const auto remove = qScopeGuard([&path] { QFile::remove(path); });
    std::optional<StalledWriter> stalled;
    if (writer) {
        // Half a picture waits in the FIFO, and the writing end stays open.
        stalled.emplace(path,
            PictureFiles::Bitmap(PictureFiles::BlockPicture(QByteArray(3000, 'h'), 2, 0))
                .left(4096));
        QVERIFY(stalled->IsOpen());
    }

    CancelSignal cancel;
    if (before)
        cancel.Raise();
    // Raised once the reader has taken what the FIFO holds (when it has a writer), or a moment
    // after the reading began.
    std::thread raiser;
    if (!before) {
        raiser = std::thread([&cancel, &stalled] {
            while (stalled && stalled->Unread() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            cancel.Raise();
        });
    }
    const auto joinRaiser = qScopeGuard([&raiser] {
        if (raiser.joinable())
            raiser.join();
    });
    Canvas canvas;
    const QImage image = canvas.Image();
    QString said;
    QCOMPARE(canvas.SetPictureFromFile(path, &said, &cancel), Error::CannotRead);
    QCOMPARE(said, QStringLiteral("the reading was abandoned"));
    QCOMPARE(canvas.Image(), image);
}

void TestCanvas::savesIntoWhatIsThere_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("stays");
    QTest::newRow("null device") << "null device" << Error::None << "" << int(S_IFCHR);
    QTest::newRow("symlink to a null device")
        << "symlink to null" << Error::None << "" << int(S_IFCHR);
    QTest::newRow("full device") << "full device" << Error::CannotWrite << "No space left on device"
                                 << int(S_IFCHR);
    QTest::newRow("FIFO with a reader")
        << "FIFO with a reader" << Error::None << "" << int(S_IFIFO);
    QTest::newRow("FIFO without a reader: no waiting")
        << "FIFO" << Error::CannotWrite << "no program is reading from it" << int(S_IFIFO);
    QTest::newRow("socket") << "socket" << Error::CannotWrite
                            << "it is a socket, which cannot be written into as a file"
                            << int(S_IFSOCK);
    QTest::newRow("folder") << "folder" << Error::CannotWrite << "it is a folder" << int(S_IFDIR);
    QTest::newRow("new file") << "new" << Error::None << "" << int(S_IFREG);
}

// Save! writes into a device or FIFO and leaves it what it was; the window never waits for a
// FIFO's reader.
void TestCanvas::savesIntoWhatIsThere()
{
    QFETCH(QString, target);
    QFETCH(Error, error);
    QFETCH(QString, detail);
    QFETCH(int, stays);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bmp"));
    QString checked = path;
    std::optional<FifoPeer> reader;
    std::optional<Socket> socket;
    if (target.endsWith(QLatin1String("device"))) {
        if (!MakeDevice(path, target.startsWith(u'n') ? kNull : kFull))
            QSKIP("only root can make a device node");
    } else if (target == QLatin1String("symlink to null")) {
        checked = dir.filePath(QStringLiteral("null"));
        if (!MakeDevice(checked, kNull))
            QSKIP("only root can make a device node");
        QVERIFY(QFile::link(checked, path));
    } else if (target.startsWith(QLatin1String("FIFO"))) {
        QVERIFY(MakeFifo(path));
        if (target.endsWith(QLatin1String("reader")))
            reader.emplace(FifoPeer::Reading(path));
    } else if (target == QLatin1String("socket")) {
        socket.emplace(path);
        QVERIFY(socket->IsOpen());
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    Canvas canvas;
    canvas.SetOuterSize(5 * 12, 4 * 12);
    canvas.PaintBlock(1, 1, 24, MakeColor(12, 34, 56));
    QString said;
    QCOMPARE(canvas.SaveImage(path, &said), error);
    QCOMPARE(said, detail);
    QCOMPARE(int(TypeOf(checked)), stays);
    if (reader)
        QVERIFY(SameImage(QImage::fromData(reader->Finish(), "BMP"), canvas.Image()));
    if (target == QLatin1String("new"))
        QVERIFY(SameImage(QImage(path, "BMP"), canvas.Image()));
    // No file beside it, and none in its place.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks).size(),
        target == QLatin1String("new") ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestCanvas)
#include "tst_canvas.moc"
