// SPDX-License-Identifier: MIT
// The input box's "Protect with Passphrase..." and "Remove Passphrase...", the offer to remove a
// passphrase after a decoding, and pictures that go both ways between the window and Debian's
// age (through tintscribe-cli and a pseudo-terminal).
#include "dialogs/dialogdriver.h"
#include "age/age.h"
#include "fixtures/file_bytes.h"
#include "main_window/frmmain.h"
#include "main_window/inputbox.h"
#include "main_window/passphrasesupport.h"
#include "main_window/window_driver.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace DialogDriver;

namespace {

// The window's own armour is checked for 18 in its header instead, so these test armours are told
// apart from it and use a smaller factor, which is quicker to make.
constexpr int kTestLogN = 10; // for the armours the tests make themselves
// The em dash and umlauts make every round trip pass through UTF-8 with multi-byte characters. The
// word "mill" lets protectReplacesTheText check that the plain text no longer shows in the armour.
const QString kText = QStringLiteral("Meet at the old mill, 7 pm.\nBring the map \u2014 und Grüße.");
// The "wrong passphrase" row in remove_data differs from this by one letter ("mop").
const QString kPassphrase = QStringLiteral("mill and map");

// Both strings go in as UTF-8 bytes and the armour comes back as a QString, always at kTestLogN.
QString Armour(const QString& text, const QString& passphrase)
{
    return QString::fromStdString(tintscribe::age::protect(
        text.toUtf8().toStdString(), passphrase.toUtf8().toStdString(), kTestLogN));
}

// Types into the passphrase dialog once it is up: `again` into the second box when there is one;
// OK when `accept`, else Cancel. What the dialog showed is noted in `seen`.
struct DialogSeen {
    // True only if the first box masks its input and so does the second box, when there is one.
    bool passwordEcho = false;
    // Set when the dialog has a second box, which the protect dialog needs and the remove dialog
    // lacks.
    bool twice = false;
    // The OK button's state while the two boxes differ. It starts true, so a dialog with no second
    // box fails the check that expects false.
    bool okWhenDiffering = true;
    // The note's text while the boxes differ, read at the same moment as okWhenDiffering.
    QString differNote;
};

// This only registers a handler, so it must be called before the action that shows the dialog.
// With a second box it first types a mismatch so that `seen` records that state. It then types the
// match, so OK can be pressed on equal entries.
void AnswerPassphrase(const QString& passphrase, bool accept = true, DialogSeen* seen = nullptr)
{
    // The capture is by value because the lambda runs after this function has returned, when
    // reference captures would dangle.
    WhenShown<PassphraseDialog>([=](PassphraseDialog* d) {
        if (seen) {
            seen->passwordEcho = d->passphrase->echoMode() == QLineEdit::Password
                && (!d->again || d->again->echoMode() == QLineEdit::Password);
            seen->twice = d->again != nullptr;
        }
        d->passphrase->setText(passphrase);
        if (d->again) {
            // For example, "mill and map" against "mill and mapx", which must leave OK disabled.
            d->again->setText(passphrase + QStringLiteral("x"));
            if (seen) {
                seen->okWhenDiffering = d->buttons->button(QDialogButtonBox::Ok)->isEnabled();
                seen->differNote = d->note->text();
            }
            // Equality is restored before OK is clicked, because while the boxes differ the button
            // stays disabled, as okWhenDiffering records.
            d->again->setText(passphrase);
        }
        // The Cancel path uses reject(), so cancelChangesNothing sees the same outcome as pressing
        // Cancel.
        if (accept)
            d->buttons->button(QDialogButtonBox::Ok)->click();
        else
            d->reject();
    });
}

} // namespace

// Each test function, and each data row, gets a new frmMain from init and loses it in cleanup.
// mSettings and mDir last as long as the test object.
class TestPassphrase : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no test sees another's
    // text or state.
    void init();
    void cleanup();
    void menuItems_data();
    void menuItems();
    void protectReplacesTheText();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void remove_data();
    void remove();
    void decodingOffersRemoval_data();
    void decodingOffersRemoval();
    void windowToAge();
    void ageToWindow();

private:
    QMenu* OpenMenu();
    QAction* MenuAction(const QString& name);
    void Choose(const QString& name);
    void GenerateAndSave(const QString& path);
    // Runs a program at a pseudo-terminal that answers its passphrase prompts.
    int AtTerminal(const QStringList& answers, const QString& program, const QStringList& arguments);

    TemporaryUserSettings mSettings;
    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
};

void TestPassphrase::init()
{
    mWindow = new frmMain();
    mWindow->Form_Load();
    mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
}

// Pending WhenShown handlers are cancelled and any popup left open by OpenMenu is closed before
// the window that owns them is deleted.
void TestPassphrase::cleanup()
{
    CancelWatches();
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        menu->close();
    delete mWindow;
    mWindow = nullptr;
}

