// SPDX-License-Identifier: MIT
#include "block_picture/errors.h"
#include "main_window/frmmain.h"
#include "main_window/dropsupport.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/window_driver.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

// Files dropped on the real main window: pictures are decoded as Load! decodes them, text files
// dropped on the input box are inserted as text, and everything else is refused.
class TestDrop : public QObject {
    Q_OBJECT

public:
    // Where a drag is aimed: the main window itself, the input box's viewport (a scroll area takes
    // drag events on its viewport) or the resolution box.
    enum Target { Window, Input, Resolution };

private slots:
    void init();
    void cleanup();

    void pictureDropDecodes_data();
    void pictureDropDecodes();
    void refusedDrops_data();
    void refusedDrops();
    void textFileDropInserts_data();
    void textFileDropInserts();
    void textFileGoesWhereItIsDropped();
    void plainTextDropStillWorks();
    void tooLargeTextFileEndsInMessage();
    void damagedPictureEndsInLoadMessage();
    void dropsRefusedWhileBusy();
    void damagedPictureKeepsThePreview();
    void helperStandsAlone();

private:
    // Maps a Target to the widget the drag events are sent to.
    QWidget* TargetWidget(Target target) const;
    // A drag over `target` that enters, moves and, when the enter was accepted, drops. Returns
    // whether the drop was taken.
    bool Drag(QWidget* target, const QMimeData& data, QPoint pos = QPoint(5, 5));
    // Writes bytes under name in the temporary directory; returns the path, or an empty string if
    // the file cannot be opened or is written short.
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // Writes the block picture of text in the format its suffix names; returns the path, or an
    // empty string when writing fails.
    QString WritePicture(const QString& name, const QByteArray& text, int resolution, int offset);
    // Mime data holding the paths as local-file URLs, the form a file manager drags.
    static std::unique_ptr<QMimeData> Files(const QStringList& paths);

    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
};

// Lets Target serve as a column type in the _data slots and as a QFETCH target.
Q_DECLARE_METATYPE(TestDrop::Target)

void TestDrop::init()
{
    // Every row writes files here, so a directory that could not be made stops the row at once
    // with the reason.
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    mWindow = new frmMain();
    mWindow->Form_Load();
    // Fails the row if the window is never exposed, before any drag is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
}

void TestDrop::cleanup()
{
    delete mWindow;
    mWindow = nullptr;
}

QWidget* TestDrop::TargetWidget(Target target) const
{
    switch (target) {
    case Window:
        return mWindow;
    case Input:
        return Ui(mWindow).txtInput->viewport();
    case Resolution:
        return Ui(mWindow).txtResolution;
    }
    return nullptr;
}

bool TestDrop::Drag(QWidget* target, const QMimeData& data, QPoint pos)
{
    // All three actions are offered, so a target is free to accept whichever it takes.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A refused enter ends the drag as a real one would: no move or drop follows.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Returns what the target decided for the drop itself; an accepted move alone does not count.
    return drop.isAccepted();
}

