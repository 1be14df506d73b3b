// SPDX-License-Identifier: MIT
// A decoded text too large for the input box to show well is offered for saving to a file,
// byte for byte, instead of being shown; the text and settings in the window stay as they were,
// before the question is answered and after, and nothing is lost that the user did not let go.

#include "dialogs/dialogdriver.h"
#include "fixtures/file_nodes.h"
#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/largetext.h"
#include "main_window/window_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace DialogDriver;

namespace {

// Ordinary lines of text, `length` bytes in all.
QByteArray Lines(qsizetype length)
{
    QByteArray bytes;
    bytes.reserve(length);
    for (int i = 0; bytes.size() < length; ++i)
        bytes += QStringLiteral("Line %1 of a long text, \u00e9t\u00e9 \u2014 and so on.\r\n")
                     .arg(i)
                     .toUtf8();
    bytes.truncate(length);
    return bytes;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLargeText : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tooLargeIsOfferedForSaving_data();
    void tooLargeIsOfferedForSaving();
    void letGoByEscOrCloseButton_data();
    void letGoByEscOrCloseButton();
    void shownWhenItFits_data();
    void shownWhenItFits();

private:
    void Decode(const QByteArray& bytes);

    frmMain* mWindow = nullptr;
    std::unique_ptr<QTemporaryDir> mFolder;
};

void TestLargeText::init()
{
    mFolder = std::make_unique<QTemporaryDir>();
    mWindow = new frmMain();
    mWindow->Form_Load();
}

void TestLargeText::cleanup()
{
    CancelWatches();
    delete mWindow;
    mWindow = nullptr;
}

void TestLargeText::Decode(const QByteArray& bytes)
{
    const QString path = mFolder->filePath(QStringLiteral("large.bmp"));
    QVERIFY(PictureFiles::BlockPicture(bytes, 1, 9).save(path, "BMP"));
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    mWindow->DecodePicture(path);
    QCOMPARE(finished.count(), 1);
}

void TestLargeText::tooLargeIsOfferedForSaving_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("saveAs"); // a path for each time the dialog is answered
    QTest::addColumn<QList<int>>("answers"); // to the message boxes in turn (Ok: the default)
    QTest::addColumn<int>("questions"); // times the save is offered
    QTest::addColumn<bool>("saved");

    const QByteArray large = Lines(LargeText::kMostShownBytes + 1);
    const QByteArray longLine(LargeText::kLongestShownLine + 1, 'w');
    const int ok = QMessageBox::Ok, yes = QMessageBox::Yes, discard = QMessageBox::Discard;
    QTest::newRow("too many bytes, saved")
        << large << QStringList { "text.txt" } << QList<int> {} << 1 << true;
    QTest::newRow("a line too long, saved")
        << longLine << QStringList { "line.txt" } << QList<int> {} << 1 << true;
    QTest::newRow("let go") << longLine << QStringList {} << QList<int> { discard } << 1 << false;
    QTest::newRow("the dialog cancelled, then saved")
        << longLine << QStringList { "", "again.txt" } << QList<int> {} << 2 << true;
    // Into a FIFO that nobody reads: replace it? yes; the failure; the offer again.
    QTest::newRow("a failed save, then saved")
        << longLine << QStringList { "fifo.txt", "after.txt" } << QList<int> { ok, yes, ok } << 2
        << true;
}