// A synthetic mouse context-menu event goes to the box's viewport at (10, 10). Whatever popup is
// active afterwards is returned, or null. This only works if the box's menu opens without running
// its own loop; otherwise sendEvent would not return until the menu closed.
QMenu* TestPassphrase::OpenMenu()
{
    QWidget* viewport = Ui(mWindow).txtInput->viewport();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Items are matched by objectName, not by their translatable text. Every call opens a new menu and
// leaves it open, and the result is null when no menu opened or no item matched.
QAction* TestPassphrase::MenuAction(const QString& name)
{
    QMenu* menu = OpenMenu();
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Chooses a menu item and waits until its work has ended.
void TestPassphrase::Choose(const QString& name)
{
    // The spy is made before the item is triggered, so a Finished emitted during the trigger is
    // still counted.
    QSignalSpy finished(&mWindow->Passphrase(), &PassphraseSupport::Finished);
    QAction* action = MenuAction(name);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    // The passphrase handler set up beforehand answers the dialog that this opens.
    action->trigger();
    // This closes the menu that MenuAction left open. The wait below then allows up to 30 s for
    // exactly one Finished.
    qobject_cast<QMenu*>(QApplication::activePopupWidget())->close();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
}

// Generate! is clicked and the run is awaited. The file dialog handler is registered before Save
// is clicked, because the dialog appears during that click.
void TestPassphrase::GenerateAndSave(const QString& path)
{
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QVERIFY(Ui(mWindow).cmdSave->isEnabled());
    WhenShown<QFileDialog>([path](QFileDialog* d) { TypeAndAccept(d, path); });
    Ui(mWindow).cmdSave->click();
    QVERIFY(QFile::exists(path));
}

int TestPassphrase::AtTerminal(
    const QStringList& answers, const QString& program, const QStringList& arguments)
{
    // The answers are joined one per line, for example {"mill and map", "mill and map"} becomes
    // "mill and map\nmill and map".
    WriteFile(mDir.filePath("answers"), answers.join(QLatin1Char('\n')).toUtf8());
    QProcess process;
    process.setWorkingDirectory(mDir.path());
    // setsid() in the child starts a new session without the test's controlling terminal, so the
    // terminal the helper opens is the one the program's prompts reach.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral("python3"),
        QStringList { QStringLiteral(TINTSCRIBE_FIXTURES "/answer_in_pty.py"),
            mDir.filePath("answers"), program }
            + arguments);
    // A timeout of 120 s or an abnormal exit yields -1, which no test accepts as success.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

void TestPassphrase::menuItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("absent");
    QTest::addColumn<bool>("enabled");
    // Each row names the item that must appear, the one that must not, and whether the present one
    // is enabled.
    QTest::newRow("a text") << kText << "protect-passphrase" << "remove-passphrase" << true;
    // With an empty box, Protect is still listed but disabled.
    QTest::newRow("no text") << QString() << "protect-passphrase" << "remove-passphrase" << false;
    QTest::newRow("an armour") << Armour(kText, kPassphrase) << "remove-passphrase"
                               << "protect-passphrase" << true;
    // The surrounding blank lines must not stop the box from recognising the armour.
    QTest::newRow("an armour among blank lines")
        << "\n\n" + Armour(kText, kPassphrase) + "\n" << "remove-passphrase"
        << "protect-passphrase" << true;
}

// The box offers to protect a text, and to remove the passphrase of an armour.
void TestPassphrase::menuItems()
{
    QFETCH(QString, text);
    QFETCH(QString, item);
    QFETCH(QString, absent);
    QFETCH(bool, enabled);
    Ui(mWindow).txtInput->setPlainText(text);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->objectName();
    QVERIFY2(names.contains(item), qPrintable(names.join(' ')));
    QVERIFY(!names.contains(absent));
    // The action is found by index because names was filled from actions() in the same order.
    QAction* action = menu->actions().at(names.indexOf(item));
    QCOMPARE(action->isEnabled(), enabled);
    // Mnemonic '&' markers are stripped first, so "&Protect with Passphrase…" still matches.
    QVERIFY(action->text().remove(u'&').endsWith(QStringLiteral("Passphrase\u2026")));
    menu->close();
}

// Protecting asks twice in password echo mode, keeps the window painting behind the busy
// pointer, and puts the armour in the box; it holds the text, at age's own work factor.
void TestPassphrase::protectReplacesTheText()
{
    Ui(mWindow).txtInput->setPlainText(kText);
    DialogSeen seen;
    AnswerPassphrase(kPassphrase, true, &seen);
    int polls = 0;
    bool busyPointer = false;
    // A zero-interval timer fires on each pass of the event loop. Passes are counted only while
    // the work runs, so more than one pass shows the loop kept turning during it.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!mWindow->Passphrase().IsWorking())
            return;
        ++polls;
        busyPointer |= mWindow->cursor().shape() == Qt::WaitCursor;
    });
    watch.start(0);
    Choose(QStringLiteral("protect-passphrase"));
    watch.stop();
    QVERIFY(seen.passwordEcho);
    QVERIFY(seen.twice);
    QVERIFY(!seen.okWhenDiffering);
    QCOMPARE(seen.differNote, QStringLiteral("The two passphrases differ."));
    QVERIFY(busyPointer);
    QVERIFY(polls > 1); // events ran while the work went on
    // The busy pointer must be gone once Finished has been emitted.
    QCOMPARE(mWindow->cursor().shape(), Qt::ArrowCursor);

    const QString armour = mWindow->InputText();
    QVERIFY(armour.startsWith(QStringLiteral("-----BEGIN AGE ENCRYPTED FILE-----\n")));
    QVERIFY(!armour.contains(QStringLiteral("mill")));
    std::string back;
    const auto outcome
        = tintscribe::age::unprotect(armour.toStdString(), kPassphrase.toStdString(), back);
    // An empty message is how unprotect reports success.
    QCOMPARE(outcome.message, std::string());
    QCOMPARE(QString::fromStdString(back), kText);
    tintscribe::age::Outcome ignored;
    const auto inner = tintscribe::age::dearmour(armour.toStdString(), ignored);
    // In age's format the scrypt stanza of the header ends with the work factor. " 18\n" therefore
    // shows that the window used 18, not the tests' 10.
    QVERIFY(std::string(inner->begin(), inner->end()).find(" 18\n") != std::string::npos);
    // Nothing of the passphrase is left in the window.
    for (QLineEdit* edit : mWindow->findChildren<QLineEdit*>())
        QVERIFY(!edit->text().contains(kPassphrase));
    // Nor of the text: Ctrl+Z does not bring it back.
    QVERIFY(!Ui(mWindow).txtInput->document()->isUndoAvailable());
    Ui(mWindow).txtInput->setFocus();
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(mWindow->InputText(), armour);
}

