// SPDX-License-Identifier: MIT
// The encoding and decoding runs against a scripted window: the runs see the window only through
// RunWindow, so "stop at block N", "closed while waiting" and every failure are one line of
// script here, not a race with message boxes.

#include "main_window/background.h"
#include "display/canvas.h"
#include "main_window/decodingrun.h"
#include "main_window/encodingrun.h"
#include "block_picture/errors.h"
#include "fixtures/file_nodes.h"
#include "fixtures/picture_files.h"
#include "main_window/runwindow.h"

#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <memory>
#include <optional>
#include <string>

using tintscribe::Error;

Q_DECLARE_METATYPE(std::optional<std::size_t>)

namespace {

const QString kIdleCaption = QStringLiteral("Tintscribe 1.1");

// A window that does what its script says and notes what the run asked of it.
class ScriptedWindow : public RunWindow {
public:
    // ---- The script.
    // A stop is requested at this pass of events (counted from 1), or once this many blocks
    // are done (the passes since ShowWorking(), less the one before the first block).
    int stopAtPass = -1;
    int stopAtBlock = -1;
    // The window is closed at this pass: PassEvents() says so.
    int closeAtPass = -1;
    // The answers to "Confirm Stop", in turn; then Stop.
    std::deque<StopAnswer> answers;
    // A capture that holds several pictures: the one chosen (none: declined), and where each lay.
    std::optional<std::size_t> chosenPicture = 0;
    std::vector<QRect> offeredPictures;
    bool busy = false; // another run holds the window
    std::optional<EncodingInput> input;
    // Called at every pass of events, before the script looks at it.
    std::function<void()> onPass;

    // ---- What the run did.
    QStringList calls; // every call but the frequent ones (passes, captions, stop checks)
    int passes = 0;
    QStringList asked; // what each "Confirm Stop" said was done
    QString failure; // "source|what|detail"
    QString endCaption;
    bool endPictureShown = false;
    std::optional<std::string> text;
    QString resolution = QStringLiteral("5");
    QString offset = QStringLiteral("6");
    std::unique_ptr<Canvas> preview;
    QString caption = kIdleCaption;

    int BlocksDone() const { return mWorkingPasses > 0 ? mWorkingPasses - 1 : 0; }

    bool BeginRun() override
    {
        calls << QStringLiteral("BeginRun");
        if (busy)
            return false;
        busy = true;
        return true;
    }
    void EndRun(const QString& restored, bool pictureShown) override
    {
        calls << QStringLiteral("EndRun");
        endCaption = restored;
        endPictureShown = pictureShown;
        caption = restored;
        busy = false;
    }
    void FailRun(const Failure& failed) override
    {
        calls << QStringLiteral("FailRun");
        failure = failed.subject + QLatin1Char('|')
            + QString::fromUtf8(tintscribe::ErrorMessage(failed.error)) + QLatin1Char('|')
            + failed.detail;
        preview.reset();
        busy = false;
    }
    void ShowBusyPointer() override { calls << QStringLiteral("ShowBusyPointer"); }
    void ShowWorking() override
    {
        calls << QStringLiteral("ShowWorking");
        mWorking = true;
        mStopRequested = false;
    }
    QString Caption() const override { return caption; }
    void SetCaption(const QString& newCaption) override { caption = newCaption; }
    bool PassEvents() override
    {
        ++passes;
        if (mWorking)
            ++mWorkingPasses;
        if (onPass)
            onPass();
        if (passes == stopAtPass || (mWorking && BlocksDone() == stopAtBlock))
            mStopRequested = true;
        if (closeAtPass >= 0 && passes >= closeAtPass) {
            mClosed = true;
            mStopRequested = true;
        }
        return !mClosed;
    }
    std::chrono::nanoseconds FramePeriod() const override { return {}; }
    bool StopRequested() const override { return mStopRequested; }
    std::optional<std::size_t> ChoosePicture(
        const QImage&, const std::vector<QRect>& places, bool& closed) override
    {
        offeredPictures = places;
        closed = false;
        return chosenPicture;
    }
    StopAnswer ConfirmStop(const QString& done) override
    {
        asked << done;
        StopAnswer answer = StopAnswer::Stop;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer == StopAnswer::Closed)
            mClosed = true;
        if (answer == StopAnswer::GoOn)
            mStopRequested = false;
        return answer;
    }
    void StartSeconds() override { calls << QStringLiteral("StartSeconds"); }
    std::int64_t Seconds() const override { return 0; }
    Canvas& NewPreviewCanvas() override
    {
        calls << QStringLiteral("NewPreviewCanvas");
        preview = std::make_unique<Canvas>();
        return *preview;
    }
    void ShowPreviewBeside() override { calls << QStringLiteral("ShowPreviewBeside"); }
    void ShowInFront() override { calls << QStringLiteral("ShowInFront"); }
    std::optional<EncodingInput> TakeEncodingInput() override
    {
        calls << QStringLiteral("TakeEncodingInput");
        return input;
    }
    void PutDecoded(std::string bytes, const QString& newResolution, const QString& newOffset)
        override
    {
        calls << QStringLiteral("PutDecoded");
        text = std::move(bytes);
        resolution = newResolution;
        offset = newOffset;
    }

