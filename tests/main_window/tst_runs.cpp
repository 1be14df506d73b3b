// SPDX-License-Identifier: MIT
#include "main_window/background.h"
#include "block_picture/block_picture.h"
#include "fixtures/file_nodes.h"
#include "main_window/frmmain.h"
#include "main_window/windowplacement.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/window_driver.h"

#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace tintscribe;

class TestRuns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void abcPicture();
    void encodingCaptions();
    void stopConfirmedAtFirstBlock();
    void stopAnsweredNo();
    void editsDuringRunDoNotChangePicture();
    void closingDuringEncodingEndsQuietly();
    void decodingCaptions();
    void nineBytesFillTheGrid();
    void decodesNinetySixDpiHeader();
    void fractionalResolutionIsRefused();
    void stopConfirmedWhileDecoding();
    void decodesAtStartUp();
    void failuresLeaveEverythingAsItWas_data();
    void failuresLeaveEverythingAsItWas();
    void eventsRunOncePerFrame_data();
    void eventsRunOncePerFrame();
    void escapeAsksWithinTheFrame_data();
    void escapeAsksWithinTheFrame();
    void escapeWhileALargePictureIsCleared();
    void escapeWhileThePictureIsRead_data();
    void escapeWhileThePictureIsRead();
    void closingWhileThePictureIsReadEndsQuietly();
    void abandonedWhileAFifoKeepsThePicture_data();
    void abandonedWhileAFifoKeepsThePicture();
    void failedRunKeepsThePreview_data();
    void failedRunKeepsThePreview();
    void previewFitsTheScreen_data();
    void previewFitsTheScreen();
    void previewStaysOnTheScreen_data();
    void previewStaysOnTheScreen();
    void shortRunNeverMinimizes_data();
    void shortRunNeverMinimizes();
    void longRunMinimizes();

private:
    // Generates with the given settings; the picture stays in the preview.
    void Generate(const QString& text, int resolution, int offset);
    QString SavePicture(const QString& name);
    QString WritePicture(const QImage& image, const QString& name, const char* format = "bmp");
    // Starts an encoding of `bytes` or a decoding of their picture, at resolution 1.
    void StartRun(bool decoding, const QByteArray& bytes);
    void VerifyIdle();
    // Presses Esc in the main window as a person does: the window in front first.
    void PressEscape();

    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
    // The time the window's minimize rule reads: it moves only when a test moves it.
    std::chrono::steady_clock::time_point mNow;
};

void TestRuns::init()
{
    mWindow = new frmMain();
    // Every block a frame: events run between any two blocks, as in a long run.
    mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
    mWindow->SetTimeSource([this] { return mNow; });
    mWindow->Form_Load();
}

void TestRuns::cleanup()
{
    delete mWindow;
    mWindow = nullptr;
}

void TestRuns::Generate(const QString& text, int resolution, int offset)
{
    Ui(mWindow).txtInput->setPlainText(text);
    Ui(mWindow).txtResolution->setText(QString::number(resolution));
    Ui(mWindow).txtOffset->setText(QString::number(offset));
    QVERIFY(Ui(mWindow).cmdGenerate->isEnabled());
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QCOMPARE(finished.count(), 1);
}

QString TestRuns::SavePicture(const QString& name)
{
    const QString path = mDir.filePath(name);
    QString detail;
    const Error error = mWindow->Preview()->canvas().SaveImage(path, &detail);
    return error == Error::None ? path : QString();
}

QString TestRuns::WritePicture(const QImage& image, const QString& name, const char* format)
{
    const QString path = mDir.filePath(name);
    QImageWriter writer(path, format);
    return writer.write(image) ? path : QString();
}

void TestRuns::VerifyIdle() { ::VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1")); }

void TestRuns::PressEscape()
{
    // Keys reach the window once it is back in front.
    mWindow->showNormal();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Escape);
}

void TestRuns::StartRun(bool decoding, const QByteArray& bytes)
{
    if (decoding) {
        const QString path = WritePicture(MakePicture(bytes, 1, 0), QStringLiteral("run.bmp"));
        QVERIFY(!path.isEmpty());
        mWindow->DecodePicture(path);
    } else {
        Ui(mWindow).txtInput->setPlainText(QString::fromUtf8(bytes));
        Ui(mWindow).txtResolution->setText(QStringLiteral("1"));
        Ui(mWindow).cmdGenerate->click();
    }
}

