// SPDX-License-Identifier: MIT
// The window gives back exactly the bytes it read: a decoded text, until it is edited, is
// encoded byte for byte and counted as such; after edits its line breaks keep its style; what the
// length label counts is what Generate! writes; and the bitmap Save! writes is the very file
// tintscribe-cli writes for the same text.

#include "dialogs/dialogdriver.h"
#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/window_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot as a test; a slot with a matching _data slot runs once per row
// added there, with init and cleanup called around each row.
class TestBytes : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decodedBytesComeBackUntilEdited_data();
    void decodedBytesComeBackUntilEdited();
    void editsKeepTheLineBreakStyle_data();
    void editsKeepTheLineBreakStyle();
    void countedAsWritten_data();
    void countedAsWritten();
    void savedBitmapIsTheToolsFile_data();
    void savedBitmapIsTheToolsFile();

private:
    // Decodes the picture of `bytes` into the window.
    void Decode(const QByteArray& bytes, int resolution = 1, int offset = 0);
    // Generate! with the window's text and settings; the picture the preview then holds.
    QImage Generate();
    // The whole label text for a count, for example 5 gives "Length of Text: 5 bytes"; the checks
    // compare the full string, so a change in wording must be made here too.
    QString LengthLabel(qint64 bytes) const
    {
        return QStringLiteral("Length of Text: %1 bytes").arg(bytes);
    }

    // Created in init and deleted in cleanup, so no row sees another row's text, settings or
    // preview.
    frmMain* mWindow = nullptr;
    // One temporary directory for this object's whole run, shared by all rows: fixed names such as
    // decoded.bmp and text.txt are overwritten row by row, while per-row outputs carry the data
    // tag in their names.
    QTemporaryDir mDir;
};

void TestBytes::init()
{
    mWindow = new frmMain();
    mWindow->Form_Load();
}

void TestBytes::cleanup()
{
    // Called before the window is deleted, so watches registered with DialogDriver::WhenShown
    // during a row end with that row.
    DialogDriver::CancelWatches();
    delete mWindow;
    mWindow = nullptr;
}

void TestBytes::Decode(const QByteArray& bytes, int resolution, int offset)
{
    // The picture is built by MakePicture and decoded through the window's own file path. A failed
    // QVERIFY here only leaves this helper; the failure is still recorded against the calling row.
    const QString path = mDir.filePath(QStringLiteral("decoded.bmp"));
    QVERIFY(MakePicture(bytes, resolution, offset).save(path, "BMP"));
    // Collects message box texts shown while it lives; a good decode must show none, and the
    // failure message lists any that appeared, joined by " | ".
    MessageBoxAnswerer unexpected;
    mWindow->DecodePicture(path);
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
}

QImage TestBytes::Generate()
{
    // The spy is attached before the click, so a RunFinished emitted during the click is counted.
    // Unless exactly one run finished, a null QImage comes back for the caller's comparison to
    // reject.
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    if (finished.count() != 1)
        return {};
    return mWindow->Preview()->canvas().Image();
}

void TestBytes::decodedBytesComeBackUntilEdited_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CRLF line breaks") << QByteArray("made on Windows\r\nsecond line\r\n\r\nend");
    QTest::newRow("lone CR line breaks") << QByteArray("old Mac\rsecond\rthird");
    QTest::newRow("mixed line breaks") << QByteArray("a\r\nb\nc\rd\n\re");
    QTest::newRow("CR at the very end") << QByteArray("ends with a CR\r");
    // Bytes that are not valid UTF-8 on their own; the row needs them back unchanged.
    QTest::newRow("single-byte accents") << QByteArray("caf\xe9 cr\xe8me \x80 5");
    QTest::newRow("paragraph separator bytes") << QByteArray("one\xe2\x80\xa9two");
    // The length argument keeps the NUL: without it the constructor stops at the first NUL and the
    // row would hold only "a".
    QTest::newRow("nul and tab") << QByteArray("a\0b\tc", 5);
    // 48 digits plus CRLF is 50 bytes; repeated 20 times that is 1000 bytes, so the label must
    // read 1000.
    QTest::newRow("a thousand bytes of CRLF lines")
        << QByteArray("123456789012345678901234567890123456789012345678\r\n").repeated(20);
}

// Decoded, counted and encoded again byte for byte; the first edit makes the text what counts.
void TestBytes::decodedBytesComeBackUntilEdited()
{
    QFETCH(QByteArray, bytes);
    // Resolution 2 and offset 17 are taken from the decoded picture; the Generate! below must
    // reuse them to reproduce MakePicture(bytes, 2, 17).
    Decode(bytes, 2, 17);
    QCOMPARE(Ui(mWindow).lblLength->text(), LengthLabel(bytes.size()));
    QCOMPARE(mWindow->InputBytes(), bytes);
    QCOMPARE(Generate(), MakePicture(bytes, 2, 17));
    // Generate! left the text as it was.
    QCOMPARE(mWindow->InputBytes(), bytes);

    // The window is shown and made active so the key click below lands in the input box as typing;
    // qWaitForWindowActive fails the row if activation never happens.
    mWindow->show();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    // Typing at the end makes the edit an appended x, which the endsWith check relies on; the
    // other bytes are not fixed, only that the label and picture follow them.
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_X);
    const QByteArray edited = mWindow->InputBytes();
    QVERIFY(edited.endsWith('x'));
    QCOMPARE(Ui(mWindow).lblLength->text(), LengthLabel(edited.size()));
    QCOMPARE(Generate(), MakePicture(edited, 2, 17));
}