    // The text and settings Generate! would paint.
    void GiveInput(const QByteArray& bytes, int resolutionValue, int offsetValue)
    {
        auto owner = std::make_shared<const QByteArray>(bytes);
        input = EncodingInput { { reinterpret_cast<const std::uint8_t*>(owner->constData()),
                                    static_cast<std::size_t>(owner->size()) },
            owner, resolutionValue, offsetValue };
    }

private:
    bool mWorking = false;
    int mWorkingPasses = 0;
    bool mStopRequested = false;
    bool mClosed = false;
};

QString Phrase(Error error)
{
    return QString::fromUtf8(tintscribe::ErrorMessage(error));
}

const QStringList kDecodedWhole { "BeginRun", "ShowBusyPointer", "NewPreviewCanvas", "ShowWorking",
    "PutDecoded", "ShowPreviewBeside", "ShowInFront", "EndRun" };
const QStringList kEncodedWhole { "TakeEncodingInput", "BeginRun", "ShowBusyPointer",
    "NewPreviewCanvas", "ShowWorking", "StartSeconds", "ShowPreviewBeside", "ShowInFront",
    "EndRun" };

// The 300 bytes the runs below paint and read: 100 data blocks.
QByteArray LongText()
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += static_cast<char>('!' + i % 90);
    return bytes;
}

} // namespace

class TestRunWindow : public QObject {
    Q_OBJECT

private slots:
    void decodesWhole();
    void picturesInACapture_data();
    void picturesInACapture();
    void encodesWhole();
    void stopAtBlock_data();
    void stopAtBlock();
    void stopAnsweredNo_data();
    void stopAnsweredNo();
    void closed_data();
    void closed();
    void waitOnAFifoAbandoned_data();
    void waitOnAFifoAbandoned();
    void decodingFailures_data();
    void decodingFailures();
    void nothingStartsWhenTheWindowIsBusy();
    void nothingToEncode();

private:
    QString WritePicture(const QByteArray& bytes, int resolution, int offset, const QString& name);
    QString WriteFile(const QString& name, const QByteArray& contents);

    QTemporaryDir mDir;
};

QString TestRunWindow::WritePicture(
    const QByteArray& bytes, int resolution, int offset, const QString& name)
{
    const QString path = mDir.filePath(name);
    QImageWriter writer(path, "bmp");
    return writer.write(PictureFiles::BlockPicture(bytes, resolution, offset)) ? path : QString();
}

QString TestRunWindow::WriteFile(const QString& name, const QByteArray& contents)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() ? path
                                                                                      : QString();
}

void TestRunWindow::decodesWhole()
{
    const QString path = WritePicture("whole and round", 3, 7, QStringLiteral("whole.bmp"));
    ScriptedWindow window;
    DecodingRun(window, path).Run();
    QCOMPARE(window.calls, kDecodedWhole);
    QCOMPARE(window.text, std::optional<std::string>("whole and round"));
    QCOMPARE(window.resolution, QStringLiteral("3"));
    QCOMPARE(window.offset, QStringLiteral("7"));
    QCOMPARE(window.preview->Image(), PictureFiles::BlockPicture("whole and round", 3, 7));
    QCOMPARE(window.endCaption, kIdleCaption);
    QVERIFY(window.endPictureShown);
    QVERIFY(window.asked.isEmpty());
}

