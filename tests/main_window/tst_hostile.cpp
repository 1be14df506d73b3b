// SPDX-License-Identifier: MIT
// Hostile and odd picture files through the real window, and faults while it works: every
// refusal ends in one message naming the file with the window idle and the text and settings as
// they were; odd files that follow the reading rules decode; closing, STOP! and the other buttons
// during a run never break it.

#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "fixtures/picture_files.h"
#include "fixtures/unprivileged.h"
#include "main_window/runwindow.h"
#include "main_window/window_driver.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <unistd.h>

// Each row starts from a fresh window made in init, with frame period zero and a clock that stands
// still, both set before Form_Load.
class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusedPictures_data();
    void refusedPictures();
    void firstSentencePerFailure_data();
    void firstSentencePerFailure();
    void oddButReadable_data();
    void oddButReadable();
    void closingDuringRunEndsQuietly_data();
    void closingDuringRunEndsQuietly();
    void stopPressedManyTimesAsksOncePerPress_data();
    void stopPressedManyTimesAsksOncePerPress();
    void noSecondRunWhileOneRuns_data();
    void noSecondRunWhileOneRuns();

private:
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // Starts a run that lasts a few hundred blocks: an encoding, or a decoding of `picture`.
    void StartLongRun(bool decoding);
    void VerifyIdle();

    frmMain* mWindow = nullptr;
    // The title the idle window shows after Form_Load; VerifyIdle expects it back after a run or a
    // refusal.
    QString mIdleCaption;
    // Shared by all rows; files are written under the names each row gives.
    QTemporaryDir mDir;
};

void TestHostile::init()
{
    mWindow = new frmMain();
    // Every block a frame: events run between any two blocks, as in a long run.
    mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
    // A clock that stands still: however slow the machine, no run lasts long enough to minimize
    // the window under the tests' questions.
    mWindow->SetTimeSource([] { return std::chrono::steady_clock::time_point(); });
    mWindow->Form_Load();
    // Read after Form_Load, so the caption is the idle one.
    mIdleCaption = mWindow->windowTitle();
}

void TestHostile::cleanup()
{
    delete mWindow;
    mWindow = nullptr;
}

QString TestHostile::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = mDir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Hands this window and its idle caption to the free VerifyIdle.
void TestHostile::VerifyIdle() { ::VerifyIdle(*mWindow, mIdleCaption); }

void TestHostile::refusedPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    // The phrase each broken fixture's message must contain, keyed by fixture name.
    const QHash<QString, QString> says {
        { "zero_bytes.bmp", "is not a BMP or PNG picture" },
        { "text_named_bmp.bmp", "is not a BMP or PNG picture" },
        { "truncated_header.bmp", "ends in its header" },
        { "truncated_pixels.bmp", "ends in its pixels" },
        { "truncated_palette.bmp", "ends in its palette" },
        { "truncated.png", "is damaged: part of it is missing" },
        { "claims_100000_square.bmp", "is larger than 16384 x 16384 pixels" },
        { "one_pixel.bmp", "is not a Tintscribe picture: it holds no text" },
        { "one_block_wide.bmp", "is not a Tintscribe picture: it holds no text" },
        { "block_size_zero.bmp",
            "is not a Tintscribe picture: its header gives a block size of 0" },
        { "half_pixel_block.bmp",
            "is not a Tintscribe picture: its header gives a block size of 0" },
        { "marker_first.bmp", "is not a Tintscribe picture: it holds no text" },
        { "lossy.jpg", "JPEG" },
        { "run_length_only_end_claims_16384.bmp", "its runs end the bitmap early" },
        { "run_length_4bit_only_end_claims_16384.bmp", "its runs end the bitmap early" },
        { "run_length_ends_early.bmp", "its runs end the bitmap early" },
        { "run_length_cut.bmp", "is damaged: part of it is missing" },
        { "run_length_row_ends_early.bmp", "end a row early" },
        { "run_length_skips.bmp", "skip pixels" },
        { "run_length_past_row.bmp", "goes past the end of row" },
        { "png_16bit_rgba_claims_16384.png", "cannot hold 16384 x 16384 pixels" },
        { "png_1bit_claims_16384.png", "cannot hold 16384 x 16384 pixels" },
        { "gif_cut_short.gif", "is not a BMP or PNG picture" },
        { "ico_wrapping_23000_png.ico", "is not a BMP or PNG picture" },
        { "xbm_claims_16384.xbm", "is not a BMP or PNG picture" },
        { "ppm_claims_16384.ppm", "is not a BMP or PNG picture" },
        { "shrunk_with_smoothing.png", "was changed after it was made" },
        { "through_jpeg.png", "was changed after it was made: its colours are no longer exact" },
        { "png_300_ztxt_bombs.png", "its chunks besides the pixels (zTXt among them) go on past" },
        { "png_300_itxt_bombs.png", "its chunks besides the pixels (iTXt among them) go on past" },
        { "bitmap_rgb565.bmp", "stores fewer than 8 bits a colour, so the text did not survive" },
        { "bitmap_rgb555.bmp", "stores fewer than 8 bits a colour, so the text did not survive" },
        { "png_grey_4bit.png", "stores fewer than 8 bits a colour, so the text did not survive" },
        { "png_sbit_565.png", "stores fewer than 8 bits a colour, so the text did not survive" },
    };
    // A fixture with no entry here expects "?", so its row fails unless the message happens to
    // hold a question mark; a new broken fixture needs its phrase added above.
    for (const QString& name : PictureFiles::BrokenNames())
        QTest::newRow(qPrintable(name)) << name << says.value(name, QStringLiteral("?"));
    // Two more rows made by the test itself: a folder, and a file without read permission.
    QTest::newRow("a folder") << "folder.bmp"
                              << "cannot be read";
    QTest::newRow("no read permission") << "unreadable.bmp"
                                        << "cannot be read";
}

