// SPDX-License-Identifier: MIT
#include "dialogs/dialogdriver.h"
#include "fixtures/captures.h"
#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "fixtures/picture_files.h"
#include "main_window/window_driver.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace DialogDriver;

// Pictures in and out of the real windows the ways people share them: the clipboard both ways,
// Save! as PNG, and the folders Load! and Save! remember.
class TestSharing : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each row starts from fresh settings,
    // an empty clipboard and a newly built main window.
    void init();
    void cleanup();

    void copyThenPasteGivesTheSameBack_data();
    void copyThenPasteGivesTheSameBack();
    void textOnTheClipboardIsPastedAsText_data();
    void textOnTheClipboardIsPastedAsText();
    void pasteKeysWithAnEmptyClipboard_data();
    void pasteKeysWithAnEmptyClipboard();
    void inputMenuOffersPastePicture_data();
    void inputMenuOffersPastePicture();
    void pastedPictureFailsAsLoadDoes_data();
    void pastedPictureFailsAsLoadDoes();
    void pastedScreenshotDecodes();
    void screenshotOfTwoPicturesAsks_data();
    void screenshotOfTwoPicturesAsks();
    void saveWritesTheFormatOfTheName_data();
    void saveWritesTheFormatOfTheName();
    void folderRememberedAcrossRestart_data();
    void folderRememberedAcrossRestart();
    void goneFolderFallsBackToCurrentFolder();

private:
    void Generate(const QString& text, int resolution, int offset);
    void SetOtherState();
    void VerifyOtherState();
    void PressPaste(QWidget* target = nullptr);
    QString DialogFolder(QPushButton* command);
    static void OfferOnClipboard(
        const QString& format, const QByteArray& bytes, const QString& text = {});
    static QImage Pixels(const QImage& image);

    std::unique_ptr<TemporaryUserSettings> mSettings;
    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
};

void TestSharing::init()
{
    // The folder is a member, so it is created once for the whole test object and files written by
    // earlier rows stay in it until the run ends.
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    // Settings are replaced before the window is built, so the window is constructed against the
    // new settings.
    mSettings = std::make_unique<TemporaryUserSettings>(); // nothing remembered yet
    // Clearing the clipboard keeps a picture or text that a previous row left behind from being
    // pasted in this row.
    QGuiApplication::clipboard()->clear();
    mWindow = new frmMain();
    mWindow->Form_Load();
    // Tests send keys and open dialogs, so this fails the test unless the window is on screen
    // after Form_Load.
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
}

// Tears down in the reverse order of init, so the window never outlives the settings it was built
// with.
void TestSharing::cleanup()
{
    // Watches are cancelled before the window is deleted, so nothing set up by this test is left
    // to act in the next one.
    CancelWatches();
    delete mWindow;
    mWindow = nullptr;
    mSettings.reset();
}

// Fills the three fields and clicks Generate, as a user would, then requires the run to have
// finished within the click, with Save! left enabled for the tests that save afterwards.
void TestSharing::Generate(const QString& text, int resolution, int offset)
{
    Ui(mWindow).txtInput->setPlainText(text);
    Ui(mWindow).txtResolution->setText(QString::number(resolution));
    Ui(mWindow).txtOffset->setText(QString::number(offset));
    // The spy exists before the click and is read right after it with no wait, so the run must
    // emit RunFinished exactly once before click() returns.
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QCOMPARE(finished.count(), 1);
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
}

// Known values that a successful paste must overwrite and a refused or cancelled one must leave
// alone; VerifyOtherState checks the same three.
void TestSharing::SetOtherState()
{
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("keep me"));
    Ui(mWindow).txtResolution->setText(QStringLiteral("4"));
    Ui(mWindow).txtOffset->setText(QStringLiteral("9"));
}

void TestSharing::VerifyOtherState()
{
    QCOMPARE(mWindow->InputText(), QStringLiteral("keep me"));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("4"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("9"));
}