QString TestDrop::WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(mDir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

QString TestDrop::WritePicture(
    const QString& name, const QByteArray& text, int resolution, int offset)
{
    const QString path = mDir.filePath(name);
    // The format is taken from the suffix, so a name without one cannot be written;
    // pictureDropDecodes writes such a picture as .png first and renames it.
    QImageWriter writer(path, QFileInfo(path).suffix().toLatin1());
    return writer.write(MakePicture(text, resolution, offset)) ? path : QString();
}

std::unique_ptr<QMimeData> TestDrop::Files(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    // File managers offer the paths as text too; a text box would insert them.
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

void TestDrop::pictureDropDecodes_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("offset");

    QTest::newRow("bmp on the window") << Window << "picture.bmp" << 1 << 0;
    QTest::newRow("png on the window") << Window << "picture.png" << 3 << 17;
    QTest::newRow("bmp on the input box") << Input << "picture.bmp" << 2 << 254;
    QTest::newRow("png on the resolution box") << Resolution << "picture.png" << 1 << 9;
    // Blanks and a non-ASCII letter in the name check that the path survives the trip through a
    // URL.
    QTest::newRow("name with blanks and accents") << Window << "my pict\u00fcre.bmp" << 4 << 1;
    QTest::newRow("picture without a suffix") << Input << "picture" << 2 << 3;
}

void TestDrop::pictureDropDecodes()
{
    QFETCH(Target, target);
    QFETCH(QString, name);
    QFETCH(int, resolution);
    QFETCH(int, offset);

    // Non-ASCII letters and a newline, so the final check covers UTF-8 and line breaks coming out
    // of the picture.
    const QString text = QStringLiteral("Dropped, not loaded: gr\u00fc\u00dfe \u2713\nsecond line");
    // A picture without a suffix is written as PNG and known by its content.
    const QString written
        = WritePicture(QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".png") : name,
            text.toUtf8(), resolution, offset);
    QVERIFY2(!written.isEmpty(), "could not write the picture");
    QString path = written;
    if (QFileInfo(name).suffix().isEmpty()) {
        path = mDir.filePath(name);
        QVERIFY(QFile::rename(written, path));
    }
    // Text the decode must replace; finding it afterwards would mean the drop did nothing.
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("to be replaced"));

    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    MessageBoxAnswerer watcher;
    QList<Qt::CursorShape> pointers;
    // Called repeatedly while the answerer lives; during the run it samples the window's cursor
    // shape.
    watcher.onPoll = [&] {
        if (mWindow->IsBusy())
            pointers << mWindow->cursor().shape();
    };
    const auto data = Files({ path });
    QVERIFY2(Drag(TargetWidget(target), *data), "the picture drop was refused");
    // Decoding starts once the drop has ended.
    QTRY_COMPARE(finished.count(), 1);
    // Without at least one sample, the comparison below would pass on two empty lists.
    QVERIFY(!pointers.isEmpty());
    // Every sample taken while busy shows the wait cursor, and the next check finds the arrow back
    // once the run has ended.
    QCOMPARE(pointers, QList<Qt::CursorShape>(pointers.size(), Qt::WaitCursor));
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);

    QCOMPARE(mWindow->InputText(), text);
    // Resolution and offset come from the picture, not from what the window held before.
    QCOMPARE(Ui(mWindow).txtResolution->text(), QString::number(resolution));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QString::number(offset));
    QVERIFY(mWindow->HasPreview());
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    QVERIFY(!mWindow->IsBusy());
}

void TestDrop::refusedDrops_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("what");

    QTest::newRow("two pictures on the window") << Window << "two pictures";
    QTest::newRow("two pictures on the input box") << Input << "two pictures";
    QTest::newRow("picture and text file on the input box") << Input << "picture and text";
    QTest::newRow("folder on the window") << Window << "folder";
    QTest::newRow("folder on the input box") << Input << "folder";
    QTest::newRow("missing file on the window") << Window << "missing";
    QTest::newRow("missing file on the input box") << Input << "missing";
    QTest::newRow("text file on the window") << Window << "text file";
    QTest::newRow("text file on the resolution box") << Resolution << "text file";
    QTest::newRow("web link on the window") << Window << "web link";
    QTest::newRow("plain text on the window") << Window << "plain text";
    QTest::newRow("no data on the input box") << Input << "nothing";
}