void TestRuns::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    const QList<QPair<const char*, QString>> texts = {
        { "ascii", QStringLiteral("The quick brown fox jumps over the lazy dog.") },
        { "accents", QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e, \u00e0 la fran\u00e7aise") },
        { "cjk", QStringLiteral("\u6f22\u5b57\u304b\u306a\u4ea4\u3058\u308a") },
        { "emoji", QStringLiteral("\U0001F600\U0001F3A8 paint") },
        { "1 byte", QStringLiteral("x") },
        { "2 bytes", QStringLiteral("xy") },
        { "3 bytes", QStringLiteral("xyz") },
        { "9 bytes", QStringLiteral("123456789") },
        { "10 bytes", QStringLiteral("0123456789") },
        { "line breaks", QStringLiteral("first line\nsecond line\n\nlast") },
    };
    for (int resolution : { 1, 3, 43, 100 })
        for (int offset : { 0, 37, 254 })
            for (const auto& [name, text] : texts)
                QTest::addRow("%s r%d k%d", name, resolution, offset)
                    << text << resolution << offset;
}

// Generate!, then decode the saved picture: the same text and settings come back.
void TestRuns::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    MessageBoxAnswerer unexpected; // a failure would otherwise wait for an answer
    Generate(text, resolution, offset);
    const QString path = SavePicture(QStringLiteral("round.bmp"));
    QVERIFY(!path.isEmpty());

    Ui(mWindow).txtInput->setPlainText(QStringLiteral("something else"));
    Ui(mWindow).txtResolution->setText(QStringLiteral("7"));
    Ui(mWindow).txtOffset->setText(QStringLiteral("7"));
    mWindow->DecodePicture(path);
    QCOMPARE(mWindow->InputText(), text);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QString::number(resolution));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QString::number(offset));
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle();
}

void TestRuns::abcPicture()
{
    Generate(QStringLiteral("abc"), 1, 0);
    const Canvas& canvas = mWindow->Preview()->canvas();
    QCOMPARE(canvas.ScaleWidth(), 24);
    QCOMPARE(SplitColor(canvas.ReadPoint(1, 1)), (Rgb { 12, 0, 0 }));
    QCOMPARE(SplitColor(canvas.ReadPoint(13, 1)), (Rgb { 'a', 'b', 'c' }));
    QCOMPARE(SplitColor(canvas.ReadPoint(1, 13)), (Rgb { 255, 0, 0 }));
    QCOMPARE(SplitColor(canvas.ReadPoint(13, 13)), (Rgb { 'a', 'b', 'c' }));
    // Shown beside the main window, Save! on.
    frmMain& w = *mWindow;
    QVERIFY(w.Preview()->isVisible());
    QCOMPARE(w.Preview()->frameGeometry().top(), w.frameGeometry().top());
    QVERIFY(w.Preview()->frameGeometry().left() > w.frameGeometry().right());
    QVERIFY(Ui(w).cmdSave->isEnabled());
    QVERIFY(!Ui(w).tmrAddTime->isActive());
    VerifyIdle();
}

void TestRuns::encodingCaptions()
{
    MessageBoxAnswerer watcher;
    QStringList captions;
    watcher.onPoll = [&] {
        if (captions.isEmpty() || captions.last() != mWindow->windowTitle())
            captions << mWindow->windowTitle();
    };
    Generate(QString(100, QLatin1Char('x')), 1, 0);
    const QStringList progress = captions.filter(QStringLiteral("%  "));
    QVERIFY2(progress.size() >= 30, qPrintable(captions.join(" | ")));
    QCOMPARE(progress.first(), QStringLiteral("1%  0:00"));
    QVERIFY(progress.contains(QStringLiteral("58%  0:00")));
    QCOMPARE(progress.last(), QStringLiteral("100%  0:00"));
    QCOMPARE(mWindow->windowTitle(), QStringLiteral("Tintscribe 1.1"));
    QVERIFY(watcher.texts.isEmpty());
}

// Stopped at the first block, the picture holds the header, its reach into the blocks beside and
// below it, and white elsewhere.
void TestRuns::stopConfirmedAtFirstBlock()
{
    MessageBoxAnswerer watcher(QMessageBox::Yes);
    bool pressed = false;
    watcher.onPoll = [&] {
        if (!pressed && Ui(mWindow).cmdStop->isVisible()) {
            pressed = true;
            Ui(mWindow).cmdStop->click();
        }
    };
    mWindow->show();
    Generate(QString(30, QLatin1Char('x')), 2, 5);
    QCOMPARE(watcher.titles, QStringList { QStringLiteral("Confirm Stop") });
    QCOMPARE(watcher.texts,
        QStringList { QStringLiteral("Really stop processing?  The picture is 3% done.") });

    const QImage& image = mWindow->Preview()->canvas().Image();
    QCOMPARE(image.size(), QSize(2 * 4, 2 * 4));
    const QRgb header = ToQRgb(HeaderColor(24, 5));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), x <= 2 && y <= 2 ? header : qRgb(255, 255, 255));

    frmMain& w = *mWindow;
    QVERIFY(Ui(w).cmdSave->isEnabled());
    QVERIFY(w.Preview()->isVisible());
    // A stopped encoding leaves the window as it was: never minimized, as it was stopped before
    // it had lasted a moment.
    QVERIFY(!w.isMinimized());
    QVERIFY(w.StopRequested());
    QVERIFY(Ui(w).cmdGenerate->isVisible());
    QVERIFY(!Ui(w).cmdStop->isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Tintscribe 1.1"));
}