// Ctrl+V in the input box or another control, as the user presses it.
void TestSharing::PressPaste(QWidget* target)
{
    // A null target means the input box; a control name that findChild cannot resolve arrives here
    // as null from the callers and also falls back to the input box.
    if (!target)
        target = Ui(mWindow).txtInput;
    QVERIFY(target);
    // Activating the window and focusing the control first puts it in the same state as a real key
    // press before Ctrl+V is sent.
    mWindow->activateWindow();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// The folder the command's file dialog opens in.
QString TestSharing::DialogFolder(QPushButton* command)
{
    // Stays empty if no file dialog appears, and the empty string then fails the callers'
    // comparisons.
    QString folder;
    // The handler is registered before the click because the dialog is modal and click() returns
    // only after it closes; rejecting it means no file is chosen and nothing new is remembered.
    WhenShown<QFileDialog>([&folder](QFileDialog* d) {
        folder = d->directory().absolutePath();
        Reject(d);
    });
    command->click();
    return folder;
}

// What another program would put on the clipboard: one picture flavour, and text if given.
void TestSharing::OfferOnClipboard(
    const QString& format, const QByteArray& bytes, const QString& text)
{
    // setMimeData hands ownership of this object to the clipboard, so it is not deleted here; an
    // empty format gives text only, an empty text gives the picture only.
    auto* data = new QMimeData;
    if (!format.isEmpty())
        data->setData(format, bytes);
    if (!text.isEmpty())
        data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

QImage TestSharing::Pixels(const QImage& image)
{
    // Pictures read back from PNG, BMP or the canvas can be stored in different formats, so all
    // comparisons convert to one format and compare pixel values only.
    return image.convertToFormat(QImage::Format_RGB32);
}

void TestSharing::copyThenPasteGivesTheSameBack_data()
{
    // The data columns are the generated text, resolution and offset, plus how the clipboard is
    // offered and which control has focus when Ctrl+V is pressed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("flavour"); // empty: the clipboard as the copy left it
    QTest::addColumn<QString>("focus"); // the control that has the keyboard at Ctrl+V
    // Text with characters outside ASCII, including one outside the Basic Multilingual Plane, must
    // come back unchanged.
    QTest::newRow("as copied") << QStringLiteral("Copied and pasted: caf\u00e9 \U0001F600") << 2
                               << 9 << QString() << QStringLiteral("txtInput");
    QTest::newRow("PNG alone, as a browser offers it")
        << QStringLiteral("first line\nsecond line") << 1 << 0 << QStringLiteral("image/png")
        << QStringLiteral("txtInput");
    // Here the paste lands on the Load! button rather than on a text control, so the picture paste
    // must not depend on the input box having focus.
    QTest::newRow("bitmap alone, Ctrl+V on Load!") << QStringLiteral("bitmap flavour") << 3 << 254
                                                   << QStringLiteral("image/bmp")
                                                   << QStringLiteral("cmdLoad");
    QTest::newRow("saturated header, Ctrl+V in Offset")
        << QString(300, QLatin1Char('s')) << 43 << 17 << QStringLiteral("image/png")
        << QStringLiteral("txtOffset");
}

// Ctrl+C in the preview puts the exact picture on the clipboard; Ctrl+V in the main window reads
// it back into the same text and settings, as Load! would.
void TestSharing::copyThenPasteGivesTheSameBack()
{
    QFETCH(QString, text);
    QFETCH(int, resolution);
    QFETCH(int, offset);
    QFETCH(QString, flavour);
    QFETCH(QString, focus);
    MessageBoxAnswerer unexpected;
    Generate(text, resolution, offset);
    frmPreview* preview = mWindow->Preview();
    // Captured before copying, so the clipboard contents and the pasted result are both checked
    // against the same pixels.
    const QImage picture = Pixels(preview->canvas().Image());

    preview->activateWindow();
    // Ctrl+C is sent only once the preview is the active window, as it would be when the user
    // presses it.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // The copy must not offer JPEG; the failure message lists every format that was offered.
    QVERIFY2(!copied->formats().contains(QStringLiteral("image/jpeg")),
        qPrintable(copied->formats().join(' ')));
    // PNG and BMP must both be offered, and each must decode to exactly the preview's pixels.
    for (const QString& format : { QStringLiteral("image/png"), QStringLiteral("image/bmp") }) {
        QVERIFY2(copied->formats().contains(format), qPrintable(format));
        QCOMPARE(Pixels(QImage::fromData(copied->data(format))), picture);
    }
    // The bytes are read from the old data as an argument before setMimeData replaces it, so the
    // clipboard ends up holding a single flavour; copied is not used after this point.
    if (!flavour.isEmpty())
        OfferOnClipboard(flavour, copied->data(flavour));

    // Called after the copy, so the paste must replace all three fields rather than find them
    // still holding the generated values.
    SetOtherState();
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    PressPaste(mWindow->findChild<QWidget*>(focus));
    // A successful picture paste runs the decoder once, within the key press.
    QCOMPARE(finished.count(), 1);
    // MessageBoxAnswerer collects the text of every message box shown, so an empty list means the
    // paste showed none.
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    QCOMPARE(mWindow->InputText(), text);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QString::number(resolution));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QString::number(offset));
    QVERIFY(mWindow->Preview()->isVisible());
    QCOMPARE(Pixels(mWindow->Preview()->canvas().Image()), picture);
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

void TestSharing::textOnTheClipboardIsPastedAsText_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::newRow("text alone") << false;
    QTest::newRow("text beside a picture") << true;
}

