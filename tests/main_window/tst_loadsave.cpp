// SPDX-License-Identifier: MIT
#include "dialogs/dialogdriver.h"
#include "dialogs/commondialog.h"
#include "fixtures/file_nodes.h"
#include "main_window/file_size_limit.h"
#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/window_driver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace DialogDriver;

// Each test drives the window's Load! and Save! through file dialogs answered by callbacks, then
// checks the window, the files on disk and the pointer. mSettings and mDir live as long as the
// test object, so what one test saves or remembers is still there in the next; tests that care
// take a snapshot first, use a subfolder or remove what they made.
class TestLoadSave : public QObject {
    Q_OBJECT

private slots:
    // A new window for every test function and data row, so only the shared folder and settings
    // carry over between them.
    void init();
    // The pending dialog callbacks are cancelled before the delete, so none is left holding a
    // window that no longer exists.
    void cleanup();

    void saveThenLoadInAFreshWindow();
    void dialogsAsked();
    void cancelChangesNothingButThePointer_data();
    void cancelChangesNothingButThePointer();
    void saveNewFileAfterLoad();
    void saveOverExistingFileAfterLoad();
    void failedSaveSaysWhyAndKeepsOldFile();
    void saveWithoutPreviewWritesNothing();
    void saveIntoDeviceOrFifo_data();
    void saveIntoDeviceOrFifo();
    void loadOffersPng();
    void settingsFileThatIsNoFile_data();
    void settingsFileThatIsNoFile();
    void loadRemembersTheFilter();
    void keys_data();
    void keys();

private:
    // Generate must enable Save!; every later Save relies on that, so it is verified here and not
    // at each caller.
    void Generate(const QString& text, int resolution = 1, int offset = 0);
    // The callback is registered before the click because the click does not return until the
    // modal dialog is answered.
    void Save(const QString& path);
    void Load(const QString& path);
    // An empty array both for an empty file and for one that cannot be opened.
    static QByteArray Contents(const QString& path);

    TemporaryUserSettings mSettings;
    frmMain* mWindow = nullptr;
    // Shared by every test; several of them compare listings of it, so each one cleans up or works
    // in a subfolder.
    QTemporaryDir mDir;
};

void TestLoadSave::init()
{
    mWindow = new frmMain();
    mWindow->Form_Load();
}

void TestLoadSave::cleanup()
{
    CancelWatches();
    delete mWindow;
    mWindow = nullptr;
}

void TestLoadSave::Generate(const QString& text, int resolution, int offset)
{
    Ui(mWindow).txtInput->setPlainText(text);
    Ui(mWindow).txtResolution->setText(QString::number(resolution));
    Ui(mWindow).txtOffset->setText(QString::number(offset));
    Ui(mWindow).cmdGenerate->click();
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
}

void TestLoadSave::Save(const QString& path)
{
    WhenShown<QFileDialog>([path](QFileDialog* d) { TypeAndAccept(d, path); });
    Ui(mWindow).cmdSave->click();
}

void TestLoadSave::Load(const QString& path)
{
    WhenShown<QFileDialog>([path](QFileDialog* d) { TypeAndAccept(d, path); });
    Ui(mWindow).cmdLoad->click();
}

QByteArray TestLoadSave::Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestLoadSave::saveThenLoadInAFreshWindow()
{
    const QString text = QStringLiteral("Saved, closed and loaded again: \u00e9\u6f22\U0001F600");
    // Resolution 3 and offset 42 are not the defaults, so reading them back proves they came from
    // the file; the text holds characters of 2, 3 and 4 UTF-8 bytes.
    Generate(text, 3, 42);
    const QString path = mDir.filePath(QStringLiteral("fresh.bmp"));
    Save(path);
    QVERIFY(QFile::exists(path));
    // "BM" is the signature at the start of every BMP file.
    QCOMPARE(Contents(path).left(2), QByteArray("BM"));
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);

    // A new window keeps nothing from the old one, so the text and settings can only come back
    // from the saved picture.
    delete mWindow;
    mWindow = new frmMain();
    mWindow->Form_Load();
    Load(path);
    QCOMPARE(mWindow->InputText(), text);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("3"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("42"));
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    QVERIFY(mWindow->Preview()->isVisible());
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);
}