void TestRuns::stopAnsweredNo()
{
    MessageBoxAnswerer watcher(QMessageBox::No);
    int passes = 0;
    watcher.onPoll = [&] {
        ++passes;
        // STOP! twice, well apart.
        if ((passes == 3 || passes == 20) && Ui(mWindow).cmdStop->isVisible())
            Ui(mWindow).cmdStop->click();
    };
    Generate(QString(300, QLatin1Char('y')), 1, 0);
    QCOMPARE(watcher.texts.size(), 2);
    QVERIFY(!mWindow->StopRequested());
    // The run went on to the end: the whole text is in the picture.
    const QString path = SavePicture(QStringLiteral("no.bmp"));
    mWindow->DecodePicture(path);
    QCOMPARE(mWindow->InputText(), QString(300, QLatin1Char('y')));
}

void TestRuns::editsDuringRunDoNotChangePicture()
{
    MessageBoxAnswerer watcher;
    bool edited = false;
    watcher.onPoll = [&] {
        if (!edited && Ui(mWindow).cmdStop->isVisible()) {
            edited = true;
            Ui(mWindow).txtInput->setPlainText(QString());
            Ui(mWindow).txtResolution->setText(QStringLiteral("9"));
        }
    };
    Generate(QString(60, QLatin1Char('z')), 2, 3);
    QVERIFY(edited);
    QVERIFY(watcher.texts.isEmpty());
    QCOMPARE(Ui(mWindow).lblLength->text(), QStringLiteral("Length of Text: 0 bytes"));
    const QString path = SavePicture(QStringLiteral("edited.bmp"));
    mWindow->DecodePicture(path);
    QCOMPARE(mWindow->InputText(), QString(60, QLatin1Char('z')));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("2"));
}

void TestRuns::closingDuringEncodingEndsQuietly()
{
    MessageBoxAnswerer watcher;
    bool closed = false;
    watcher.onPoll = [&] {
        if (!closed && Ui(mWindow).cmdStop->isVisible()) {
            closed = true;
            mWindow->close();
        }
    };
    Ui(mWindow).txtInput->setPlainText(QString(3000, QLatin1Char('q')));
    Ui(mWindow).cmdGenerate->click();
    QVERIFY(closed);
    QVERIFY(!mWindow->isVisible());
    QVERIFY(watcher.texts.isEmpty());
}

void TestRuns::decodingCaptions()
{
    const QString path = WritePicture(MakePicture("abc", 1, 0), QStringLiteral("abc.bmp"));
    // The caption of the last block is set, but no events run after it: watch the changes.
    QStringList captions;
    connect(mWindow, &QWidget::windowTitleChanged, this,
        [&](const QString& caption) { captions << caption; });
    mWindow->DecodePicture(path);
    QCOMPARE(captions.filter(QStringLiteral("done")),
        (QStringList { QStringLiteral("0% done"), QStringLiteral("100% done") }));
    QCOMPARE(mWindow->InputText(), QStringLiteral("abc"));
    VerifyIdle();
}

void TestRuns::nineBytesFillTheGrid()
{
    const QString path
        = WritePicture(MakePicture("abcdefghi", 1, 7), QStringLiteral("nine.bmp"));
    mWindow->DecodePicture(path);
    QCOMPARE(mWindow->InputText(), QStringLiteral("abcdefghi"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("7"));
}

// A picture made on a 96-dpi display holds 15 twips a pixel in its header.
void TestRuns::decodesNinetySixDpiHeader()
{
    QImage image = MakePicture("ninety-six", 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(45, 0, 0));
    const QString path = WritePicture(image, QStringLiteral("dpi96.png"), "png");
    mWindow->DecodePicture(path);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("3"));
    QCOMPARE(mWindow->InputText(), QStringLiteral("ninety-six"));
}