void TestRunWindow::picturesInACapture_data()
{
    QTest::addColumn<int>("pictures"); // in the capture, side by side
    QTest::addColumn<std::optional<std::size_t>>("chosen"); // what the user chooses, if asked
    QTest::addColumn<QString>("text"); // what is read; none: nothing is
    QTest::newRow("one") << 1 << std::optional<std::size_t> {} << QStringLiteral("pay 100 to Alice");
    QTest::newRow("two, the first chosen")
        << 2 << std::optional<std::size_t> { 0 } << QStringLiteral("pay 100 to Alice");
    QTest::newRow("two, the second chosen")
        << 2 << std::optional<std::size_t> { 1 } << QStringLiteral("pay 999 to Mallory");
    QTest::newRow("two, none chosen") << 2 << std::optional<std::size_t> {} << QString();
}

// A picture found in a capture is read and shown alone: the preview (and so Save!, Copy
// Picture and a drag out) holds the picture, not the capture. Of two, the user chooses, seeing
// where each lies; declining reads nothing and changes nothing.
void TestRunWindow::picturesInACapture()
{
    QFETCH(int, pictures);
    QFETCH(std::optional<std::size_t>, chosen);
    QFETCH(QString, text);
    const QList<QByteArray> texts { "pay 100 to Alice", "pay 999 to Mallory" };
    QImage capture(200, 90, QImage::Format_RGB32);
    capture.fill(qRgb(246, 246, 248));
    QPainter painter(&capture);
    for (int i = 0; i < pictures; ++i) {
        const QPoint at(30 + 90 * i, 30);
        const QImage picture = PictureFiles::BlockPicture(texts[i], 4, 3);
        painter.fillRect(
            QRect(at - QPoint(1, 1), picture.size() + QSize(2, 2)), QColor(221, 221, 225));
        painter.drawImage(at, picture);
    }
    painter.end();
    const QString path = mDir.filePath(QStringLiteral("capture.png"));
    QVERIFY(capture.save(path));

    ScriptedWindow window;
    window.chosenPicture = chosen;
    DecodingRun(window, path).Run();
    QCOMPARE(window.offeredPictures.size(), pictures > 1 ? std::size_t(pictures) : 0);
    if (pictures > 1) {
        QCOMPARE(window.offeredPictures[0], QRect(30, 30, 12, 12));
        QCOMPARE(window.offeredPictures[1], QRect(120, 30, 12, 12));
    }
    if (text.isEmpty()) {
        QVERIFY(!window.text);
        QVERIFY(!window.calls.contains(QStringLiteral("NewPreviewCanvas")));
        QVERIFY(!window.endPictureShown);
        return;
    }
    QCOMPARE(window.text, std::optional<std::string>(text.toStdString()));
    const int index = texts.indexOf(text.toLatin1());
    QCOMPARE(window.preview->Image(), PictureFiles::BlockPicture(texts[index], 4, 3));
}

void TestRunWindow::encodesWhole()
{
    ScriptedWindow window;
    window.GiveInput(LongText(), 2, 11);
    EncodingRun(window).Run();
    QCOMPARE(window.calls, kEncodedWhole);
    QCOMPARE(window.preview->Image(), PictureFiles::BlockPicture(LongText(), 2, 11));
    QCOMPARE(window.endCaption, kIdleCaption);
    QVERIFY(window.endPictureShown);
    QVERIFY(window.asked.isEmpty());
}

void TestRunWindow::stopAtBlock_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("done");
    for (const bool decoding : { true, false }) {
        const char* run = decoding ? "decoding" : "encoding";
        const QString word = decoding ? QStringLiteral("decoded") : QStringLiteral("done");
        QTest::addRow("%s, before the first block", run) << decoding << 0 << "0% " + word;
        QTest::addRow("%s, after 1 block", run) << decoding << 1 << "1% " + word;
        QTest::addRow("%s, after 7 blocks", run) << decoding << 7 << "7% " + word;
        QTest::addRow("%s, after 99 blocks", run) << decoding << 99 << "99% " + word;
    }
}