void TestHostile::firstSentencePerFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("sentence");
    // One row per failure kind, with the file's bytes and the sentence expected after the file's
    // subject.
    for (const PictureFiles::FailureCase& failure : PictureFiles::FailureCases())
        QTest::newRow(failure.kind) << failure.name << failure.file << failure.sentence;
}

// The message's first line is one sentence a user understands, naming the file; the detail, if
// any, follows after a colon or below.
void TestHostile::firstSentencePerFailure()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, sentence);
    const QString path = WriteFile(name, file);
    QVERIFY(!path.isEmpty());
    MessageBoxAnswerer watcher;
    mWindow->DecodePicture(path);

    QCOMPARE(watcher.texts.size(), 1);
    // Only the first line is checked; details may follow on later lines.
    const QString line = watcher.texts.first().section(QLatin1Char('\n'), 0, 0);
    // The line must be either subject, blank and sentence ending in a full stop, or the same start
    // followed by ": " and the detail.
    const QString start = QStringLiteral("%1 %2").arg(FileSubject(path), sentence);
    QVERIFY2(line == start + QLatin1Char('.') || line.startsWith(start + QStringLiteral(": ")),
        qPrintable(line));
    VerifyIdle();
}

void TestHostile::refusedPictures()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    QString path;
    // The folder is made under the .bmp name, so reading is what fails, not the name.
    if (name == QLatin1String("folder.bmp")) {
        path = mDir.filePath(name);
        QVERIFY(QDir().mkpath(path));
    } else if (name == QLatin1String("unreadable.bmp")) {
        path = WriteFile(name, PictureFiles::Readable(QStringLiteral("bitmap_24bit.bmp")));
        // Only the owner's write permission is left, so the permission bits refuse the read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY(Unprivileged::LetEveryonePassThrough(mDir.path()));
    } else {
        path = WriteFile(name, PictureFiles::Broken(name));
    }
    QVERIFY(!path.isEmpty());

    frmMain& w = *mWindow;
    // Settings unlike the defaults; the checks after the decode must find them unchanged.
    Ui(w).txtInput->setPlainText(QStringLiteral("keep me"));
    Ui(w).txtResolution->setText(QStringLiteral("5"));
    Ui(w).txtOffset->setText(QStringLiteral("6"));
    // Directory listing, hidden entries included, compared after the decode so that a refusal
    // leaves no file behind.
    const QStringList before = QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden);
    MessageBoxAnswerer watcher;
    {
        // Run as root, the unreadable picture is read as nobody, whom the permission bits stop.
        std::optional<Unprivileged::Scope> unprivileged;
        // Only the unreadable file's row enters the scope; it ends at the closing brace, after the
        // decode.
        if (name == QLatin1String("unreadable.bmp")) {
            unprivileged.emplace();
            // Checks that the permission bits now stop the read; otherwise the row would test
            // nothing.
            QVERIFY(Unprivileged::Scope::BitsHold());
        }
        w.DecodePicture(path);
    }

    QCOMPARE(watcher.texts.size(), 1);
    const QString& text = watcher.texts.first();
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(says), qPrintable(text));
    QCOMPARE(w.InputText(), QStringLiteral("keep me"));
    QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("5"));
    QCOMPARE(Ui(w).txtOffset->text(), QStringLiteral("6"));
    // "keep me" is 7 bytes, so the label still counts the kept text.
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 7 bytes"));
    QVERIFY(Ui(w).cmdGenerate->isEnabled());
    QVERIFY(!Ui(w).cmdSave->isEnabled());
    // A preview may exist but must not be shown.
    QVERIFY(!w.HasPreview() || !w.Preview()->isVisible());
    QCOMPARE(QDir(mDir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    VerifyIdle();
}

void TestHostile::oddButReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fixture");
    // For the fixtures, the row name and the fixture name are the same.
    for (const QString& name : PictureFiles::ReadableNames())
        QTest::newRow(qPrintable(name)) << name << name;
    // The content of bitmap_24bit.bmp under a name with quotes, blanks and letters beyond ASCII,
    // so only the path differs from that fixture's row.
    QTest::newRow("path with blanks, quotes and letters beyond ASCII")
        << QStringLiteral("a \"quoted\" na\u00efve \u6f22\u5b57 picture's name.bmp")
        << QStringLiteral("bitmap_24bit.bmp");
}