// A header that gives no whole block side for the blocks the picture shows (3.75 pixels for
// blocks of 4) is none the encoder makes: the top-left block of a mirrored or turned picture
// looks just so. The picture is refused as changed, and the text and settings stay.
void TestRuns::fractionalResolutionIsRefused()
{
    QImage image = MakePicture("fraction", 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgb(45, 0, 0)); // 45 / 12 = 3.75, run of 4
    const QString path = WritePicture(image, QStringLiteral("fraction.png"), "png");
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("kept"));
    MessageBoxAnswerer watcher;
    mWindow->DecodePicture(path);
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("was changed after it was made")),
        qPrintable(watcher.texts.first()));
    QCOMPARE(mWindow->InputText(), QStringLiteral("kept"));
    QVERIFY(Ui(mWindow).txtResolution->text() != QStringLiteral("3.75"));
}

void TestRuns::stopConfirmedWhileDecoding()
{
    const QString path
        = WritePicture(MakePicture(QByteArray(600, 'd'), 1, 0), QStringLiteral("long.bmp"));
    MessageBoxAnswerer watcher(QMessageBox::Yes);
    int passes = 0;
    watcher.onPoll = [&] {
        if (++passes == 10 && Ui(mWindow).cmdStop->isVisible())
            Ui(mWindow).cmdStop->click();
    };
    mWindow->DecodePicture(path);
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY(watcher.texts.first().startsWith(QStringLiteral("Really stop processing?  The picture is ")));
    QVERIFY(watcher.texts.first().endsWith(QStringLiteral("% decoded.")));
    const QString text = mWindow->InputText();
    QVERIFY2(text.size() > 0 && text.size() < 600, qPrintable(QString::number(text.size())));
    QCOMPARE(text, QString(text.size(), QLatin1Char('d')));
    QVERIFY(mWindow->Preview()->isVisible());
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle();
}

void TestRuns::decodesAtStartUp()
{
    const QString path = WritePicture(MakePicture("from the command line", 2, 9),
        QStringLiteral("start up.bmp"));
    frmMain window;
    window.Form_Load(QStringLiteral("\"%1\"").arg(path));
    QVERIFY(window.isVisible());
    QCOMPARE(window.InputText(), QStringLiteral("from the command line"));
    QCOMPARE(Ui(window).txtResolution->text(), QStringLiteral("2"));
    QCOMPARE(Ui(window).txtOffset->text(), QStringLiteral("9"));
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void TestRuns::failuresLeaveEverythingAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // null: made by the test below
    QTest::addColumn<QString>("says");

    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << "cannot be read";
    QTest::newRow("folder") << "folder" << QByteArray() << "cannot be read";
    QTest::newRow("zero bytes") << "empty.bmp" << QByteArray("") << "is not a BMP or PNG picture";
    QTest::newRow("text named .bmp") << "text.bmp" << QByteArray("just some words\n")
                                     << "is not a BMP or PNG picture";
    QTest::newRow("jpeg") << "photo.jpg" << QByteArray() << "JPEG";
    QTest::newRow("block size 0")
        << "block_size_zero.png" << QByteArray()
        << "is not a Tintscribe picture: its header gives a block size of 0";
    QTest::newRow("half a pixel rounds to 0")
        << "half_pixel.png" << QByteArray()
        << "is not a Tintscribe picture: its header gives a block size of 0";
    QTest::newRow("one block wide")
        << "one_block_wide.png" << QByteArray() << "is not a Tintscribe picture: it holds no text";
    QTest::newRow("first block is the marker")
        << "marker_first.png" << QByteArray() << "is not a Tintscribe picture: it holds no text";
}

void TestRuns::failuresLeaveEverythingAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, says);

    QString path = mDir.filePath(name);
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    } else if (name == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (name == "photo.jpg") {
        path = WritePicture(MakePicture("abc", 4, 0), name, "jpeg");
    } else if (name == "block_size_zero.png") {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(qRgb(0, 3, 0));
        path = WritePicture(image, name, "png");
    } else if (name == "half_pixel.png") {
        QImage image = MakePicture("abcdef", 1, 0);
        image.setPixel(0, 0, qRgb(6, 0, 0));
        path = WritePicture(image, name, "png");
    } else if (name == "one_block_wide.png") {
        QImage image(1, 3, QImage::Format_RGB32);
        image.fill(qRgb(12, 0, 0));
        path = WritePicture(image, name, "png");
    } else if (name == "marker_first.png") {
        QImage image = MakePicture("abcdef", 1, 0);
        image.setPixel(1, 0, qRgb(255, 1, 2));
        path = WritePicture(image, name, "png");
    }
    QVERIFY(!path.isEmpty());

    frmMain& w = *mWindow;
    Ui(w).txtInput->setPlainText(QStringLiteral("keep me"));
    Ui(w).txtResolution->setText(QStringLiteral("5"));
    Ui(w).txtOffset->setText(QStringLiteral("6"));
    MessageBoxAnswerer watcher;
    w.DecodePicture(path);

    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(path), qPrintable(watcher.texts.first()));
    QVERIFY2(watcher.texts.first().contains(says), qPrintable(watcher.texts.first()));
    QCOMPARE(w.InputText(), QStringLiteral("keep me"));
    QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("5"));
    QCOMPARE(Ui(w).txtOffset->text(), QStringLiteral("6"));
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 7 bytes"));
    QVERIFY(Ui(w).cmdGenerate->isEnabled());
    QVERIFY(!Ui(w).cmdSave->isEnabled());
    QVERIFY(!w.HasPreview() || !w.Preview()->isVisible());
    VerifyIdle();
}