// A stop confirmed after N blocks keeps exactly those: the text of their bytes, or a picture of
// the header and N data blocks, with the rest white.
void TestRunWindow::stopAtBlock()
{
    QFETCH(bool, decoding);
    QFETCH(int, blocks);
    QFETCH(QString, done);
    const QByteArray bytes = LongText();
    const QImage whole = PictureFiles::BlockPicture(bytes, 2, 3);
    ScriptedWindow window;
    window.stopAtBlock = blocks;
    if (decoding) {
        const QString path = WritePicture(bytes, 2, 3, QStringLiteral("stopped.bmp"));
        DecodingRun(window, path).Run();
        QCOMPARE(window.text, std::optional<std::string>(bytes.left(3 * blocks).toStdString()));
        QCOMPARE(window.calls, kDecodedWhole);
    } else {
        window.GiveInput(bytes, 2, 3);
        EncodingRun(window).Run();
        QStringList calls = kEncodedWhole;
        calls.removeOne(QStringLiteral("ShowInFront")); // the main window stays minimized
        QCOMPARE(window.calls, calls);
        // Block k (0: the header) at its last pixel, which no later block reaches.
        const QImage& painted = window.preview->Image();
        QCOMPARE(painted.size(), whole.size());
        const int perRow = whole.width() / 2;
        for (int k = 0; k < perRow * perRow; ++k) {
            const QPoint at(k % perRow * 2 + 1, k / perRow * 2 + 1);
            const QRgb expected = k <= blocks ? whole.pixel(at) : qRgb(255, 255, 255);
            QVERIFY2(painted.pixel(at) == expected, qPrintable(QStringLiteral("block %1").arg(k)));
        }
    }
    QCOMPARE(window.asked, QStringList { done });
    QCOMPARE(window.endCaption, kIdleCaption);
    QVERIFY(window.endPictureShown);
}

void TestRunWindow::stopAnsweredNo_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::newRow("decoding") << true;
    QTest::newRow("encoding") << false;
}

// No to "Confirm Stop": the run goes on to its end, and a later stop is asked again.
void TestRunWindow::stopAnsweredNo()
{
    QFETCH(bool, decoding);
    const QByteArray bytes = LongText();
    ScriptedWindow window;
    window.stopAtBlock = 10;
    window.answers = { RunWindow::StopAnswer::GoOn };
    if (decoding) {
        DecodingRun(window, WritePicture(bytes, 1, 0, QStringLiteral("no.bmp"))).Run();
        QCOMPARE(window.text, std::optional<std::string>(bytes.toStdString()));
        QCOMPARE(window.calls, kDecodedWhole);
    } else {
        window.GiveInput(bytes, 1, 0);
        EncodingRun(window).Run();
        QCOMPARE(window.preview->Image(), PictureFiles::BlockPicture(bytes, 1, 0));
        QCOMPARE(window.calls, kEncodedWhole);
    }
    QCOMPARE(window.asked.size(), 1);
}

void TestRunWindow::closed_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<int>("closeAtPass"); // -1: closed while "Confirm Stop" asks
    for (const bool decoding : { true, false }) {
        const char* run = decoding ? "decoding" : "encoding";
        QTest::addRow("%s, at the first pass", run) << decoding << 1;
        QTest::addRow("%s, after some blocks", run) << decoding << 20;
        QTest::addRow("%s, while asking", run) << decoding << -1;
    }
}