void TestLargeText::tooLargeIsOfferedForSaving()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, saveAs);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, saved);
    if (saveAs.contains(QStringLiteral("fifo.txt")))
        QVERIFY(FileNodes::MakeFifo(mFolder->filePath(QStringLiteral("fifo.txt"))));

    Ui(mWindow).txtInput->setPlainText(QStringLiteral("before"));
    Ui(mWindow).txtResolution->setText(QStringLiteral("2"));
    Ui(mWindow).txtOffset->setText(QStringLiteral("3"));
    MessageBoxAnswerer boxes(QMessageBox::Ok); // the offer's default: Save Text...
    // What the window holds while each question is up.
    QStringList whileAsked;
    boxes.onPoll = [&] {
        if (QApplication::activeModalWidget())
            whileAsked << mWindow->InputText() + QLatin1Char('|') + Ui(mWindow).txtResolution->text()
                    + QLatin1Char('|') + Ui(mWindow).txtOffset->text();
    };
    for (const int answer : answers)
        boxes.answers << static_cast<QMessageBox::StandardButton>(answer);
    // Each save dialog gets its path; "" cancels it.
    std::function<void()> next = [&] {
        if (saveAs.isEmpty())
            return;
        const QString name = saveAs.takeFirst();
        WhenShown<QFileDialog>([this, name, &next](QFileDialog* d) {
            if (name.isEmpty())
                Reject(d);
            else
                TypeAndAccept(d, mFolder->filePath(name));
            next();
        });
    };
    next();
    Decode(text);

    const QStringList offers = boxes.texts.filter(QStringLiteral("Save the text to a file"));
    QCOMPARE(offers.size(), questions);
    QVERIFY2(offers.first().contains(QString::number(text.size())), qPrintable(offers.first()));
    // The offer names the cause: the size, or else the long line.
    const bool tooMany = text.size() > qsizetype(LargeText::kMostShownBytes);
    const QString cause = tooMany
        ? QStringLiteral("more than the text box shows well")
        : QStringLiteral("with a line of %1 bytes, longer").arg(text.size());
    QVERIFY2(offers.first().contains(cause), qPrintable(offers.first()));
    const QStringList notes = boxes.texts.filter(QStringLiteral("was saved in"));
    if (saved) {
        const QStringList names
            = QDir(mFolder->path()).entryList({ QStringLiteral("*.txt") }, QDir::Files);
        QCOMPARE(names.size(), 1);
        QCOMPARE(Contents(mFolder->filePath(names.first())), text);
        // Where it went is said.
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(mFolder->filePath(names.first())),
            qPrintable(notes.first()));
    } else {
        QVERIFY(notes.isEmpty());
        QVERIFY(
            QDir(mFolder->path()).entryList({ QStringLiteral("*.txt") }, QDir::Files).isEmpty());
    }
    // Not shown: the text and settings stay the user's, the preview shows the picture and says
    // that it holds another text.
    QVERIFY(!whileAsked.isEmpty());
    whileAsked.removeDuplicates();
    QCOMPARE(whileAsked, QStringList { QStringLiteral("before|2|3") });
    QCOMPARE(mWindow->InputText(), QStringLiteral("before"));
    QCOMPARE(Ui(mWindow).lblLength->text(), QStringLiteral("Length of Text: 6 bytes"));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("2"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("3"));
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    QVERIFY(mWindow->Preview()->isVisible());
    QCOMPARE(mWindow->PreviewChanged(), QStringLiteral("text and settings"));
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

void TestLargeText::letGoByEscOrCloseButton_data()
{
    QTest::addColumn<bool>("escape"); // else the close button
    QTest::newRow("Esc") << true;
    QTest::newRow("close button") << false;
}

// The offer answers Esc and its close button as Discard; its buttons have mnemonics.
void TestLargeText::letGoByEscOrCloseButton()
{
    QFETCH(bool, escape);
    QStringList buttons;
    bool dialogShown = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        dialogShown = true;
        Reject(d);
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !buttons.isEmpty())
            return;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    poll.start(0);
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("kept"));
    Decode(QByteArray(LargeText::kLongestShownLine + 1, 'e'));
    poll.stop();
    QCOMPARE(buttons.size(), 2);
    for (const QString& text : buttons)
        QVERIFY2(text.contains(u'&'), qPrintable(text));
    QVERIFY(buttons.contains(QStringLiteral("&Discard")));
    QVERIFY(!dialogShown);
    QVERIFY(QDir(mFolder->path()).entryList({ QStringLiteral("*.txt") }, QDir::Files).isEmpty());
    QCOMPARE(mWindow->InputText(), QStringLiteral("kept"));
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

void TestLargeText::shownWhenItFits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("the longest line shown") << QByteArray(LargeText::kLongestShownLine, 'w');
    QTest::newRow("long lines ended by CR") << QByteArray(LargeText::kLongestShownLine, 'a') + '\r'
            + QByteArray(LargeText::kLongestShownLine, 'b');
    QTest::newRow("a megabyte of lines") << Lines(1 << 20);
}

void TestLargeText::shownWhenItFits()
{
    QFETCH(QByteArray, text);
    MessageBoxAnswerer unexpected;
    Decode(text);
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    QCOMPARE(mWindow->InputBytes(), text);
}

QTEST_MAIN(TestLargeText)
#include "tst_largetext.moc"
