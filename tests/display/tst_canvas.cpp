#include "canvas.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using namespace tintscribe;

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void startsWhite();
    void readPointOutsideIsMinusOne_data();
    void readPointOutsideIsMinusOne();
    void twipsMapToPixels();
    void blockEqualsItsLines_data();
    void blockEqualsItsLines();
    void blockReachesIntoNeighbours();
    void resizeKeepsDrawingAndSignals();
    void coloursSurviveSaveAndLoad_data();
    void coloursSurviveSaveAndLoad();
    void savesTwentyFourBitBitmap();
    void failedSaveLeavesOldFile();
    void loadFailures_data();
    void loadFailures();
    void failedLoadLeavesCanvas();
    void foundByFuzzing_data();
    void foundByFuzzing();

private:
    QTemporaryDir mDir;
};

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

void TestCanvas::failedSaveLeavesOldFile()
{
    const QString folder = mDir.filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/old.bmp";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    Canvas canvas;
    QString detail;
    const Error error = canvas.SaveImage(path, &detail);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (error == Error::None)
        QSKIP("this user can write into a read-only folder (running as root)");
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
    QTest::newRow("text named .bmp") << QByteArray("hello, world\n") << "text.bmp"
                                     << Error::NotBmpOrPng;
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
        { "short_info_header_cut_pixels.bmp", Error::CutShort,
            "it ends in its pixels (167 bytes of at least 4540896)" },
        // An MNG whose reader (a plugin, where installed) made a 129 x 2687105 picture from 418
        // bytes, for half a minute: no format but BMP and PNG is read at all.
        { "mng_size_unknown_until_read.mng", Error::NotBmpOrPng, "" },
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

QTEST_GUILESS_MAIN(TestCanvas)
#include "tst_canvas.moc"