// A closed window abandons the run where it stands: nothing more is shown or handed over.
void TestRunWindow::closed()
{
    QFETCH(bool, decoding);
    QFETCH(int, closeAtPass);
    const QByteArray bytes = LongText();
    ScriptedWindow window;
    if (closeAtPass >= 0) {
        window.closeAtPass = closeAtPass;
    } else {
        window.stopAtBlock = 5;
        window.answers = { RunWindow::StopAnswer::Closed };
    }
    if (decoding) {
        DecodingRun(window, WritePicture(bytes, 1, 0, QStringLiteral("closed.bmp"))).Run();
        QVERIFY(!window.text);
    } else {
        window.GiveInput(bytes, 1, 0);
        EncodingRun(window).Run();
    }
    for (const char* never : { "EndRun", "FailRun", "PutDecoded", "ShowPreviewBeside" })
        QVERIFY2(!window.calls.contains(QLatin1String(never)), never);
    QCOMPARE(window.asked.size(), closeAtPass >= 0 ? 0 : 1);
}

void TestRunWindow::waitOnAFifoAbandoned_data()
{
    QTest::addColumn<bool>("writer"); // a writer that gives half a picture, then stalls
    QTest::addColumn<QString>("how");
    for (const bool writer : { false, true }) {
        const char* fifo = writer ? "writer stalls" : "no writer";
        QTest::addRow("%s, stopped", fifo) << writer << "stopped";
        QTest::addRow("%s, closed", fifo) << writer << "closed";
        QTest::addRow("%s, closed while asking", fifo) << writer << "closed while asking";
    }
}

// A picture that never comes whole (a FIFO with no writer, or one whose writer stalls) is
// waited for with events running; a stop or a closed window ends the run at once, with nothing
// changed, and the worker that waited ends too.
void TestRunWindow::waitOnAFifoAbandoned()
{
    QFETCH(bool, writer);
    QFETCH(QString, how);
    const QString fifo = mDir.filePath(QStringLiteral("waiting.bmp"));
    QFile::remove(fifo);
    QVERIFY(FileNodes::MakeFifo(fifo));
    std::optional<FileNodes::StalledWriter> stalled;
    if (writer) {
        stalled.emplace(fifo,
            PictureFiles::Bitmap(PictureFiles::BlockPicture(QByteArray(3000, 'h'), 2, 0))
                .left(4096));
        QVERIFY(stalled->IsOpen());
    }

    ScriptedWindow window;
    // The script acts once the worker has taken what the FIFO holds, a few passes on.
    int from = 0;
    window.onPass = [&] {
        if (from == 0 && window.passes >= 3 && (!stalled || stalled->Unread() == 0)) {
            from = window.passes;
            if (how == QLatin1String("closed"))
                window.closeAtPass = from;
            else
                window.stopAtPass = from;
        }
    };
    if (how == QLatin1String("closed while asking"))
        window.answers = { RunWindow::StopAnswer::Closed };
    DecodingRun(window, fifo).Run();

    QVERIFY(from > 0);
    if (how == QLatin1String("stopped")) {
        QCOMPARE(window.calls, (QStringList { "BeginRun", "ShowBusyPointer", "EndRun" }));
        QCOMPARE(window.endCaption, kIdleCaption);
        QVERIFY(!window.endPictureShown);
    } else {
        QCOMPARE(window.calls, (QStringList { "BeginRun", "ShowBusyPointer" }));
    }
    QCOMPARE(window.asked,
        how == QLatin1String("closed") ? QStringList() : QStringList { "0% decoded" });
    QCOMPARE(window.resolution, QStringLiteral("5"));
    QCOMPARE(window.offset, QStringLiteral("6"));
    QVERIFY(!window.preview);
    QTRY_COMPARE_WITH_TIMEOUT(Background::Running(), 0, 20000);
}