void TestBytes::editsKeepTheLineBreakStyle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::newRow("CRLF") << QByteArray("first\r\nsecond") << QByteArray("\r\n");
    QTest::newRow("lone CR") << QByteArray("first\rsecond") << QByteArray("\r");
    QTest::newRow("LF") << QByteArray("first\nsecond") << QByteArray("\n");
    // With no break to follow yet, typed breaks are expected as LF.
    QTest::newRow("no line break yet") << QByteArray("first") << QByteArray("\n");
    // Two CRLFs against one LF: the row expects the style used most, with the lone LF rewritten as
    // CRLF too.
    QTest::newRow("mostly CRLF") << QByteArray("a\r\nb\r\nc\nd") << QByteArray("\r\n");
}

// After edits, every line break is written (and counted) in the style the text came with.
void TestBytes::editsKeepTheLineBreakStyle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, lineBreak);
    Decode(bytes);
    mWindow->show();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    // Ctrl+Return types one line break at the end of the decoded text; the expected bytes add
    // lineBreak for it.
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(Ui(mWindow).txtInput, QStringLiteral("typed"));

    QByteArray expected = bytes;
    // Turns every break into LF, then writes lineBreak. CRLF must go first: replacing lone CR
    // first would turn each CRLF into two LFs. For "mostly CRLF", a\r\nb\r\nc\nd becomes
    // a\nb\nc\nd, then a\r\nb\r\nc\r\nd.
    expected.replace("\r\n", "\n").replace('\r', '\n').replace("\n", lineBreak);
    expected += lineBreak + "typed";
    QCOMPARE(mWindow->InputBytes(), expected);
    QCOMPARE(Ui(mWindow).lblLength->text(), LengthLabel(expected.size()));
    // Decode used resolution 1 and offset 0, the helper's defaults.
    QCOMPARE(Generate(), MakePicture(expected, 1, 0));
}

void TestBytes::countedAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The two halves of one surrogate pair; alone or out of order, each half is written as the
    // three-byte UTF-8 replacement character EF BF BD.
    const QChar high(0xD83D), low(0xDE00);
    // The literal is split after \xbd because a following b would be read as one more hex digit of
    // that escape.
    QTest::newRow("lone high surrogate")
        << QString(QStringLiteral("a") + high + QStringLiteral("b"))
        << QByteArray("a\xef\xbf\xbd"
                      "b");
    QTest::newRow("lone low surrogate at the end")
        << QString(QStringLiteral("a") + low) << QByteArray("a\xef\xbf\xbd");
    // Low before high makes no pair, so two replacement characters follow the x.
    QTest::newRow("reversed pair")
        << QString(QStringLiteral("x") + low + high) << QByteArray("x\xef\xbf\xbd\xef\xbf\xbd");
    QTest::newRow("whole pair") << QString(QStringLiteral("x") + high + low)
                                << QByteArray("x\xf0\x9f\x98\x80");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b")
                                    << QByteArray("a\xe2\x80\xa8"
                                                  "b");
}

// The length label counts exactly the bytes Generate! writes, and they decode to what was shown.
void TestBytes::countedAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Text set directly, not decoded, has no original bytes, so its UTF-8 form is what is counted
    // and written.
    Ui(mWindow).txtInput->setPlainText(text);
    QCOMPARE(mWindow->InputBytes(), bytes);
    QCOMPARE(Ui(mWindow).lblLength->text(), LengthLabel(bytes.size()));
    QCOMPARE(Generate(), MakePicture(bytes, 1, 0));
}

void TestBytes::savedBitmapIsTheToolsFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::newRow("abc") << QByteArray("abc") << 1 << 0;
    QTest::newRow("a line at resolution 3")
        << QByteArray("Block pictures, byte for byte.") << 3 << 42;
    QTest::newRow("accents and CRLF at resolution 7")
        << QByteArray("caf\xc3\xa9\r\ncr\xc3\xa8me\r\n") << 7 << 254;
}

// Whatever screen the window is on, Save! writes the same bitmap as tintscribe-cli.
void TestBytes::savedBitmapIsTheToolsFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    Decode(text, resolution, offset);
    QVERIFY(!Generate().isNull());
    // Spaces in the data tag become underscores, giving each row its own output names in the
    // shared directory, for example a_line_at_resolution_3_window.bmp.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString saved = mDir.filePath(name + QStringLiteral("_window.bmp"));
    // Registered before the click, so the handler is waiting when Save! opens its file dialog; it
    // types the target path and accepts.
    DialogDriver::WhenShown<QFileDialog>(
        [saved](QFileDialog* d) { DialogDriver::TypeAndAccept(d, saved); });
    Ui(mWindow).cmdSave->click();

    const QString textFile = mDir.filePath(QStringLiteral("text.txt"));
    QFile file(textFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    const QString tool = mDir.filePath(name + QStringLiteral("_tool.bmp"));
    QProcess cli;
    // TINTSCRIBE_CLI is a macro that must expand to a string literal naming the tool. Resolution
    // goes with -r, offset with -k, output with -o, and the text file comes last.
    cli.start(QStringLiteral(TINTSCRIBE_CLI),
        { QStringLiteral("encode"), QStringLiteral("-r"), QString::number(resolution),
            QStringLiteral("-k"), QString::number(offset), QStringLiteral("-o"), tool, textFile });
    // Fails if the tool cannot start or runs past 60 seconds.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);

    QFile windowFile(saved), toolFile(tool);
    QVERIFY(windowFile.open(QIODevice::ReadOnly));
    QVERIFY(toolFile.open(QIODevice::ReadOnly));
    const QByteArray windowBytes = windowFile.readAll();
    // Checks that the window wrote a BMP at all, so two empty or equally broken files cannot pass
    // the comparison below.
    QVERIFY(windowBytes.startsWith("BM"));
    QCOMPARE(windowBytes, toolFile.readAll());
}

QTEST_MAIN(TestBytes)
#include "tst_bytes.moc"