void TestDrop::refusedDrops()
{
    QFETCH(Target, target);
    QFETCH(QString, what);

    // Fixtures for every case; they are checked to exist, so a refusal below cannot stem from a
    // file the test failed to write.
    const QString picture = WritePicture(QStringLiteral("a.png"), "a picture", 1, 0);
    const QString other = WritePicture(QStringLiteral("b.bmp"), "another", 1, 0);
    const QString textFile = WriteFile(QStringLiteral("notes.txt"), "some notes");
    QVERIFY(!picture.isEmpty() && !other.isEmpty() && !textFile.isEmpty());
    // A folder with a picture's suffix, so the refusal cannot rest on the name alone.
    QVERIFY(QDir(mDir.path()).mkpath(QStringLiteral("folder.png")));

    std::unique_ptr<QMimeData> data;
    if (what == QLatin1String("two pictures")) {
        data = Files({ picture, other });
    } else if (what == QLatin1String("picture and text")) {
        data = Files({ picture, textFile });
    } else if (what == QLatin1String("folder")) {
        data = Files({ mDir.filePath(QStringLiteral("folder.png")) });
    } else if (what == QLatin1String("missing")) {
        // gone.bmp is never written: a file that does not exist.
        data = Files({ mDir.filePath(QStringLiteral("gone.bmp")) });
    } else if (what == QLatin1String("text file")) {
        data = Files({ textFile });
    } else if (what == QLatin1String("web link")) {
        data = std::make_unique<QMimeData>();
        // A URL that is not a local file.
        data->setUrls({ QUrl(QStringLiteral("https://example.org/picture.png")) });
    } else if (what == QLatin1String("plain text")) {
        data = std::make_unique<QMimeData>();
        // Plain text on the window is refused, though the input box takes it (see
        // plainTextDropStillWorks).
        data->setText(QStringLiteral("just words"));
    } else {
        // "nothing": mime data with no formats at all.
        data = std::make_unique<QMimeData>();
    }

    // Values unlike the starting ones, so any change a taken drop made would show in the checks
    // below.
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("kept"));
    Ui(mWindow).txtResolution->setText(QStringLiteral("5"));
    Ui(mWindow).txtOffset->setText(QStringLiteral("6"));
    QSignalSpy finished(mWindow, &frmMain::RunFinished);

    QVERIFY2(!Drag(TargetWidget(target), *data), "the drop was taken");
    QCoreApplication::processEvents(); // a decode would be queued by now
    QCOMPARE(finished.count(), 0);
    QCOMPARE(mWindow->InputText(), QStringLiteral("kept"));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("5"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("6"));
    QVERIFY(!mWindow->HasPreview());
}

void TestDrop::textFileDropInserts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << "plain.txt" << QByteArray("Hello, world") << "Hello, world";
    QTest::newRow("utf-8") << "utf8.txt"
                           << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                         "e \xe2\x9c\x93")
                           << QStringLiteral("Gr\u00fc\u00dfe \u2713");
    // Bytes that are not valid UTF-8; the expected text shows them read as Windows-1252.
    QTest::newRow("windows-1252") << "latin.txt" << QByteArray("caf\xe9 \x80 \x93ok\x94")
                                  << QStringLiteral("caf\u00e9 \u20ac \u201cok\u201d");
    // Valid UTF-8 mixed with lone bytes; the expected text keeps the UTF-8 letter and reads each
    // stray byte as one character.
    QTest::newRow("utf-8 with stray bytes") << "mixed.txt" << QByteArray("na\xc3\xafve \xe9t\xe9")
                                            << QStringLiteral("na\u00efve \u00e9t\u00e9");
    QTest::newRow("several lines")
        << "lines.txt" << QByteArray("one\ntwo\n\nfour\n") << "one\ntwo\n\nfour\n";
    // Neither a missing suffix nor a .cpp suffix keeps a file from being inserted as text.
    QTest::newRow("no suffix") << "README" << QByteArray("read me") << "read me";
    QTest::newRow("source file") << "main.cpp" << QByteArray("#define X 1\nint main() {}\n")
                                 << "#define X 1\nint main() {}\n";
    // An empty file inserts nothing, which leaves Generate! disabled per the check below.
    QTest::newRow("empty file") << "empty.txt" << QByteArray() << "";
}

void TestDrop::textFileDropInserts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    const QString path = WriteFile(name, bytes);
    QVERIFY2(!path.isEmpty(), "could not write the text file");
    const auto data = Files({ path });
    QVERIFY2(Drag(Ui(mWindow).txtInput->viewport(), *data), "the text file drop was refused");

    // Inserted text has no original bytes, so the label below counts its UTF-8 length.
    QCOMPARE(mWindow->InputText(), expected);
    // The labels follow, as for typing.
    QCOMPARE(Ui(mWindow).lblLength->text(),
        QStringLiteral("Length of Text: %1 bytes").arg(expected.toUtf8().size()));
    QCOMPARE(Ui(mWindow).cmdGenerate->isEnabled(), !expected.isEmpty());
    // Events are allowed to run first, so a decode that a text drop had wrongly queued would have
    // made a preview by now.
    QCoreApplication::processEvents();
    QVERIFY(!mWindow->HasPreview());
}