void TestPassphrase::cancelChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");
    // One row per menu item. Choose still waits for Finished, so a cancel must also end with
    // Finished.
    QTest::newRow("protect") << kText << "protect-passphrase";
    QTest::newRow("remove") << Armour(kText, kPassphrase) << "remove-passphrase";
}

void TestPassphrase::cancelChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, item);
    Ui(mWindow).txtInput->setPlainText(text);
    AnswerPassphrase(kPassphrase, false);
    Choose(item);
    QCOMPARE(mWindow->InputText(), text);
}

void TestPassphrase::remove_data()
{
    QTest::addColumn<QString>("armour");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("message"); // empty: the text comes back
    const QString armour = Armour(kText, kPassphrase);
    QTest::newRow("right passphrase") << armour << kPassphrase << QString();
    QTest::newRow("wrong passphrase")
        << armour << QStringLiteral("mill and mop")
        << QStringLiteral("The passphrase is wrong.\n\nThe text stays as it was.");
    QString altered = armour;
    // The first index is the end of the BEGIN line, and +1 is the start of the first body line.
    // The newline inserted 20 characters into it splits that line before the last line.
    altered.insert(armour.indexOf('\n') + 1 + 20, QStringLiteral("\n"));
    QTest::newRow("broken armour") << altered << kPassphrase
                                   << QStringLiteral("The armour has a line shorter than 64 "
                                                     "characters before its last line.\n\nThe "
                                                     "text stays as it was.");
    // Text glued straight after the END line, with no newline between them.
    QTest::newRow("text after the armour")
        << armour + QStringLiteral("PS: call me") << kPassphrase
        << QStringLiteral("Other text follows the armour's END line.\n\nThe text stays as it "
                          "was.");
}

// The right passphrase gives the text back; a wrong one, or a broken armour, says so and the
// box keeps the armour as it was.
void TestPassphrase::remove()
{
    QFETCH(QString, armour);
    QFETCH(QString, passphrase);
    QFETCH(QString, message);
    Ui(mWindow).txtInput->setPlainText(armour);
    AnswerPassphrase(passphrase);
    // Made before Choose so that any message box shown during the work is answered and its text
    // recorded.
    MessageBoxAnswerer answerer;
    Choose(QStringLiteral("remove-passphrase"));
    // On success no box appears. Removal, unlike protecting, is a single undoable step that Ctrl+Z
    // reverses and Ctrl+Shift+Z redoes.
    if (message.isEmpty()) {
        QCOMPARE(answerer.texts, QStringList());
        QCOMPARE(mWindow->InputText(), kText);
        // Ctrl+Z gives the armour back, Ctrl+Shift+Z the text again.
        Ui(mWindow).txtInput->setFocus();
        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(mWindow->InputText(), armour);
        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(mWindow->InputText(), kText);
    } else {
        QCOMPARE(answerer.texts, QStringList { message });
        QCOMPARE(mWindow->InputText(), armour);
    }
}