// What each dialog is asked for: its title, its filters, and the hourglass while it is up.
void TestLoadSave::dialogsAsked()
{
    Generate(QStringLiteral("abc"));
    QString title;
    QStringList filters;
    QString selected;
    // Starting as the arrow means a WaitCursor reading can only have been taken inside the
    // callback.
    Qt::CursorShape pointer = Qt::ArrowCursor;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        pointer = mWindow->cursor().shape();
        Reject(d);
    });
    Ui(mWindow).cmdSave->click();
    QCOMPARE(title, QStringLiteral("Save Encoded Picture"));
    QCOMPARE(filters.size(), 2);
    QVERIFY(filters.first().startsWith(QStringLiteral("Tintscribe Bitmap Pictures (*.bmp)")));
    QVERIFY(filters.last().startsWith(QStringLiteral("PNG Pictures (*.png)")));
    QVERIFY2(
        selected.startsWith(QStringLiteral("Tintscribe Bitmap Pictures")), qPrintable(selected));
    QCOMPARE(pointer, Qt::WaitCursor);

    WhenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        Reject(d);
    });
    Ui(mWindow).cmdLoad->click();
    QCOMPARE(title, QStringLiteral("Open an Encoded Picture"));
    // Every picture it reads first and chosen, then each format alone, then any file.
    QCOMPARE(filters.size(), 4);
    QVERIFY(filters[0].startsWith(QStringLiteral("Tintscribe Pictures (*.bmp *.png)")));
    QVERIFY(filters[1].startsWith(QStringLiteral("Tintscribe Bitmap Pictures (*.bmp)")));
    QVERIFY(filters[2].startsWith(QStringLiteral("PNG Pictures (*.png)")));
    QVERIFY(filters[3].startsWith(QStringLiteral("All Files (*)")));
    QVERIFY2(selected.startsWith(QStringLiteral("Tintscribe Pictures")), qPrintable(selected));
    // The load dialog's options are read from the window's dialog object after the dialog has been
    // answered.
    QVERIFY(mWindow->Dialog().OSPFileMustExist());
    QVERIFY(mWindow->Dialog().OSPHideReadOnly());
    QVERIFY(mWindow->Dialog().OSPPathMustExist());
    // Options add up over the window's life: Save! left its overwrite prompt.
    QVERIFY(mWindow->Dialog().OSPPromptIfExists());
}

void TestLoadSave::cancelChangesNothingButThePointer_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Load!") << false;
    QTest::newRow("Save!") << true;
}

void TestLoadSave::cancelChangesNothingButThePointer()
{
    QFETCH(bool, save);
    Generate(QStringLiteral("stay as you are"), 2, 3);
    frmMain& w = *mWindow;
    const QStringList before = QDir(mDir.path()).entryList(QDir::Files);
    WhenShown<QFileDialog>([](QFileDialog* d) { Reject(d); });
    (save ? Ui(w).cmdSave : Ui(w).cmdLoad)->click();
    // A cancelled dialog leaves "Error" as the path it reports.
    QCOMPARE(w.Dialog().OSRPathFile(), QStringLiteral("Error"));
    QCOMPARE(w.InputText(), QStringLiteral("stay as you are"));
    QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("2"));
    QCOMPARE(Ui(w).txtOffset->text(), QStringLiteral("3"));
    QVERIFY(Ui(w).cmdSave->isEnabled());
    QVERIFY(w.Preview()->isVisible());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    // The same folder listing as before the click: cancelling writes nothing.
    QCOMPARE(QDir(mDir.path()).entryList(QDir::Files), before);
}

// After a Load!, the open dialog's "existing files only" must not carry over to Save!.
void TestLoadSave::saveNewFileAfterLoad()
{
    Generate(QStringLiteral("first"));
    const QString first = mDir.filePath(QStringLiteral("first.bmp"));
    Save(first);
    Load(first);
    QCOMPARE(mWindow->InputText(), QStringLiteral("first"));
    const QString second = mDir.filePath(QStringLiteral("second.bmp"));
    // MessageBoxAnswerer answers any box with Ok and records its text, so an empty record means
    // Save! raised no question at all.
    MessageBoxAnswerer anyQuestion(QMessageBox::Ok);
    Save(second);
    QVERIFY(anyQuestion.texts.isEmpty());
    QVERIFY(QFile::exists(second));
    // The same text and settings give the same bytes, so the new file must equal the first.
    QCOMPARE(Contents(second), Contents(first));
}