void TestHostile::oddButReadable()
{
    QFETCH(QString, name);
    QFETCH(QString, fixture);
    const QString path = WriteFile(name, PictureFiles::Readable(fixture));
    QVERIFY(!path.isEmpty());
    MessageBoxAnswerer watcher;
    mWindow->DecodePicture(path);
    QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(" | ")));
    QCOMPARE(mWindow->InputText(), QString::fromUtf8(PictureFiles::kReadableText));
    QCOMPARE(Ui(mWindow).txtResolution->text(), QString::number(PictureFiles::kReadableResolution));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QString::number(PictureFiles::kReadableOffset));
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    VerifyIdle();
}

void TestHostile::StartLongRun(bool decoding)
{
    if (decoding) {
        // 900 bytes at resolution 1, enough blocks for the polls in these tests to find the run
        // busy many times.
        const QImage picture = PictureFiles::BlockPicture(QByteArray(900, 'l'), 1, 0);
        const QString path = WriteFile(QStringLiteral("long.bmp"), PictureFiles::Bitmap(picture));
        QVERIFY(!path.isEmpty());
        mWindow->DecodePicture(path);
    } else {
        Ui(mWindow).txtInput->setPlainText(QString(900, QLatin1Char('l')));
        Ui(mWindow).cmdGenerate->click();
    }
}

void TestHostile::closingDuringRunEndsQuietly_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::addColumn<bool>("whileAsking"); // closed while STOP!'s question is up, then Yes
    QTest::newRow("encoding, between blocks") << false << false;
    QTest::newRow("decoding, between blocks") << true << false;
    QTest::newRow("encoding, while STOP! asks") << false << true;
    QTest::newRow("decoding, while STOP! asks") << true << true;
}

// The run ends at once: nothing more is shown, no question or message follows.
void TestHostile::closingDuringRunEndsQuietly()
{
    QFETCH(bool, decoding);
    QFETCH(bool, whileAsking);
    MessageBoxAnswerer watcher(QMessageBox::Yes);
    int passes = 0;
    bool closed = false;
    // whileAsking false: at pass 5 no question is up, so the window is closed between blocks.
    // whileAsking true: pass 5 presses STOP!, a later poll finds its question up and closes the
    // window under it, and Yes then answers the question.
    watcher.onPoll = [&] {
        if (closed || !mWindow->IsBusy())
            return;
        ++passes;
        // Read before the STOP! click, so the pass that clicks does not also close the window.
        const bool asking = QApplication::activeModalWidget() != nullptr;
        if (whileAsking && passes == 5 && !asking)
            Ui(mWindow).cmdStop->click();
        if (asking == whileAsking && passes >= 5) {
            closed = true;
            mWindow->close();
        }
    };
    StartLongRun(decoding);
    // Proves the close happened while the run was busy.
    QVERIFY(closed);
    QVERIFY(!mWindow->isVisible());
    // Runs pending deleteLater calls, so whatever the close scheduled for deletion is gone before
    // the preview is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!mWindow->HasPreview() || !mWindow->Preview()->isVisible());
    // Only STOP!'s question, when there was one; nothing after the close.
    QCOMPARE(watcher.texts.size(), whileAsking ? 1 : 0);
}