void TestPassphrase::decodingOffersRemoval_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// A decoded armour: the window asks whether to remove the passphrase there and then.
void TestPassphrase::decodingOffersRemoval()
{
    QFETCH(bool, yes);
    const QString armour = Armour(kText, kPassphrase);
    const QString path = mDir.filePath("armour.png");
    QVERIFY(MakePicture(armour.toUtf8(), 2, 3).save(path));
    MessageBoxAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
    // The passphrase dialog is only expected after Yes; after No no dialog is answered.
    if (yes)
        AnswerPassphrase(kPassphrase);
    // Finished is awaited in both branches, so declining the offer also ends the work with
    // Finished.
    QSignalSpy finished(&mWindow->Passphrase(), &PassphraseSupport::Finished);
    mWindow->DecodePicture(path);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(answerer.texts,
        QStringList { "The decoded text is protected with a passphrase. Remove the passphrase "
                      "now?" });
    QCOMPARE(mWindow->InputText(), yes ? kText : armour);
    // Whatever the answer, the resolution box shows 2 after the decoding.
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("2"));
}

// (a) A text protected in the window, saved as a picture, decoded by tintscribe-cli and read by
// Debian's age.
void TestPassphrase::windowToAge()
{
    // The test is skipped, not failed, when no age executable is on PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty())
        QSKIP("Debian's age is not installed (./dev test installs it)");
    Ui(mWindow).txtInput->setPlainText(kText);
    AnswerPassphrase(kPassphrase);
    Choose(QStringLiteral("protect-passphrase"));
    const QString picture = mDir.filePath("protected.png");
    GenerateAndSave(picture);

    // tintscribe-cli must decode the saved picture back to the armour, which age then decrypts
    // with the one passphrase typed at its prompt.
    QProcess cli;
    cli.start(QStringLiteral(TINTSCRIBE_CLI),
        { "decode", "-o", mDir.filePath("armour.txt"), picture });
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(ReadFile(mDir.filePath("armour.txt")).startsWith("-----BEGIN AGE ENCRYPTED FILE-----"));
    QCOMPARE(AtTerminal({ kPassphrase }, QStringLiteral("age"),
                 { "-d", "-o", mDir.filePath("by-age.txt"), mDir.filePath("armour.txt") }),
        0);
    QCOMPARE(QString::fromUtf8(ReadFile(mDir.filePath("by-age.txt"))), kText);
}

// (b) What `age -p -a` writes, typed into the box, Generate!, the picture decoded and the
// passphrase removed in the window.
void TestPassphrase::ageToWindow()
{
    if (QStandardPaths::findExecutable(QStringLiteral("age")).isEmpty())
        QSKIP("Debian's age is not installed (./dev test installs it)");
    QVERIFY(WriteFile(mDir.filePath("text.txt"), kText.toUtf8()));
    // age -p asks for the passphrase twice, so two identical answers are queued.
    QCOMPARE(AtTerminal({ kPassphrase, kPassphrase }, QStringLiteral("age"),
                 { "-p", "-a", "-o", mDir.filePath("by-age.txt"), mDir.filePath("text.txt") }),
        0);
    const QString armour = QString::fromUtf8(ReadFile(mDir.filePath("by-age.txt")));
    QVERIFY(armour.startsWith(QStringLiteral("-----BEGIN AGE ENCRYPTED FILE-----")));
    Ui(mWindow).txtInput->setFocus();
    // Typed line by line; Ctrl+Enter always breaks the line (Enter may press Generate!).
    for (const QString& line : armour.trimmed().split('\n')) {
        QTest::keyClicks(Ui(mWindow).txtInput, line);
        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Return, Qt::ControlModifier);
    }
    QCOMPARE(mWindow->InputText().trimmed(), armour.trimmed());
    const QString picture = mDir.filePath("from-age.png");
    GenerateAndSave(picture);

    // A new window decodes the picture, so nothing typed earlier can be what ends up in the box.
    // cleanup deletes this new window through mWindow.
    delete mWindow;
    mWindow = new frmMain();
    mWindow->Form_Load();
    // Yes accepts the offer to remove the passphrase, and the next handler types it.
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    AnswerPassphrase(kPassphrase);
    QSignalSpy finished(&mWindow->Passphrase(), &PassphraseSupport::Finished);
    mWindow->DecodePicture(picture);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(mWindow->InputText(), kText);
}

// QTEST_MAIN builds the QApplication that the widgets, popups and dialogs need, then runs every
// private slot.
QTEST_MAIN(TestPassphrase)
#include "tst_passphrase.moc"
