// SPDX-License-Identifier: MIT
// The window keeps the user's work: a picture loaded, dropped or pasted replaces the text and
// settings as one step of the box's undo, and a preview that no longer matches the text says so
// in its title, Save! asking once whether to save it as shown.

#include "dialogs/dialogdriver.h"
#include "display/frmpreview.h"
#include "fixtures/picture_files.h"
#include "main_window/frmmain.h"
#include "main_window/inputbox.h"
#include "main_window/window_driver.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace DialogDriver;

class TestReplacements : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void undoGivesBackWhatWasReplaced_data();
    void undoGivesBackWhatWasReplaced();
    void previewSaysWhatChanged_data();
    void previewSaysWhatChanged();
    void saveOfAChangedPictureAsks_data();
    void saveOfAChangedPictureAsks();

private:
    QString WritePicture(const QByteArray& text, int resolution, int offset);
    // Hands the picture to the window as the user would, and waits for its decoding to end.
    void Replace(const QString& how, const QString& path);
    void TypeInto(QWidget* box, const QString& text);
    void Generate();

    std::unique_ptr<TemporaryUserSettings> mSettings;
    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
    int mPictures = 0;
};

void TestReplacements::init()
{
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    mSettings = std::make_unique<TemporaryUserSettings>();
    QGuiApplication::clipboard()->clear();
    mWindow = new frmMain();
    mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
    mWindow->Form_Load();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
}

void TestReplacements::cleanup()
{
    CancelWatches();
    delete mWindow;
    mWindow = nullptr;
    mSettings.reset();
}

QString TestReplacements::WritePicture(const QByteArray& text, int resolution, int offset)
{
    const QString path = mDir.filePath(QStringLiteral("picture%1.bmp").arg(++mPictures));
    return PictureFiles::BlockPicture(text, resolution, offset).save(path, "BMP") ? path
                                                                                   : QString();
}

void TestReplacements::Replace(const QString& how, const QString& path)
{
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    if (how == QLatin1String("Load!")) {
        WhenShown<QFileDialog>([path](QFileDialog* d) { TypeAndAccept(d, path); });
        Ui(mWindow).cmdLoad->click();
    } else if (how == QLatin1String("drop")) {
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(path) });
        QWidget* target = Ui(mWindow).txtInput->viewport();
        const QPoint at(10, 10);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/bmp"), file.readAll());
        QGuiApplication::clipboard()->setMimeData(data);
        Ui(mWindow).txtInput->setFocus();
        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_V, Qt::ControlModifier);
    }
    QTRY_COMPARE(finished.count(), 1);
}

void TestReplacements::TypeInto(QWidget* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

void TestReplacements::Generate()
{
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).txtInput->setFocus();
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Return); // Enter presses Generate!
    QCOMPARE(finished.count(), 1);
    QVERIFY(mWindow->Preview()->isVisible());
}

void TestReplacements::undoGivesBackWhatWasReplaced_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("before"); // decoded first, when not empty; else typed
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("Load!") << "Load!" << QByteArray() << QByteArray("from the file");
    QTest::newRow("a dropped picture") << "drop" << QByteArray() << QByteArray("dropped in");
    QTest::newRow("a pasted picture") << "paste" << QByteArray() << QByteArray("pasted in");
    // The bytes themselves come back both ways: CRLF and a byte that is not UTF-8.
    QTest::newRow("Load! over a decoded text")
        << "Load!" << QByteArray("first\r\nlines \xe9t\xe9") << QByteArray("second\r\nfile");
}

// Ctrl+Z in the box gives back the text, resolution and offset as they were before the picture
// replaced them; Ctrl+Shift+Z takes the picture's again, byte for byte.
void TestReplacements::undoGivesBackWhatWasReplaced()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, decoded);
    MessageBoxAnswerer unexpected;
    if (before.isEmpty()) {
        TypeInto(Ui(mWindow).txtInput, QStringLiteral("my own words"));
        TypeInto(Ui(mWindow).txtResolution, QStringLiteral("4"));
        TypeInto(Ui(mWindow).txtOffset, QStringLiteral("7"));
    } else {
        Replace(QStringLiteral("Load!"), WritePicture(before, 4, 7));
    }
    const QByteArray beforeBytes = mWindow->InputBytes();
    const QString beforeText = mWindow->InputText();
    QVERIFY(before.isEmpty() || beforeBytes == before);

    Replace(how, WritePicture(decoded, 2, 5));
    QCOMPARE(mWindow->InputBytes(), decoded);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("2"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("5"));

    Ui(mWindow).txtInput->setFocus();
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mWindow->InputText(), beforeText);
    QCOMPARE(mWindow->InputBytes(), beforeBytes);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("4"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("7"));
    QCOMPARE(Ui(mWindow).lblLength->text(),
        QStringLiteral("Length of Text: %1 bytes").arg(beforeBytes.size()));

    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(mWindow->InputBytes(), decoded);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("2"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("5"));
    QCOMPARE(Ui(mWindow).lblLength->text(),
        QStringLiteral("Length of Text: %1 bytes").arg(decoded.size()));
    // An edit after that is an edit: the bytes are the text's from then on.
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    QTest::keyClicks(Ui(mWindow).txtInput, QStringLiteral("!"));
    QCOMPARE(mWindow->InputBytes(), decoded + '!');
    QVERIFY(unexpected.texts.isEmpty());
}