void TestRuns::eventsRunOncePerFrame_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<qint64>("periodMs");
    QTest::addColumn<int>("passes"); // passes of events while the run works (STOP! shown)
    // 900 bytes: 300 data blocks to paint, and the marker block after them to read.
    QTest::newRow("encoding, a frame longer than the run") << false << qint64(3600000) << 2;
    QTest::newRow("decoding, a frame longer than the run") << true << qint64(3600000) << 2;
    QTest::newRow("encoding, every block a frame") << false << qint64(0) << 1 + 300;
    QTest::newRow("decoding, every block a frame") << true << qint64(0) << 1 + 301;
}

// Events run before the first block and after the last, and between blocks only when a frame
// has passed; the run's result is the same either way.
void TestRuns::eventsRunOncePerFrame()
{
    QFETCH(bool, decoding);
    QFETCH(qint64, periodMs);
    QFETCH(int, passes);
    mWindow->SetFramePeriod(std::chrono::milliseconds(periodMs));
    MessageBoxAnswerer watcher;
    int busyPasses = 0;
    watcher.onPoll = [&] {
        if (mWindow->IsBusy() && Ui(mWindow).cmdStop->isVisible())
            ++busyPasses;
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    const QByteArray text(900, 'f');
    StartRun(decoding, text);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(busyPasses, passes);
    QVERIFY(watcher.texts.isEmpty());
    if (decoding) {
        QCOMPARE(mWindow->InputText(), QString::fromLatin1(text));
    } else {
        QCOMPARE(mWindow->Preview()->canvas().Image(), MakePicture(text, 1, 0));
    }
    VerifyIdle();
}

void TestRuns::escapeAsksWithinTheFrame_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<QString>("question");
    QTest::newRow("encoding") << false
                              << QStringLiteral("Really stop processing?  The picture is 0% done.");
    QTest::newRow("decoding") << true
                              << QStringLiteral(
                                     "Really stop processing?  The picture is 0% decoded.");
}

// Esc pressed in the pass before the first block is answered before any block, even when the
// frame would last longer than the whole run; the question comes from the main window.
void TestRuns::escapeAsksWithinTheFrame()
{
    QFETCH(bool, decoding);
    QFETCH(QString, question);
    mWindow->SetFramePeriod(std::chrono::hours(1));
    mWindow->show();
    MessageBoxAnswerer watcher(QMessageBox::Yes);
    bool pressed = false;
    watcher.onPoll = [&] {
        if (!pressed && mWindow->IsBusy() && !QApplication::activeModalWidget()) {
            pressed = true;
            PressEscape();
        }
    };
    StartRun(decoding, QByteArray(900, 'e'));
    QVERIFY(pressed);
    QCOMPARE(watcher.titles, QStringList { QStringLiteral("Confirm Stop") });
    QCOMPARE(watcher.texts, QStringList { question });
    QCOMPARE(watcher.parents, QList<QWidget*> { mWindow });
    if (decoding) {
        QCOMPARE(mWindow->InputText(), QString());
    } else {
        // The header block alone, with its reach into the blocks beside and below it.
        const QImage& image = mWindow->Preview()->canvas().Image();
        QCOMPARE(image.pixel(1, 1), ToQRgb(HeaderColor(12, 0)));
        QCOMPARE(image.pixel(2, 0), qRgb(255, 255, 255));
    }
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
}

// Generate! of a large picture clears it first (here about 80 MB, a while): Esc is answered at
// once, and a stop then shows the picture as far as it goes, its header alone.
void TestRuns::escapeWhileALargePictureIsCleared()
{
    const QString text(1000000, QLatin1Char('c'));
    mWindow->show();
    Ui(mWindow).txtInput->setPlainText(text);
    Ui(mWindow).txtResolution->setText(QStringLiteral("8"));
    MessageBoxAnswerer watcher(QMessageBox::Yes);
    bool pressed = false;
    watcher.onPoll = [&] {
        if (!pressed && Ui(mWindow).cmdStop->isVisible() && !QApplication::activeModalWidget()) {
            pressed = true;
            PressEscape();
        }
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QCOMPARE(finished.count(), 1);
    QVERIFY(pressed);
    QCOMPARE(watcher.texts,
        QStringList { QStringLiteral("Really stop processing?  The picture is 0% done.") });
    const QImage& image = mWindow->Preview()->canvas().Image();
    const int side = static_cast<int>(BlockEncoder::PictureSidePixels(text.size(), 8));
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(image.pixel(0, 0), ToQRgb(HeaderColor(8 * 12, 0)));
    QCOMPARE(image.pixel(side - 1, side - 1), qRgb(255, 255, 255));
    QVERIFY(mWindow->Preview()->isVisible());
    QCOMPARE(mWindow->InputText(), text);
    VerifyIdle();
}

void TestRuns::escapeWhileThePictureIsRead_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped") << true;
    QTest::newRow("going on") << false;
}