void TestLoadSave::saveOverExistingFileAfterLoad()
{
    Generate(QStringLiteral("old picture"));
    const QString path = mDir.filePath(QStringLiteral("over.bmp"));
    Save(path);
    Load(path);
    Generate(QStringLiteral("new picture"));
    // Exactly one box is expected, the replace question, and it is answered Yes.
    MessageBoxAnswerer replace(QMessageBox::Yes); // "already exists ... replace it?"
    Save(path);
    QCOMPARE(replace.texts.size(), 1);
    // The input is emptied first, so the decoded text can only come from the file that was
    // overwritten.
    Ui(mWindow).txtInput->clear();
    mWindow->DecodePicture(path);
    QCOMPARE(mWindow->InputText(), QStringLiteral("new picture"));
}

void TestLoadSave::failedSaveSaysWhyAndKeepsOldFile()
{
    const QString folder = mDir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/kept.bmp");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(64, 'o'));
    old.close();

    // 2000 characters give a picture well over the 1024-byte limit set below.
    Generate(QString(2000, QLatin1Char('p'))); // a picture far larger than the cap below
    MessageBoxAnswerer answers(QMessageBox::Yes); // replace it? yes; then the failure: OK
    {
        // The limit lasts only while this block runs; it is lifted before the checks below touch
        // the file.
        FileSizeLimit full(1024);
        Save(path);
    }
    // Two boxes: the replace question, then the failure, which names the path.
    QVERIFY2(answers.texts.size() == 2, qPrintable(answers.texts.join(" | ")));
    QVERIFY2(answers.texts.last().contains(path), qPrintable(answers.texts.last()));
    QVERIFY2(answers.texts.last().contains(QStringLiteral("cannot be written")),
        qPrintable(answers.texts.last()));
    // The 64 old bytes survive and no partial or extra file is left beside them.
    QCOMPARE(Contents(path), QByteArray(64, 'o'));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("kept.bmp") });
    QVERIFY(Ui(mWindow).cmdSave->isEnabled()); // to try again
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestLoadSave::saveWithoutPreviewWritesNothing()
{
    Generate(QStringLiteral("gone"));
    // Closing the preview disables Save!, and it must stay disabled after the handler runs.
    mWindow->Preview()->close();
    QVERIFY(!Ui(mWindow).cmdSave->isEnabled());
    // An I-beam that nothing else sets, so any cursor change made by the handler would show.
    mWindow->setCursor(Qt::IBeamCursor);
    bool asked = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        asked = true;
        Reject(d);
    });
    // The handler is called directly because clicking a disabled button does nothing.
    mWindow->cmdSave_Click();
    QVERIFY(!asked);
    QVERIFY(!Ui(mWindow).cmdSave->isEnabled());
    QCOMPARE(mWindow->cursor().shape(), Qt::IBeamCursor);
}

void TestLoadSave::loadOffersPng()
{
    QImage picture = MakePicture("from a png", 2, 1);
    const QString path = mDir.filePath(QStringLiteral("picture.png"));
    QVERIFY(picture.save(path, "PNG"));
    Load(path);
    QCOMPARE(mWindow->InputText(), QStringLiteral("from a png"));
}

// The filter chosen in Load!'s dialog is the one it shows next time, also after a restart.
void TestLoadSave::loadRemembersTheFilter()
{
    const QString path = mDir.filePath(QStringLiteral("chosen.png"));
    QVERIFY(MakePicture("filter", 2, 0).save(path, "PNG"));
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        // value(2) is the third filter, PNG Pictures; an out-of-range index would give an empty
        // string.
        d->selectNameFilter(d->nameFilters().value(2)); // PNG Pictures
        TypeAndAccept(d, path);
    });
    Ui(mWindow).cmdLoad->click();
    QCOMPARE(mWindow->InputText(), QStringLiteral("filter"));

    // The window is rebuilt, so the filter and folder must come back from the stored settings.
    delete mWindow;
    mWindow = new frmMain();
    mWindow->Form_Load();
    QString selected;
    QString folder;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        selected = d->selectedNameFilter();
        folder = d->directory().absolutePath();
        Reject(d);
    });
    Ui(mWindow).cmdLoad->click();
    QVERIFY2(selected.startsWith(QStringLiteral("PNG Pictures (*.png)")), qPrintable(selected));
    // The folder of the loaded file is remembered along with the filter.
    QCOMPARE(folder, QFileInfo(path).absolutePath());
}