void TestDrop::textFileGoesWhereItIsDropped()
{
    InputBox* box = Ui(mWindow).txtInput;
    box->setPlainText(QStringLiteral("first\nsecond"));
    QTextCursor cursor(box->document());
    cursor.setPosition(5); // the end of "first"
    // Dropping at the centre of that cursor's rectangle puts the insertion point there.
    const QPoint point = box->cursorRect(cursor).center();

    const QString path = WriteFile(QStringLiteral("insert.txt"), " [dropped]");
    const auto data = Files({ path });
    QVERIFY(Drag(box->viewport(), *data, point));
    QCOMPARE(mWindow->InputText(), QStringLiteral("first [dropped]\nsecond"));

    // Undo takes the whole insertion back at once.
    box->undo();
    QCOMPARE(mWindow->InputText(), QStringLiteral("first\nsecond"));
}

void TestDrop::plainTextDropStillWorks()
{
    // Text dragged from another program, no file: the input box takes it as any text box does.
    QMimeData data;
    data.setText(QStringLiteral("dragged words"));
    QVERIFY(Drag(Ui(mWindow).txtInput->viewport(), data));
    QCOMPARE(mWindow->InputText(), QStringLiteral("dragged words"));
}

void TestDrop::tooLargeTextFileEndsInMessage()
{
    // One byte more than the largest picture holds; a sparse file, so it costs no disk space.
    const qint64 limit = 3 * (16384LL * 16384LL - 1);
    const QString path = mDir.filePath(QStringLiteral("huge.txt"));
    {
        // Scoped so the file is closed before it is dragged.
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        QVERIFY2(file.resize(limit + 1), qPrintable(file.errorString()));
    }
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("kept"));
    MessageBoxAnswerer answerer;

    const auto data = Files({ path });
    QVERIFY(Drag(Ui(mWindow).txtInput->viewport(), *data));
    // QTRY_COMPARE, because the message comes only after the drop event has returned.
    QTRY_COMPARE(answerer.texts.size(), 1);
    // The sentence and the detail the tool gives for the same file.
    const QString& text = answerer.texts.first();
    // The message must name the file, carry the tool's sentence for TextTooLong, and give the
    // file's size in bytes.
    QVERIFY2(text.contains(path)
            && text.contains(
                QString::fromUtf8(tintscribe::ErrorMessage(tintscribe::Error::TextTooLong)))
            && text.contains(QStringLiteral("it holds %1 bytes").arg(limit + 1)),
        qPrintable(text));
    QCOMPARE(mWindow->InputText(), QStringLiteral("kept"));
}

void TestDrop::damagedPictureEndsInLoadMessage()
{
    // Begins with the BMP signature and then stops, so it fails in the decoder, not at the drop.
    const QString path = WriteFile(QStringLiteral("damaged.bmp"), "BM but nothing more");
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("kept"));
    MessageBoxAnswerer answerer;
    QSignalSpy finished(mWindow, &frmMain::RunFinished);

    const auto data = Files({ path });
    QVERIFY2(Drag(mWindow, *data), "a file named .bmp goes to the decoder");
    QTRY_COMPARE(finished.count(), 1);

    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts.first().contains(path), qPrintable(answerer.texts.first()));
    QCOMPARE(mWindow->InputText(), QStringLiteral("kept"));
    // Still the resolution Form_Load left; a failed decode changes no setting.
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("1"));
    QVERIFY(!mWindow->IsBusy());
    // Load! is visible again, as when idle.
    QVERIFY(Ui(mWindow).cmdLoad->isVisible());
}