// Text on the clipboard goes into the box where the cursor is, as it always did.
void TestSharing::textOnTheClipboardIsPastedAsText()
{
    QFETCH(bool, withPicture);
    // The picture is made only so the second row can put it beside the text; the first row passes
    // an empty format, so only the text is offered.
    const QByteArray png = PictureFiles::Png(MakePicture("a picture", 2, 3));
    OfferOnClipboard(
        withPicture ? QStringLiteral("image/png") : QString(), png, QStringLiteral("pasted words"));
    SetOtherState();
    // The cursor sits at the end of the text, so the paste appends: "keep me" plus "pasted words"
    // gives "keep mepasted words".
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    PressPaste();
    // No run and no preview even with a picture offered: with text present, Ctrl+V in the box
    // pastes text.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(mWindow->InputText(), QStringLiteral("keep mepasted words"));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("4"));
    QVERIFY(!mWindow->HasPreview());
}

void TestSharing::pasteKeysWithAnEmptyClipboard_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Key and modifiers are stored as int and cast back at the key press.
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+V in the text box") << "txtInput" << int(Qt::Key_V) << ctrl;
    QTest::newRow("Shift+Insert in the text box") << "txtInput" << int(Qt::Key_Insert) << shift;
    QTest::newRow("Ctrl+V in Resolution") << "txtResolution" << int(Qt::Key_V) << ctrl;
    QTest::newRow("Shift+Insert in Offset") << "txtOffset" << int(Qt::Key_Insert) << shift;
    QTest::newRow("Ctrl+V on Load!") << "cmdLoad" << int(Qt::Key_V) << ctrl;
}

// With nothing at all on the clipboard the paste keys do nothing: the program goes on and the
// text and settings stay as typed.
void TestSharing::pasteKeysWithAnEmptyClipboard()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QGuiApplication::clipboard()->clear();
    // clear() must leave no mime data at all, which is a different case from an empty QMimeData.
    QVERIFY(!QGuiApplication::clipboard()->mimeData());
    SetOtherState();
    QWidget* target = mWindow->findChild<QWidget*>(control);
    QVERIFY(target);
    mWindow->activateWindow();
    target->setFocus();
    MessageBoxAnswerer unexpected;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Typing afterwards proves the window still accepts input after the paste key, and "keep me!"
    // proves the key itself inserted nothing.
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    QTest::keyClicks(Ui(mWindow).txtInput, QStringLiteral("!"));
    QCOMPARE(mWindow->InputText(), QStringLiteral("keep me!"));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("4"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("9"));
    QVERIFY(unexpected.texts.isEmpty());
    QVERIFY(!mWindow->HasPreview());
}

void TestSharing::inputMenuOffersPastePicture_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QString>("text");
    QTest::newRow("a picture beside text") << true << QStringLiteral("text too");
    QTest::newRow("a picture alone") << true << QString();
    QTest::newRow("text alone") << false << QStringLiteral("text alone");
}