void TestLoadSave::keys_data()
{
    QTest::addColumn<QKeySequence::StandardKey>("key");
    QTest::addColumn<QString>("does");
    QTest::newRow("Open: Load!") << QKeySequence::Open << "load";
    QTest::newRow("Save: Save!") << QKeySequence::Save << "save";
    QTest::newRow("Quit: the window closes") << QKeySequence::Quit << "quit";
}

// The keys every program answers: open, save and quit.
void TestLoadSave::keys()
{
    QFETCH(QKeySequence::StandardKey, key);
    QFETCH(QString, does);
    QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    // Some platforms bind no key to Quit; Ctrl+Q is then tried as the window's own key.
    if (bindings.isEmpty() && key == QKeySequence::Quit)
        bindings << QKeySequence(Qt::CTRL | Qt::Key_Q); // where the platform names none
    if (bindings.isEmpty())
        QSKIP("the platform has no key for this");
    Generate(QStringLiteral("keys"));
    // The shortcuts reach the window only while it is shown and active.
    mWindow->show();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    QString title;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        Reject(d);
    });
    // With the focus in the text box, the key must still trigger the action, and the text must not
    // be changed by it, as checked at the end.
    Ui(mWindow).txtInput->setFocus();
    QTest::keySequence(mWindow, bindings.first());
    if (does == QLatin1String("load"))
        QCOMPARE(title, QStringLiteral("Open an Encoded Picture"));
    else if (does == QLatin1String("save"))
        QCOMPARE(title, QStringLiteral("Save Encoded Picture"));
    else
        QTRY_VERIFY(!mWindow->isVisible());
    // After a quit the window is gone from view and its text is not checked.
    if (does != QLatin1String("quit"))
        QCOMPARE(mWindow->InputText(), QStringLiteral("keys"));
}

void TestLoadSave::saveIntoDeviceOrFifo_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("says"); // in the failure message; empty: none
    // An empty message means no failure box is expected for that target.
    QTest::newRow("null device") << "null device"
                                 << "";
    QTest::newRow("FIFO with a reader") << "FIFO with a reader"
                                        << "";
    QTest::newRow("FIFO without a reader") << "FIFO"
                                           << "no program is reading from it";
}

// Save! onto a device or a FIFO writes into it and leaves it there: the device is never replaced
// by a file, and a FIFO nobody reads gets a message, not a frozen window.
void TestLoadSave::saveIntoDeviceOrFifo()
{
    using namespace FileNodes;
    QFETCH(QString, target);
    QFETCH(QString, says);
    const QString path = mDir.filePath(QStringLiteral("out.bmp"));
    // The node is removed before and after, since a FIFO or device left in the shared folder would
    // change the next row.
    QFile::remove(path);
    const auto remove = qScopeGuard([&path] { QFile::remove(path); });
    // Only the row with a reader fills this.
    std::optional<FifoPeer> reader;
    if (target == QLatin1String("null device")) {
        // Making a device node needs root; elsewhere the row is skipped.
        if (!MakeDevice(path, kNull))
            QSKIP("only root can make a device node");
    } else {
        QVERIFY(MakeFifo(path));
        if (target.endsWith(QLatin1String("reader")))
            reader.emplace(FifoPeer::Reading(path));
    }
    // The node's type is recorded so the check after Save! shows it was written into, not replaced
    // by a regular file.
    const mode_t type = TypeOf(path);

    Generate(QStringLiteral("into what is there"), 2, 3);
    MessageBoxAnswerer answers(QMessageBox::Yes); // replace it? yes; a failure: OK
    Save(path);
    QCOMPARE(TypeOf(path), type);
    const QStringList failures = answers.texts.filter(QStringLiteral("cannot be written"));
    if (says.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(" | ")));
    } else {
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(path) && failures.first().contains(says),
            qPrintable(failures.first()));
    }
    if (reader) {
        // The bytes the reader received are decoded as BMP and compared in RGB32 with the preview,
        // so pixel formats cannot cause a mismatch.
        const QImage saved = QImage::fromData(reader->Finish(), "BMP");
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
            mWindow->Preview()->canvas().Image().convertToFormat(QImage::Format_RGB32));
    }
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestLoadSave::settingsFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("kind"); // as the message says it
    QTest::newRow("FIFO") << "FIFO"
                          << "a FIFO";
    QTest::newRow("symlink to a FIFO") << "symlink to a FIFO"
                                       << "a symlink to a FIFO";
    QTest::newRow("folder") << "folder"
                            << "a folder";
    QTest::newRow("socket") << "socket"
                            << "a socket";
    QTest::newRow("null device") << "null device"
                                 << "a character device";
}