// A picture that takes long to read (here a FIFO whose writer waits for the test) does not hold
// up the window: Esc is answered while it is read. Stopped then, the run ends with everything as
// it was, the earlier picture still in the preview; going on, it decodes the picture.
void TestRuns::escapeWhileThePictureIsRead()
{
    QFETCH(bool, stop);
    const QString fifo = mDir.filePath(QStringLiteral("slow.bmp"));
    QFile::remove(fifo);
    QVERIFY(FileNodes::MakeFifo(fifo));
    const QString text = QStringLiteral("read at last");
    const QString written = WritePicture(MakePicture(text.toUtf8(), 3, 4), QStringLiteral("w.bmp"));
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray picture = file.readAll();

    mWindow->show();
    Generate(QStringLiteral("keep me"), 5, 6);
    const QImage earlier = mWindow->Preview()->canvas().Image();

    MessageBoxAnswerer watcher(stop ? QMessageBox::Yes : QMessageBox::No);
    std::optional<FileNodes::FifoPeer> writer;
    bool pressed = false;
    QDeadlineTimer deadline(20000);
    watcher.onPoll = [&] {
        if (!pressed && mWindow->IsBusy() && !QApplication::activeModalWidget()) {
            pressed = true;
            QVERIFY(!Ui(mWindow).cmdStop->isVisible()); // still reading: the window as it was
            PressEscape();
        }
        // The picture comes once the question is answered (or, should it never be asked, late).
        const bool answered = !watcher.titles.isEmpty() && !QApplication::activeModalWidget();
        if (!writer && (answered || deadline.hasExpired()))
            writer.emplace(FileNodes::FifoPeer::Writing(fifo, picture));
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    mWindow->DecodePicture(fifo);
    QCOMPARE(finished.count(), 1);
    QVERIFY(pressed);
    QCOMPARE(watcher.titles, QStringList { QStringLiteral("Confirm Stop") });
    QCOMPARE(watcher.texts,
        QStringList { QStringLiteral("Really stop processing?  The picture is 0% decoded.") });
    if (stop) {
        QCOMPARE(mWindow->InputText(), QStringLiteral("keep me"));
        QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("5"));
        QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("6"));
        QCOMPARE(mWindow->Preview()->canvas().Image(), earlier);
        QVERIFY(mWindow->Preview()->isVisible());
    } else {
        QCOMPARE(mWindow->InputText(), text);
        QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("3"));
        QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("4"));
        QCOMPARE(mWindow->Preview()->canvas().Image(), MakePicture(text.toUtf8(), 3, 4));
    }
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle();
}

// Closing the window while the picture is read ends the run at once, without a word, whatever
// the FIFO gives afterwards.
void TestRuns::closingWhileThePictureIsReadEndsQuietly()
{
    const QString fifo = mDir.filePath(QStringLiteral("never.bmp"));
    QVERIFY(FileNodes::MakeFifo(fifo));
    mWindow->show();
    MessageBoxAnswerer watcher;
    std::optional<FileNodes::FifoPeer> writer;
    watcher.onPoll = [&] {
        if (!writer && mWindow->IsBusy()) {
            mWindow->close();
            // What the FIFO gives then is no picture at all.
            writer.emplace(FileNodes::FifoPeer::Writing(fifo, QByteArray("no picture")));
        }
    };
    mWindow->DecodePicture(fifo);
    QVERIFY(writer);
    QVERIFY(!mWindow->isVisible());
    QVERIFY(watcher.texts.isEmpty());
}

void TestRuns::abandonedWhileAFifoKeepsThePicture_data()
{
    QTest::addColumn<bool>("writer"); // a writer that gives part of the picture, then stalls
    QTest::addColumn<bool>("close"); // the window closed rather than Esc and Yes
    QTest::addColumn<bool>("startUp"); // the FIFO named on the command line
    QTest::newRow("no writer, stopped") << false << false << false;
    QTest::newRow("no writer, closed") << false << true << false;
    QTest::newRow("no writer, closed at start-up") << false << true << true;
    QTest::newRow("writer stalls mid-picture, stopped") << true << false << false;
    QTest::newRow("writer stalls mid-picture, closed") << true << true << false;
}