void TestReplacements::previewSaysWhatChanged_data()
{
    QTest::addColumn<QString>("text"); // typed over "AAA" after Generate!; empty: left alone
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("title");
    const QString plain = QStringLiteral("Encoded Image Preview");
    const QString text = plain + QStringLiteral(" \u2014 text changed");
    const QString settings = plain + QStringLiteral(" \u2014 settings changed");
    QTest::newRow("nothing changed") << "" << "3" << "5" << plain;
    QTest::newRow("text edited") << "BBB" << "3" << "5" << text;
    QTest::newRow("text edited back") << "AAA" << "3" << "5" << plain;
    QTest::newRow("resolution") << "" << "4" << "5" << settings;
    QTest::newRow("resolution, the same number") << "" << "3.0" << "5" << plain;
    QTest::newRow("offset") << "" << "3" << "6" << settings;
    QTest::newRow("offset no longer a number") << "" << "3" << "x" << settings;
    QTest::newRow("text and settings")
        << "AAB" << "4" << "5" << plain + QStringLiteral(" \u2014 text and settings changed");
}

// Type "AAA", Generate!, then change things: the preview's title says what no longer matches.
void TestReplacements::previewSaysWhatChanged()
{
    QFETCH(QString, text);
    QFETCH(QString, resolution);
    QFETCH(QString, offset);
    QFETCH(QString, title);
    TypeInto(Ui(mWindow).txtResolution, QStringLiteral("3"));
    TypeInto(Ui(mWindow).txtOffset, QStringLiteral("5"));
    TypeInto(Ui(mWindow).txtInput, QStringLiteral("AAA"));
    Generate();
    frmPreview* preview = mWindow->Preview();
    QCOMPARE(preview->windowTitle(), QStringLiteral("Encoded Image Preview"));
    if (!text.isEmpty())
        TypeInto(Ui(mWindow).txtInput, text);
    TypeInto(Ui(mWindow).txtResolution, resolution);
    TypeInto(Ui(mWindow).txtOffset, offset);
    QTRY_COMPARE(preview->windowTitle(), title);
    // A new picture matches again.
    if (Ui(mWindow).cmdGenerate->isEnabled()) {
        Generate();
        QCOMPARE(mWindow->Preview()->windowTitle(), QStringLiteral("Encoded Image Preview"));
    }
}

void TestReplacements::saveOfAChangedPictureAsks_data()
{
    QTest::addColumn<QString>("answer"); // the button chosen; empty: no question expected
    QTest::addColumn<bool>("changed"); // the text edited after Generate!
    QTest::addColumn<QByteArray>("saved"); // the text the saved picture holds; empty: none
    QTest::newRow("unchanged: no question") << "" << false << QByteArray("AAA");
    QTest::newRow("save as shown") << "Save as Shown" << true << QByteArray("AAA");
    QTest::newRow("Generate! first") << "Generate! First" << true << QByteArray("BBB");
    QTest::newRow("cancel") << "Cancel" << true << QByteArray();
}

// Type "AAA", Enter, edit the box to "BBB", Ctrl+S: Save! asks once whether to save the picture
// as shown or to Generate! first, and does what was chosen.
void TestReplacements::saveOfAChangedPictureAsks()
{
    QFETCH(QString, answer);
    QFETCH(bool, changed);
    QFETCH(QByteArray, saved);
    TypeInto(Ui(mWindow).txtInput, QStringLiteral("AAA"));
    Generate();
    if (changed)
        TypeInto(Ui(mWindow).txtInput, QStringLiteral("BBB"));

    QStringList questions;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        questions << box->text();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove(u'&') == answer) {
                QTimer::singleShot(0, button, &QAbstractButton::click);
                return;
            }
        }
        QTimer::singleShot(0, box, &QDialog::reject);
    });
    poll.start(0);
    const QString path = mDir.filePath(QStringLiteral("saved%1.bmp").arg(++mPictures));
    bool dialogShown = false;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        dialogShown = true;
        TypeAndAccept(d, path);
    });
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    mWindow->activateWindow();
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(QFile::exists(path), !saved.isEmpty());
    QCOMPARE(questions.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QVERIFY2(questions.first().contains(QStringLiteral("made before the text changed")),
            qPrintable(questions.first()));
    if (!saved.isEmpty()) {
        QImage picture(path);
        QCOMPARE(picture.convertToFormat(QImage::Format_RGB32),
            PictureFiles::BlockPicture(saved, 1, 0).convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(finished.count(), answer == QLatin1String("Generate! First") ? 1 : 0);

    // Asked once: after "Save as Shown" the same preview saves without asking again.
    if (answer == QLatin1String("Save as Shown")) {
        QFile::remove(path);
        dialogShown = false;
        WhenShown<QFileDialog>([&](QFileDialog* d) {
            dialogShown = true;
            TypeAndAccept(d, path);
        });
        mWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(dialogShown);
        QCOMPARE(questions.size(), 1);
    }
    // Esc answers the question too: nothing is saved.
    if (changed && answer == QLatin1String("Cancel"))
        QVERIFY(!dialogShown);
}

QTEST_MAIN(TestReplacements)
#include "tst_replacements.moc"