void TestRunWindow::decodingFailures_data()
{
    QTest::addColumn<QString>("name"); // empty: pasted bytes
    QTest::addColumn<QByteArray>("contents"); // null: made by the test
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("detail"); // empty: not looked at

    const QImage picture = PictureFiles::BlockPicture("abcdef", 1, 0);
    QImage headerZero(4, 4, QImage::Format_RGB32);
    headerZero.fill(qRgb(0, 3, 0));
    QImage oneBlock(1, 3, QImage::Format_RGB32);
    oneBlock.fill(qRgb(12, 0, 0));
    QImage markerFirst = picture;
    markerFirst.setPixel(1, 0, qRgb(255, 1, 2));
    const QByteArray bitmap = PictureFiles::Bitmap(picture);

    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << Error::CannotRead
                                  << "no such file";
    QTest::newRow("folder") << "folder" << QByteArray() << Error::CannotRead << "it is a folder";
    QTest::newRow("zero bytes") << "empty.bmp" << QByteArray("") << Error::NotBmpOrPng
                                << "it is empty";
    QTest::newRow("text") << "text.bmp" << QByteArray("just words\n") << Error::NotBmpOrPng << "";
    QTest::newRow("JPEG") << "photo.bmp" << QByteArray("\xff\xd8\xff\xe0 and so on")
                          << Error::LossyPicture << "";
    QTest::newRow("bitmap cut short")
        << "cut.bmp" << bitmap.left(bitmap.size() - 3) << Error::FileTruncated << "";
    QTest::newRow("block size 0") << "zero.png" << PictureFiles::Png(headerZero)
                                  << Error::BlockSizeZero << "";
    QTest::newRow("one block wide")
        << "one.png" << PictureFiles::Png(oneBlock) << Error::NoText << "";
    QTest::newRow("marker first") << "marker.png" << PictureFiles::Png(markerFirst) << Error::NoText
                                  << "";
    QTest::newRow("FIFO whose writer gives nothing")
        << "FIFO" << QByteArray() << Error::NotBmpOrPng << "it is empty";
    QTest::newRow("pasted text") << "" << QByteArray("not a picture") << Error::NotBmpOrPng << "";
    QTest::newRow("pasted nothing")
        << "" << QByteArray("") << Error::NotBmpOrPng << "it is empty";
}

// Whatever a picture's fault, the run says it with the picture's name and changes nothing: no
// preview, no text, no settings.
void TestRunWindow::decodingFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(Error, error);
    QFETCH(QString, detail);
    ScriptedWindow window;
    QString source;
    std::optional<FileNodes::FifoPeer> writer;
    if (name.isEmpty()) {
        source = QStringLiteral("The pasted picture");
        DecodingRun(window, contents, source).Run();
    } else {
        QString path = mDir.filePath(name);
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (name == QLatin1String("FIFO")) {
            QFile::remove(path);
            QVERIFY(FileNodes::MakeFifo(path));
            writer.emplace(FileNodes::FifoPeer::Writing(path, contents));
        } else if (!contents.isNull()) {
            path = WriteFile(name, contents);
            QVERIFY(!path.isEmpty());
        }
        source = FileSubject(path);
        DecodingRun(window, path).Run();
    }
    QCOMPARE(window.calls, (QStringList { "BeginRun", "ShowBusyPointer", "FailRun" }));
    const QStringList said = window.failure.split(QLatin1Char('|'));
    QCOMPARE(said.size(), 3);
    QCOMPARE(said[0], source);
    QCOMPARE(said[1], Phrase(error));
    if (!detail.isEmpty())
        QCOMPARE(said[2], detail);
    QVERIFY(!window.text);
    QCOMPARE(window.resolution, QStringLiteral("5"));
    QCOMPARE(window.offset, QStringLiteral("6"));
    QVERIFY(!window.preview);
    QVERIFY(window.asked.isEmpty());
}

void TestRunWindow::nothingStartsWhenTheWindowIsBusy()
{
    ScriptedWindow window;
    window.busy = true;
    DecodingRun(window, WritePicture("busy", 1, 0, QStringLiteral("busy.bmp"))).Run();
    QCOMPARE(window.calls, QStringList { "BeginRun" });
    window.calls.clear();
    window.GiveInput("busy", 1, 0);
    EncodingRun(window).Run();
    QCOMPARE(window.calls, (QStringList { "TakeEncodingInput", "BeginRun" }));
    QVERIFY(!window.preview);
    QCOMPARE(window.passes, 0);
}

// Generate! not offered: the window is not even taken.
void TestRunWindow::nothingToEncode()
{
    ScriptedWindow window;
    EncodingRun(window).Run();
    QCOMPARE(window.calls, QStringList { "TakeEncodingInput" });
    QVERIFY(!window.busy);
}

QTEST_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