// A FIFO that never gives the whole picture (no writer comes, or one stalls halfway) cannot
// hold the window: Esc and Yes end the run with everything as it was, the earlier picture in
// the preview; closing the window ends the run without a word. Either way the worker that
// waited on the FIFO ends too, so nothing keeps the program alive.
void TestRuns::abandonedWhileAFifoKeepsThePicture()
{
    QFETCH(bool, writer);
    QFETCH(bool, close);
    QFETCH(bool, startUp);
    const QString fifo = mDir.filePath(QStringLiteral("kept.bmp"));
    QFile::remove(fifo);
    QVERIFY(FileNodes::MakeFifo(fifo));
    // The half picture waits in the FIFO, and the writing end stays open.
    std::optional<FileNodes::StalledWriter> stalled;
    if (writer) {
        const QString written
            = WritePicture(MakePicture(QByteArray(3000, 'h'), 2, 0), QStringLiteral("half.bmp"));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        stalled.emplace(fifo, file.readAll().left(4096));
        QVERIFY(stalled->IsOpen());
    }
    // What the worker has not read yet of the half picture.
    auto unread = [&stalled] { return stalled ? stalled->Unread() : 0; };

    std::unique_ptr<frmMain> fresh;
    frmMain* w = mWindow;
    if (startUp) {
        fresh = std::make_unique<frmMain>();
        w = fresh.get();
    } else {
        mWindow->show();
        Generate(QStringLiteral("keep me"), 5, 6);
    }
    const QImage earlier = w->HasPreview() ? w->Preview()->canvas().Image() : QImage();

    MessageBoxAnswerer watcher(QMessageBox::Yes);
    bool acted = false;
    watcher.onPoll = [&] {
        // Once the worker waits for the rest (or for a writer at all).
        if (acted || !w->IsBusy() || QApplication::activeModalWidget() || unread() != 0)
            return;
        acted = true;
        if (close) {
            w->close();
        } else {
            w->showNormal();
            w->activateWindow();
            QTest::keyClick(Ui(w).txtInput, Qt::Key_Escape);
        }
    };
    QSignalSpy finished(w, &frmMain::RunFinished);
    if (startUp)
        w->Form_Load(fifo);
    else
        w->DecodePicture(fifo);
    QVERIFY(acted);
    if (close) {
        QVERIFY(!w->isVisible());
        QVERIFY(watcher.texts.isEmpty());
    } else {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(watcher.texts,
            QStringList { QStringLiteral("Really stop processing?  The picture is 0% decoded.") });
        QCOMPARE(w->InputText(), QStringLiteral("keep me"));
        QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("5"));
        QCOMPARE(Ui(w).txtOffset->text(), QStringLiteral("6"));
        QCOMPARE(w->Preview()->canvas().Image(), earlier);
        QVERIFY(w->Preview()->isVisible());
        QVERIFY(Ui(w).cmdSave->isEnabled());
        VerifyIdle();
    }
    // The worker gave up its wait too, with the writing end still open.
    QTRY_COMPARE_WITH_TIMEOUT(Background::Running(), 0, 20000);
}

namespace {

// A picture with no block picture in it.
QByteArray WhitePng()
{
    QImage white(30, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    return PictureFiles::Png(white);
}

} // namespace

void TestRuns::failedRunKeepsThePreview_data()
{
    QTest::addColumn<bool>("pasted"); // the bytes come from the clipboard, not a file
    QTest::addColumn<QByteArray>("contents"); // null: no such file
    QTest::newRow("Load! of a missing file") << false << QByteArray();
    QTest::newRow("Load! of a text") << false << QByteArray("just some words\n");
    QTest::newRow("Load! of a white picture")
        << false << WhitePng();
    QTest::newRow("pasted bytes that are no picture") << true << QByteArray("no picture");
    QTest::newRow("pasted white picture")
        << true << WhitePng();
}

// A picture made and not yet saved is not lost because the next Load! or paste fails: the
// preview, its picture and Save! stay as they were.
void TestRuns::failedRunKeepsThePreview()
{
    QFETCH(bool, pasted);
    QFETCH(QByteArray, contents);
    mWindow->show();
    Generate(QStringLiteral("not saved yet"), 4, 2);
    frmPreview* preview = mWindow->Preview();
    const QImage made = preview->canvas().Image();
    QVERIFY(preview->isVisible());
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());