// A settings file that is no regular file is neither read nor written: Load! goes on as with no
// settings at all (the dialog in the current folder, nothing remembered), the file stays what it
// was, and one line on standard error says why. A FIFO there froze the window in Load!.
void TestLoadSave::settingsFileThatIsNoFile()
{
    using namespace FileNodes;
    QFETCH(QString, node);
    QFETCH(QString, kind);
    // The settings folder lives under the temporary user settings path, never the real one.
    const QString folder = mSettings.Path() + QStringLiteral("/Tintscribe");
    QVERIFY(QDir().mkpath(folder));
    const QString settings = folder + QStringLiteral("/Tintscribe.conf");
    const bool linked = node.startsWith(QLatin1String("symlink"));
    // For the symlink row the node is made beside the settings file and the settings path is a
    // link to it.
    const QString made = linked ? folder + QStringLiteral("/elsewhere") : settings;
    // rmdir fails harmlessly unless the node is a folder, so one guard covers every kind of node.
    const auto remove = qScopeGuard([&] {
        QFile::remove(settings);
        QFile::remove(made);
        QDir().rmdir(made);
    });
    // An earlier test may have left a real settings file here.
    QFile::remove(settings); // what earlier tests remembered
    // The socket must stay open while the window runs, so it is held until the test ends.
    std::optional<Socket> socket;
    if (node.endsWith(QLatin1String("FIFO"))) {
        QVERIFY(MakeFifo(made));
    } else if (node == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(made));
    } else if (node == QLatin1String("socket")) {
        socket.emplace(made);
        QVERIFY(socket->IsOpen());
    } else if (!MakeDevice(made, kNull)) {
        QSKIP("only root can make a device node");
    }
    if (linked)
        QVERIFY(QFile::link(made, settings));
    const mode_t type = TypeOf(settings);

    const QString pictureFolder = mDir.filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictureFolder));
    const QString path = pictureFolder + QStringLiteral("/aside.bmp");
    QVERIFY(MakePicture("settings aside", 2, 1).save(path, "BMP"));
    // With no settings read, the dialog is expected to open in this folder.
    const QString current = QDir::current().absolutePath();

    // The test fails unless this warning appears; the path and kind are escaped so their dots and
    // other characters match literally, and the dots around the path match any quote.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^Tintscribe: the settings file .%1. is %2, not a "
                           "regular file")
                .arg(QRegularExpression::escape(settings), QRegularExpression::escape(kind))));
    QString opened;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        opened = d->directory().absolutePath();
        TypeAndAccept(d, path);
    });
    Ui(mWindow).cmdLoad->click();
    QCOMPARE(mWindow->InputText(), QStringLiteral("settings aside"));
    // Opening in the current folder shows no settings were read.
    QCOMPARE(opened, current);
    QCOMPARE(TypeOf(settings), type);

    // Nothing was remembered: the next dialog opens in the current folder again.
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        opened = d->directory().absolutePath();
        Reject(d);
    });
    Ui(mWindow).cmdLoad->click();
    // Still the current folder: the first Load! stored no folder or filter.
    QCOMPARE(opened, current);
    QCOMPARE(TypeOf(settings), type);
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);
}

// QTEST_MAIN supplies main(), which runs every private slot in declaration order, with init and
// cleanup around each one.
QTEST_MAIN(TestLoadSave)
#include "tst_loadsave.moc"