// The input box's own menu, with "Paste Picture" right after its Paste; chosen, it decodes the
// picture even when text is on the clipboard too.
void TestSharing::inputMenuOffersPastePicture()
{
    QFETCH(bool, withPicture);
    QFETCH(QString, text);
    OfferOnClipboard(withPicture ? QStringLiteral("image/png") : QString(),
        PictureFiles::Png(MakePicture("from the menu", 3, 4)), text);
    SetOtherState();
    // The context menu event is delivered to the viewport, the widget of the text box that
    // receives mouse events.
    QWidget* viewport = Ui(mWindow).txtInput->viewport();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    // sendEvent is synchronous, so this test only works if the menu is shown as a popup without a
    // blocking exec; activePopupWidget then finds it.
    QCoreApplication::sendEvent(viewport, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    QStringList names;
    for (QAction* action : actions)
        names << action->objectName();
    // The box's standard Paste is found by its object name, and Paste Picture must be the action
    // immediately after it.
    const qsizetype paste = names.indexOf(QStringLiteral("edit-paste"));
    QVERIFY2(paste >= 0 && paste + 1 < actions.size(), qPrintable(names.join(' ')));
    QAction* pastePicture = actions[paste + 1];
    // Removing the ampersand ignores the keyboard mnemonic in the comparison.
    QCOMPARE(pastePicture->text().remove(u'&'), QStringLiteral("Paste Picture"));
    QCOMPARE(pastePicture->isEnabled(), withPicture);
    // The standard Paste depends only on text being offered; Paste Picture depends only on a
    // picture being offered.
    QCOMPARE(actions[paste]->isEnabled(), !text.isEmpty()); // the box's own Paste, as ever

    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    if (withPicture) {
        pastePicture->trigger();
        menu->close();
        // The menu is closed right after the trigger, so the count is retried until the run
        // reports finished or the wait times out.
        QTRY_COMPARE(finished.count(), 1);
        // "from the menu" and resolution 3 are the arguments given to MakePicture, and they come
        // back even when text was offered alongside the picture.
        QCOMPARE(mWindow->InputText(), QStringLiteral("from the menu"));
        QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("3"));
    } else {
        menu->close();
        // The short wait lets any queued run happen before the check that none did.
        QTest::qWait(20);
        QCOMPARE(finished.count(), 0);
        VerifyOtherState();
    }
}