void TestHostile::stopPressedManyTimesAsksOncePerPress_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::newRow("encoding") << false;
    QTest::newRow("decoding") << true;
}

// Five presses between two blocks ask once; later presses, each answered No, once each.
void TestHostile::stopPressedManyTimesAsksOncePerPress()
{
    QFETCH(bool, decoding);
    MessageBoxAnswerer watcher(QMessageBox::No);
    // Passes of events while the run works with STOP! shown and no press waiting for its
    // answer. A decoding shows STOP! only once the picture is read, however long that takes; from
    // then on every block is a pass, so the run outlasts the presses however slow the machine.
    int passes = 0;
    int presses = 0;
    watcher.onPoll = [&] {
        // Skips polls while STOP! is hidden, a question is up or a stop is already requested.
        if (!Ui(mWindow).cmdStop->isVisible() || QApplication::activeModalWidget()
            || mWindow->StopRequested())
            return;
        ++passes;
        // Five presses between two blocks, which must bring only one question.
        if (passes == 3) {
            for (int i = 0; i < 5; ++i)
                Ui(mWindow).cmdStop->click();
            presses += 5;
        } else if (passes == 30 || passes == 60) {
            // Two single presses later, each answered No.
            Ui(mWindow).cmdStop->click();
            ++presses;
        }
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    StartLongRun(decoding);
    QCOMPARE(finished.count(), 1);
    // 7 presses and 3 questions: one for the five together, and one each for passes 30 and 60.
    QCOMPARE(presses, 7);
    QCOMPARE(watcher.titles,
        QStringList(3, QStringLiteral("Confirm Stop")));
    QVERIFY(!mWindow->StopRequested());
    // Every answer was No: the run went to its end.
    if (decoding)
        QCOMPARE(mWindow->InputText(), QString(900, QLatin1Char('l')));
    VerifyIdle();
}

void TestHostile::noSecondRunWhileOneRuns_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::newRow("during an encoding") << false;
    QTest::newRow("during a decoding") << true;
}

// Load!, Generate!, Enter and a picture handed to the window during a run start nothing.
void TestHostile::noSecondRunWhileOneRuns()
{
    QFETCH(bool, decoding);
    const QString other = WriteFile(QStringLiteral("other.bmp"),
        PictureFiles::Readable(QStringLiteral("bitmap_24bit.bmp")));
    MessageBoxAnswerer watcher;
    int passes = 0;
    bool dialogShown = false;
    watcher.onPoll = [&] {
        // Load! must open no file dialog during a run; one that opens is noted and closed so the
        // run is not held up.
        if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            QApplication::activeModalWidget()->close();
        }
        // Counts every poll; the attempts come once, at pass 5, and only while the run is busy.
        if (++passes != 5 || !mWindow->IsBusy())
            return;
        // Each button is both clicked and called as a slot, so the refusal is checked in the slots
        // themselves, not only through disabled buttons.
        Ui(mWindow).cmdLoad->click();
        mWindow->cmdLoad_Click();
        Ui(mWindow).cmdGenerate->click();
        mWindow->cmdGenerate_Click();
        // Enter in the resolution box.
        QTest::keyClick(Ui(mWindow).txtResolution, Qt::Key_Return);
        mWindow->DecodePicture(other);
    };
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    StartLongRun(decoding);
    // The run lasted long enough for the attempts to be made.
    QVERIFY(passes >= 5);
    // Only the first run finished; none of the attempts started a second one.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!dialogShown);
    QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(" | ")));
    if (decoding)
        QCOMPARE(mWindow->InputText(), QString(900, QLatin1Char('l')));
    // The first run still ends with its preview shown and Save! enabled.
    QVERIFY(mWindow->Preview()->isVisible());
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