    MessageBoxAnswerer watcher;
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    if (pasted) {
        mWindow->DecodePictureData(contents, QStringLiteral("The pasted picture"));
    } else {
        const QString path = mDir.filePath(QStringLiteral("failing.png"));
        if (!contents.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        mWindow->DecodePicture(path);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(watcher.texts.size(), 1);
    QCOMPARE(mWindow->Preview(), preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->canvas().Image(), made);
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    const QString saved = SavePicture(QStringLiteral("kept_after_failure.bmp"));
    QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB32), made);
    VerifyIdle();
}

void TestRuns::previewFitsTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resolution");
    QTest::newRow("one block") << "Hi" << 1;
    QTest::newRow("a few blocks") << "a few bytes" << 3;
    QTest::newRow("larger than the screen") << QString(2800, QLatin1Char('L')) << 40;
}

// The preview keeps within the main window's screen, at least 96 pixels a side inside; the
// picture it holds is the one made, pixel for pixel.
void TestRuns::previewFitsTheScreen()
{
    QFETCH(QString, text);
    QFETCH(int, resolution);
    mWindow->show();
    Generate(text, resolution, 0);
    frmPreview* preview = mWindow->Preview();
    QVERIFY(preview->isVisible());
    const QRect area = mWindow->screen()->availableGeometry();
    QVERIFY2(area.contains(preview->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(preview->frameGeometry().x())
                       .arg(preview->frameGeometry().y())
                       .arg(preview->frameGeometry().width())
                       .arg(preview->frameGeometry().height())));
    QVERIFY(preview->width() >= 96 && preview->height() >= 96);
    QCOMPARE(preview->canvas().Image(), MakePicture(text.toUtf8(), resolution, 0));
    const QString path = SavePicture(QStringLiteral("fits.bmp"));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32),
        MakePicture(text.toUtf8(), resolution, 0));
}

void TestRuns::previewStaysOnTheScreen_data()
{
    QTest::addColumn<QString>("where"); // of the main window
    QTest::newRow("at the right edge") << "right";
    QTest::newRow("at the left edge") << "left";
    QTest::newRow("partly off the right edge") << "off";
}

// Wherever the main window stands, the preview is placed inside the screen: beside the main
// window on its right where there is room, otherwise on its left.
void TestRuns::previewStaysOnTheScreen()
{
    QFETCH(QString, where);
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    const QRect area = mWindow->screen()->availableGeometry();
    const QRect frame = mWindow->frameGeometry();
    const int x = where == QLatin1String("right") ? area.right() - frame.width() + 1
        : where == QLatin1String("left")          ? area.left()
                                                  : area.right() - frame.width() / 2;
    mWindow->move(x, area.top() + 10);
    Generate(QStringLiteral("placed"), 10, 0);
    const QRect main = mWindow->frameGeometry();
    const QRect preview = mWindow->Preview()->frameGeometry();
    QVERIFY(area.contains(preview));
    QCOMPARE(preview.top(), main.top());
    if (where == QLatin1String("left"))
        QVERIFY(preview.left() > main.right());
    else
        QVERIFY(preview.right() < main.left());
}

void TestRuns::shortRunNeverMinimizes_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::newRow("Generate!") << false;
    QTest::newRow("Load!") << true;
}

// A run over in less than the moment leaves the window where it is: no minimize, no flash.
void TestRuns::shortRunNeverMinimizes()
{
    QFETCH(bool, decoding);
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    int minimized = 0;
    MessageBoxAnswerer watcher;
    watcher.onPoll = [&] {
        // Every pass through the blocks a millisecond later: a hundred blocks last a third of
        // the moment.
        if (mWindow->IsBusy() && Ui(mWindow).cmdStop->isVisible())
            mNow += std::chrono::milliseconds(1);
        minimized += mWindow->isMinimized() ? 1 : 0;
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    StartRun(decoding, QByteArray(3 * 100, 's'));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(minimized, 0);
    QVERIFY(watcher.texts.isEmpty());
    QVERIFY(mWindow->Preview()->isVisible());
    VerifyIdle();
}

// A run still going after a moment minimizes the window (its progress shows in the task bar);
// it is back in front once the run ends.
void TestRuns::longRunMinimizes()
{
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    bool held = false;
    int passesMinimized = 0;
    MessageBoxAnswerer watcher;
    watcher.onPoll = [&] {
        if (!mWindow->IsBusy())
            return;
        if (!held) {
            held = true;
            mNow += WindowPlacement::kMinimizeAfter; // the run has lasted a while
            return;
        }
        passesMinimized += mWindow->isMinimized() ? 1 : 0;
    };
    StartRun(false, QByteArray(3000, 'm'));
    QVERIFY(held);
    QVERIFY(passesMinimized > 0);
    QVERIFY(watcher.texts.isEmpty());
    VerifyIdle();
}

QTEST_MAIN(TestRuns)
#include "tst_runs.moc"