void TestSharing::pastedPictureFailsAsLoadDoes_data()
{
    QTest::addColumn<QString>("name");
    // One row per broken sample, named after its file name.
    for (const QString& name : PictureFiles::BrokenNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Each picture that Load! refuses is refused when pasted too, with the same words, the same
// pointer, and the text and settings as they were.
void TestSharing::pastedPictureFailsAsLoadDoes()
{
    QFETCH(QString, name);
    // Written to a real file first, so the Load! path provides the reference message for the same
    // bytes.
    const QByteArray bytes = PictureFiles::Broken(name);
    const QString path = mDir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    MessageBoxAnswerer answers;
    SetOtherState();
    mWindow->DecodePicture(path);
    // Loading the file must show exactly one message, and its text becomes the reference for the
    // pasted case.
    QCOMPARE(answers.texts.size(), 1);
    const QString loaded = answers.texts.constFirst();
    VerifyOtherState();

    const QString suffix = QFileInfo(name).suffix();
    // The MIME type comes from the file suffix, with "jpg" mapped to "jpeg": "x.jpg" is offered as
    // image/jpeg and "x.png" as image/png.
    OfferOnClipboard(QStringLiteral("image/")
            + (suffix == QLatin1String("jpg") ? QStringLiteral("jpeg") : suffix),
        bytes);
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    PressPaste();
    // A refused paste still runs once and finishes, just as a successful one does.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(answers.texts.size(), 2);
    // The pasted message must equal the Load! message with "The file “path”" replaced by "The
    // pasted picture"; if that phrase is absent, the two messages must match word for word.
    QString expected = loaded;
    expected.replace(
        QStringLiteral("The file \u201c%1\u201d").arg(path), QStringLiteral("The pasted picture"));
    QCOMPARE(answers.texts.last(), expected);
    VerifyOtherState();
    // Save! stays disabled, since no picture was accepted.
    QVERIFY(!Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

// A screenshot of a picture shown in a chat, pasted: the picture in it is found and decoded, as
// from a file.
void TestSharing::pastedScreenshotDecodes()
{
    const QString text = QStringLiteral("Seen in a chat bubble, enlarged and smoothed.");
    // The 4 and 21 passed to BlockPicture are expected back below as the Resolution and Offset
    // fields, and the text as the input text.
    const Captures::Capture capture = Captures::Captured(
        PictureFiles::BlockPicture(text.toUtf8(), 4, 21), 1.5, Captures::Shown::Smooth);
    MessageBoxAnswerer unexpected;
    SetOtherState();
    // As a screenshot tool offers it.
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded to PNG in memory through a QBuffer, so only image/png bytes are offered, with no
    // text.
    QVERIFY(buffer.open(QIODevice::WriteOnly) && capture.image.save(&buffer, "PNG"));
    OfferOnClipboard(QStringLiteral("image/png"), png);
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    PressPaste();
    QCOMPARE(finished.count(), 1);
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    QCOMPARE(mWindow->InputText(), text);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("4"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("21"));
    QVERIFY(mWindow->Preview()->isVisible());
    // The preview (and so Save!, Copy Picture and a drag out) holds the picture found alone.
    QCOMPARE(Pixels(mWindow->Preview()->canvas().Image()),
        Pixels(capture.image.copy(capture.picture)));
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

void TestSharing::screenshotOfTwoPicturesAsks_data()
{
    QTest::addColumn<int>("row"); // chosen in the dialog's list; -1: cancelled
    QTest::addColumn<QString>("text");
    QTest::newRow("the first") << 0 << QStringLiteral("pay 100 to Alice");
    QTest::newRow("the second") << 1 << QStringLiteral("pay 999 to Mallory");
    QTest::newRow("cancelled") << -1 << QString();
}

// A screenshot holding two pictures is never read as one of them silently: the window asks
// which, showing the screenshot with each outlined and listed; the one chosen is read and shown
// alone. Cancelled, nothing changes.
void TestSharing::screenshotOfTwoPicturesAsks()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    // A 200 by 90 light background with two pictures placed side by side on it.
    QImage capture(200, 90, QImage::Format_RGB32);
    capture.fill(qRgb(246, 246, 248));
    QPainter painter(&capture);
    const QList<QByteArray> texts { "pay 100 to Alice", "pay 999 to Mallory" };
    for (int i = 0; i < 2; ++i) {
        // Each picture sits at y 30; i = 0 gives x 30 and i = 1 gives x 30 + 90 = 120, the
        // positions the dialog must list.
        const QPoint at(30 + 90 * i, 30);
        const QImage picture = PictureFiles::BlockPicture(texts[i], 4, 3);
        // A frame one pixel wider on each side is drawn under each picture, in a grey that differs
        // from the background.
        painter.fillRect(
            QRect(at - QPoint(1, 1), picture.size() + QSize(2, 2)), QColor(221, 221, 225));
        painter.drawImage(at, picture);
    }
    // The painter must be ended before the image is saved, so that all drawing is in it.
    painter.end();
    const QString path = mDir.filePath(QStringLiteral("two.png"));
    QVERIFY(capture.save(path));

    MessageBoxAnswerer unexpected;
    QStringList listed;
    // Message boxes are skipped and left to the answerer; the "answered" property makes the hook
    // act on the chooser dialog only once, even if it polls again while the dialog is closing.
    unexpected.onPoll = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox*>(dialog) || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("pictureList"));
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        // Return accepts the selected row; a negative row presses Escape, which cancels the
        // dialog.
        if (row >= 0)
            list->setCurrentRow(row);
        QTest::keyClick(list, row >= 0 ? Qt::Key_Return : Qt::Key_Escape);
    };
    SetOtherState();
    // The chooser opens inside DecodePicture and is answered from onPoll, so by the time this call
    // returns the choice is made.
    mWindow->DecodePicture(path);
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    // Both pictures are listed in left-to-right order, with their position and size.
    QCOMPARE(listed,
        QStringList({ QStringLiteral("Picture 1: at x 30, y 30, 12 x 12 pixels"),
            QStringLiteral("Picture 2: at x 120, y 30, 12 x 12 pixels") }));
    // A cancelled choice must leave the text and settings as they were; nothing more is checked.
    if (row < 0) {
        VerifyOtherState();
        return;
    }
    QCOMPARE(mWindow->InputText(), text);
    QCOMPARE(Pixels(mWindow->Preview()->canvas().Image()),
        Pixels(PictureFiles::BlockPicture(texts[row], 4, 3)));
    VerifyIdle(*mWindow, QStringLiteral("Tintscribe 1.1"));
}

void TestSharing::saveWritesTheFormatOfTheName_data()
{
    // The filter column is 1-based and is turned into an index into nameFilters() with filter - 1.
    QTest::addColumn<int>("filter"); // 1: the bitmap filter, 2: PNG
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("signature");
    const QByteArray bitmap("BM");
    const QByteArray png("\x89PNG\r\n\x1a\n");
    // A typed extension overrides the filter, and the check is case-blind: "typed.png" under the
    // bitmap filter is written as PNG, and "plain" gets the filter's extension.
    QTest::newRow("bitmap filter, no extension") << 1 << "plain"
                                                 << "plain.bmp" << bitmap;
    QTest::newRow("PNG filter, no extension") << 2 << "plain"
                                              << "plain.png" << png;
    QTest::newRow("bitmap filter, .png typed") << 1 << "typed.png"
                                               << "typed.png" << png;
    QTest::newRow("PNG filter, .bmp typed") << 2 << "typed.bmp"
                                            << "typed.bmp" << bitmap;
    QTest::newRow(".PNG in capitals") << 1 << "LOUD.PNG"
                                      << "LOUD.PNG" << png;
}

// Save! offers PNG after the bitmap filter, which stays the default; the name's extension decides
// the format, and the file holds exactly the preview's pixels.
void TestSharing::saveWritesTheFormatOfTheName()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, signature);
    Generate(QStringLiteral("Saved as the name says: \u00e9t\u00e9"), 2, 33);
    const QImage picture = Pixels(mWindow->Preview()->canvas().Image());
    QTemporaryDir folder;
    QString initialFilter;
    // The default filter is recorded before the row's filter is selected.
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        initialFilter = d->selectedNameFilter();
        d->selectNameFilter(d->nameFilters().at(filter - 1));
        TypeAndAccept(d, folder.filePath(typed));
    });
    Ui(mWindow).cmdSave->click();
    QVERIFY(initialFilter.startsWith(QStringLiteral("Tintscribe Bitmap Pictures")));
    // Exactly one file with the expected name, so no second extension was added to a name that
    // already had one.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { written });
    QFile file(folder.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.left(signature.size()), signature);
    // The file must decode to the preview's pixels, whichever format was written.
    QCOMPARE(Pixels(QImage::fromData(bytes)), picture);
    // After saving, the window's cursor must be back to the arrow.
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestSharing::folderRememberedAcrossRestart_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Load!") << false;
    QTest::newRow("Save!") << true;
}