// A picture made and not saved yet outlives a dropped picture that cannot be read.
void TestDrop::damagedPictureKeepsThePreview()
{
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("made, not saved"));
    Ui(mWindow).cmdGenerate->click();
    QVERIFY(mWindow->HasPreview());
    // The picture made by Generate!, which a failed decode must leave in place.
    const QImage made = mWindow->Preview()->canvas().Image();
    const QString path = WriteFile(QStringLiteral("damaged.bmp"), "BM but nothing more");
    MessageBoxAnswerer answerer;
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    const auto data = Files({ path });
    QVERIFY2(Drag(mWindow, *data), "a file named .bmp goes to the decoder");
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY(mWindow->HasPreview());
    QVERIFY(mWindow->Preview()->isVisible());
    QCOMPARE(mWindow->Preview()->canvas().Image(), made);
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
}

// The drop helper needs no main window: on any window and box it signals a dropped picture
// once the drop has ended, inserts a text file itself, and refuses both while busy.
void TestDrop::helperStandsAlone()
{
    QWidget window;
    auto* input = new InputBox(&window);
    bool busy = false;
    // The busy callback reads busy by reference, so switching that flag changes the helper's
    // answer without building a new helper.
    auto* drops = new DropSupport(window, *input, {}, [&busy] { return busy; });
    QSignalSpy dropped(drops, &DropSupport::PictureDropped);
    const QString picture = WritePicture(QStringLiteral("alone.png"), "alone", 2, 0);
    const QString text = WriteFile(QStringLiteral("alone.txt"), "words");
    const auto pictureData = Files({ picture });
    const auto textData = Files({ text });

    busy = true;
    // While busy, both a picture and a text file are refused.
    QVERIFY(!Drag(&window, *pictureData));
    QVERIFY(!Drag(input->viewport(), *textData));
    busy = false;
    QVERIFY(Drag(&window, *pictureData));
    QCOMPARE(dropped.count(), 0); // not before the drop has ended
    // Waits for the signal, which comes only after the drop has returned.
    QTRY_COMPARE(dropped.count(), 1);
    // The signal carries the picture's path as its first argument.
    QCOMPARE(dropped.first().first().toString(), picture);
    QVERIFY(Drag(input->viewport(), *textData));
    QCOMPARE(input->toPlainText(), QStringLiteral("words"));
}

void TestDrop::dropsRefusedWhileBusy()
{
    const QString picture = WritePicture(QStringLiteral("other.bmp"), "another text", 1, 0);
    const QString textFile = WriteFile(QStringLiteral("notes.txt"), "some notes");
    QVERIFY(!picture.isEmpty() && !textFile.isEmpty());

    // Enough blocks that the run lets events run many times.
    const QString text = QString(3000, QLatin1Char('x'));
    Ui(mWindow).txtInput->setPlainText(text);
    QVERIFY(Ui(mWindow).cmdGenerate->isEnabled());

    bool dropped = false;
    bool busy = false;
    // Both start true, so they pass the later checks only if the drops really ran and were
    // refused; busy proves that they ran.
    bool pictureTaken = true;
    bool textTaken = true;
    MessageBoxAnswerer answerer;
    // Drops once, at the first poll that finds the run busy.
    answerer.onPoll = [&] {
        if (dropped || !mWindow->IsBusy())
            return;
        dropped = true;
        busy = true;
        // Each temporary from Files lives until the end of its Drag call, which is all the drag
        // needs.
        pictureTaken = Drag(mWindow, *Files({ picture }));
        textTaken = Drag(Ui(mWindow).txtInput->viewport(), *Files({ textFile }));
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QTRY_COMPARE(finished.count(), 1);
    // Lets any queued decode start, so the count below would be 2 had a picture drop been taken.
    QCoreApplication::processEvents();

    QVERIFY2(busy, "the drops were not made during the run");
    QVERIFY(!pictureTaken);
    QVERIFY(!textTaken);
    QCOMPARE(finished.count(), 1); // no decoding run followed
    QCOMPARE(mWindow->InputText(), text);
    QVERIFY(answerer.texts.isEmpty());
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