// Each command's dialog opens where that command last chose a file, in a new window too; the
// other command keeps its own folder.
void TestSharing::folderRememberedAcrossRestart()
{
    QFETCH(bool, save);
    // Each row remembers a folder of its own, inside the shared temporary directory.
    const QString folder = mDir.filePath(save ? QStringLiteral("saved") : QStringLiteral("loaded"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/picture.bmp");
    Generate(QStringLiteral("remember where"), 1, 0);
    // For Load!, the file has to exist before the dialog picks it, so it is written directly from
    // the canvas; for Save!, the dialog writes it.
    if (!save)
        QVERIFY(mWindow->Preview()->canvas().SaveImage(path) == tintscribe::Error::None);
    WhenShown<QFileDialog>([&path](QFileDialog* d) { TypeAndAccept(d, path); });
    (save ? Ui(mWindow).cmdSave : Ui(mWindow).cmdLoad)->click();
    QVERIFY(QFile::exists(path));

    // The window is rebuilt while mSettings stays, so only what was written to settings carries
    // over; cleanup deletes the new window.
    delete mWindow;
    mWindow = new frmMain();
    mWindow->Form_Load();
    // The remembered folder must have reached a settings file under the temporary settings path.
    QVERIFY(QFile::exists(mSettings->Path() + QStringLiteral("/Tintscribe/Tintscribe.conf")));
    Generate(QStringLiteral("again"), 1, 0);
    // Read before the dialogs open, as the folder the other command must fall back to.
    const QString current = QDir::current().absolutePath();
    QCOMPARE(DialogFolder(save ? Ui(mWindow).cmdSave : Ui(mWindow).cmdLoad), QDir(folder).absolutePath());
    // The command that was not used has nothing remembered, so its dialog opens in the current
    // folder.
    QCOMPARE(DialogFolder(save ? Ui(mWindow).cmdLoad : Ui(mWindow).cmdSave), current);
}

void TestSharing::goneFolderFallsBackToCurrentFolder()
{
    const QString folder = mDir.filePath(QStringLiteral("soon gone"));
    QVERIFY(QDir().mkpath(folder));
    Generate(QStringLiteral("gone"), 1, 0);
    const QString path = folder + QStringLiteral("/picture.bmp");
    // Saving once makes Save! remember the folder, and the next check confirms it did.
    WhenShown<QFileDialog>([&path](QFileDialog* d) { TypeAndAccept(d, path); });
    Ui(mWindow).cmdSave->click();
    QCOMPARE(DialogFolder(Ui(mWindow).cmdSave), QDir(folder).absolutePath());
    // Removing the folder also removes the picture, so the remembered folder no longer exists when
    // the dialog opens.
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(DialogFolder(Ui(mWindow).cmdSave), QDir::current().absolutePath());
}

// QTEST_MAIN supplies main() and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSharing)
#include "tst_sharing.moc"
