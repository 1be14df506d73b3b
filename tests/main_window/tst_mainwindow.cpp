// SPDX-License-Identifier: MIT
#include "main_window/frmmain.h"
#include "main_window/main_controls.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/progress.h"
#include "main_window/settingscheck.h"
#include "main_window/startup_arguments.h"
#include "main_window/text_codec.h"
#include "main_window/windowcascade.h"
#include "display/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Registers the enum with Qt's meta-type system so that startupArguments_data can add it as a
// column and startupArguments can fetch it with QFETCH; without it neither would compile.
Q_DECLARE_METATYPE(StartupArguments::Action)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so each test starts with a fresh window that has already
    // run Form_Load.
    void init();
    // Runs after every test function, including failed ones, so no window or preview outlives its
    // test.
    void cleanup();

    void startsIdle();
    void controlsAsLaidOut();
    void checksAndSizeLabel_data();
    void checksAndSizeLabel();
    void typingUpdatesLabels();
    void lengthCountsUtf8Bytes_data();
    void lengthCountsUtf8Bytes();
    void lengthFollowsEveryEdit();
    void enterInsertsLineBreakWhenGenerateUnavailable();
    void ctrlEnterInsertsLineBreak();
    void enterPressesGenerate_data();
    void enterPressesGenerate();
    void escapeWhileIdleDoesNothing();
    void tabOrderAndAccessKeys();
    void stopAndTimerKeepTheirFlags();
    void previewClosingDisablesSave();
    void commandLinePath_data();
    void commandLinePath();
    void startupArguments_data();
    void startupArguments();
    void textCodec_data();
    void textCodec();
    void encodeCaption_data();
    void encodeCaption();
    void labelsNeverCut_data();
    void labelsNeverCut();
    void settingsCheck_data();
    void settingsCheck();
    void toolTipsSayWhatIsTrue_data();
    void toolTipsSayWhatIsTrue();
    void cascadePosition_data();
    void cascadePosition();
    void secondWindowOpensOffset();

private:
    // Shows the window and waits until it is active. Tests that type keys or check focus need
    // this, because QTest key events and QApplication::focusWidget depend on an active window.
    void Show();
    // Owned by the fixture: created in init, deleted in cleanup. A test may delete it early, but
    // must then set it to null so cleanup does not delete it twice.
    frmMain* mWindow = nullptr;
};

// Each test gets a new frmMain, so no text, flags or preview carry over from the test before it.
void TestMainWindow::init()
{
    mWindow = new frmMain();
    mWindow->Form_Load();
}

void TestMainWindow::cleanup()
{
    // Deleting the window here also closes and frees whatever it owns.
    delete mWindow;
    mWindow = nullptr;
}

void TestMainWindow::Show()
{
    mWindow->show();
    mWindow->activateWindow();
    // Fails the current test if the window never becomes active, instead of letting later key
    // clicks go nowhere without a sign.
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
}

// Checks the state right after Form_Load on an empty text: Generate! and Save! are off, Stop is
// hidden, the timer is stopped, no preview exists and the input box has focus.
void TestMainWindow::startsIdle()
{
    Show();
    frmMain& w = *mWindow;
    QCOMPARE(w.windowTitle(), QStringLiteral("Tintscribe 1.1"));
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 0 bytes"));
    // Empty text still gives a 1 x 1 picture at resolution 1; checksAndSizeLabel_data shows the
    // arithmetic behind this.
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: 1 x 1 pixels (1 total)"));
    QVERIFY(!Ui(w).cmdGenerate->isEnabled());
    QVERIFY(!Ui(w).cmdSave->isEnabled());
    QVERIFY(Ui(w).cmdLoad->isEnabled());
    QVERIFY(w.isVisible());
    QVERIFY(Ui(w).cmdGenerate->isVisible());
    QVERIFY(!Ui(w).cmdStop->isVisible());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Ui(w).txtInput));
    QVERIFY(!Ui(w).tmrAddTime->isActive());
    // The interval is 1000 ms, so each tick stands for one second; stopAndTimerKeepTheirFlags
    // shortens it to avoid waiting.
    QCOMPARE(Ui(w).tmrAddTime->interval(), 1000);
    QVERIFY(!w.HasPreview());
}

// Needs no Show(): text, fonts, cursors, tool tips and geometry can all be read from a window that
// is not on screen.
void TestMainWindow::controlsAsLaidOut()
{
    frmMain& w = *mWindow;
    QCOMPARE(Ui(w).Label1->text(), QStringLiteral("&Resolution:"));
    QCOMPARE(Ui(w).Label2->text(), QStringLiteral("&Offset:"));
    QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("1"));
    QCOMPARE(Ui(w).txtOffset->text(), QStringLiteral("0"));
    QCOMPARE(Ui(w).cmdGenerate->text(), QStringLiteral("Generate!"));
    QCOMPARE(Ui(w).cmdStop->text(), QStringLiteral("STOP!"));
    QCOMPARE(Ui(w).cmdSave->text(), QStringLiteral("Save!"));
    QCOMPARE(Ui(w).cmdLoad->text(), QStringLiteral("Load!"));
    // Stop and Generate! share one rectangle, so only their visibility decides which of the two is
    // shown.
    QCOMPARE(Ui(w).cmdStop->geometry(), Ui(w).cmdGenerate->geometry());
    QVERIFY(Ui(w).cmdGenerate->font().bold());
    QCOMPARE(Ui(w).cmdSave->toolTip(),
        QStringLiteral("Save the current picture (must have preview window opened!)"));
    for (QPushButton* b : { Ui(w).cmdGenerate, Ui(w).cmdStop, Ui(w).cmdSave, Ui(w).cmdLoad })
        QCOMPARE(b->cursor().shape(), Qt::CrossCursor);
    QVERIFY(Ui(w).Label1->focusPolicy() == Qt::NoFocus);
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are how the test tells the window is not resizable. The
    // flags above add a minimize button but no maximize button.
    QCOMPARE(w.minimumSize(), w.maximumSize()); // not resizable
    QVERIFY(!w.windowIcon().isNull());
    // Every control inside the window, none overlapping the next one down.
    const QRect inside = w.rect();
    // Checks each control against the window's own rectangle, so a control pushed past the edge by
    // a wide font fails here by name.
    for (QWidget* c : std::initializer_list<QWidget*> { Ui(w).txtInput, Ui(w).txtResolution, Ui(w).txtOffset,
             Ui(w).cmdGenerate, Ui(w).cmdSave, Ui(w).cmdLoad })
        QVERIFY2(inside.contains(c->geometry()), qPrintable(c->objectName()));
    QVERIFY(Ui(w).txtInput->geometry().bottom() < Ui(w).Label1->geometry().top());
    QVERIFY(Ui(w).cmdSave->geometry().bottom() < Ui(w).cmdLoad->geometry().top());
}

// Each row sets the text, the resolution and the offset, then gives the expected Generate! state,
// the size label, the reason in the tool tip and the box marked invalid.
void TestMainWindow::checksAndSizeLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("why"); // in Generate!'s tool tip while it is off
    QTest::addColumn<QString>("invalid"); // the box shown invalid, if any
    // The rows match side = ceil(sqrt(ceil(bytes / 3) + 1)) * resolution. For empty text:
    // ceil(0/3) + 1 = 1, sqrt 1 = 1, times 1 gives 1 x 1.
    QTest::newRow("empty text") << "" << "1" << "0" << false << "1 x 1 pixels (1 total)"
        << "Type or paste a text" << "";
    // Ten bytes: ceil(10/3) = 4, 4 + 1 = 5, ceil(sqrt 5) = 3, so 3 x 3 at resolution 1.
    QTest::newRow("ten bytes") << "0123456789" << "1" << "0" << true << "3 x 3 pixels (9 total)"
        << "" << "";
    // The label is still worked out for a resolution that is out of range; only Generate! is
    // refused. A resolution of 0 gives a 0 x 0 picture.
    QTest::newRow("resolution 0") << "abc" << "0" << "0" << false << "0 x 0 pixels (0 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    // Three bytes: ceil(3/3) + 1 = 2, ceil(sqrt 2) = 2, and 2 * 511 = 1022. The size is shown even
    // though 511 is refused.
    QTest::newRow("resolution 511") << "abc" << "511" << "0" << false
                                    << "1022 x 1022 pixels (1044484 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    // 2.5 is not whole, so it is refused, yet the label uses 2: 3 * 2 = 6 for ten bytes. Half
    // rounds to the even number here.
    QTest::newRow("resolution 2.5 rounds to 2")
        << "0123456789" << "2.5" << "0" << false << "6 x 6 pixels (36 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    QTest::newRow("resolution a word") << "abc" << "big" << "0" << false
                                       << "0 x 0 pixels (0 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    // Empty or non-numeric resolution text counts as 0 for the label.
    QTest::newRow("resolution empty") << "abc" << "" << "0" << false << "0 x 0 pixels (0 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    // "10.0" has no fraction, so it is accepted as 10: 2 * 10 = 20.
    QTest::newRow("resolution 10.0 is whole") << "abc" << "10.0" << "0" << true
                                              << "20 x 20 pixels (400 total)"
        << "" << "";
    // A negative resolution gives a negative side in the label (1 * -3) and a positive total (-3 *
    // -3 = 9). The reason shown is the resolution, not the empty text.
    QTest::newRow("resolution -3 with no text") << "" << "-3" << "0" << false
                                                << "-3 x -3 pixels (9 total)"
        << "The resolution must be a whole number from 1 to 510." << "resolution";
    // Both limits are inclusive: resolution 510 and offset 254 are accepted. Two sides of 1020
    // give 1040400 pixels.
    QTest::newRow("510 and 254") << "abc" << "510" << "254" << true
                                 << "1020 x 1020 pixels (1040400 total)"
        << "" << "";
    QTest::newRow("offset 255") << "abc" << "1" << "255" << false << "2 x 2 pixels (4 total)"
        << "The offset must be a whole number from 0 to 254." << "offset";
    QTest::newRow("offset -1") << "abc" << "1" << "-1" << false << "2 x 2 pixels (4 total)"
        << "The offset must be a whole number from 0 to 254." << "offset";
    QTest::newRow("offset 2.5") << "abc" << "1" << "2.5" << false << "2 x 2 pixels (4 total)"
        << "The offset must be a whole number from 0 to 254." << "offset";
    QTest::newRow("offset a word") << "abc" << "1" << "x" << false << "2 x 2 pixels (4 total)"
        << "The offset must be a whole number from 0 to 254." << "offset";
    // 3072 bytes: 1024 + 1 = 1025, ceil(sqrt 1025) = 33, and 33 * 510 = 16830, which is past
    // 16384. The fault is put on the resolution box.
    QTest::newRow("picture past 16384 pixels")
        << QString(3072, 'x') << "510" << "0" << false << "16830 x 16830 pixels (283248900 total)"
        << "The picture would be 16830 x 16830 pixels; the largest is 16384 x 16384."
        << "resolution";
    // 3069 bytes: 1023 + 1 = 1024, sqrt 1024 = 32, and 32 * 510 = 16320 fits. Three bytes fewer
    // than the row above crosses the limit.
    QTest::newRow("3069 bytes at 510 fit") << QString(3069, 'x') << "510" << "0" << true
                                           << "16320 x 16320 pixels (266342400 total)"
        << "" << "";
}

// Sets the three boxes without typing, which shows that programmatic changes also refresh the
// button, the label, the tool tip and the invalid marks.
void TestMainWindow::checksAndSizeLabel()
{
    QFETCH(QString, text);
    QFETCH(QString, resolution);
    QFETCH(QString, offset);
    QFETCH(bool, enabled);
    QFETCH(QString, size);
    QFETCH(QString, why);
    QFETCH(QString, invalid);
    frmMain& w = *mWindow;
    // The text is set first, then the resolution and the offset. The checks after these lines
    // therefore see the final state, whatever happened in between.
    Ui(w).txtInput->setPlainText(text);
    Ui(w).txtResolution->setText(resolution);
    Ui(w).txtOffset->setText(offset);
    QCOMPARE(Ui(w).cmdGenerate->isEnabled(), enabled);
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: ") + size);
    // Why Generate! is off, in its tool tip; the box at fault looks invalid, the other not.
    const QString tip = Ui(w).cmdGenerate->toolTip();
    if (enabled)
        QCOMPARE(tip, QStringLiteral("Make an encoded picture"));
    else
        QVERIFY2(tip.contains(why), qPrintable(tip));
    // The "invalid" dynamic property is expected only on the box named in the row; the other box
    // must be clear.
    QCOMPARE(
        Ui(w).txtResolution->property("invalid").toBool(), invalid == QLatin1String("resolution"));
    QCOMPARE(Ui(w).txtOffset->property("invalid").toBool(), invalid == QLatin1String("offset"));
    // The invalid look is checked as a Base colour that differs from the window's. Any colour
    // other than the normal one passes.
    const QColor normal = w.palette().color(QPalette::Base);
    QCOMPARE(Ui(w).txtResolution->palette().color(QPalette::Base) != normal,
        invalid == QLatin1String("resolution"));
    QCOMPARE(Ui(w).txtOffset->palette().color(QPalette::Base) != normal,
        invalid == QLatin1String("offset"));
}

// Drives the labels with real key events and not setText, so the handlers that react to typing are
// covered as well.
void TestMainWindow::typingUpdatesLabels()
{
    Show();
    frmMain& w = *mWindow;
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("0123456789"));
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 10 bytes"));
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: 3 x 3 pixels (9 total)"));
    QVERIFY(Ui(w).cmdGenerate->isEnabled());
    // The labels size to their text.
    QVERIFY(Ui(w).lblLength->width() >= Ui(w).lblLength->sizeHint().width());

    // Selecting all first makes the typed "4" replace the "1" rather than add to it. 3 * 4 = 12
    // for ten bytes.
    Ui(w).txtResolution->selectAll();
    QTest::keyClicks(Ui(w).txtResolution, QStringLiteral("4"));
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: 12 x 12 pixels (144 total)"));
    // Backspace empties the resolution box, which counts as 0: the label drops to 0 x 0 and
    // Generate! turns off.
    QTest::keyClick(Ui(w).txtResolution, Qt::Key_Backspace);
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: 0 x 0 pixels (0 total)"));
    QVERIFY(!Ui(w).cmdGenerate->isEnabled());
    QTest::keyClicks(Ui(w).txtResolution, QStringLiteral("1"));
    QVERIFY(Ui(w).cmdGenerate->isEnabled());

    // Select all plus Delete empties the text in one edit; the length must return to 0 and
    // Generate! must turn off.
    Ui(w).txtInput->selectAll();
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Delete);
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 0 bytes"));
    QVERIFY(!Ui(w).cmdGenerate->isEnabled());
}

// The length label counts UTF-8 bytes, not characters. An accented letter takes 2, each CJK
// character 3, an emoji 4 (one code point that is two UTF-16 units), and a no-break space 2.
void TestMainWindow::lengthCountsUtf8Bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("ascii") << "abc" << 3;
    QTest::newRow("accent") << QStringLiteral("\u00e9") << 2;
    QTest::newRow("cjk") << QStringLiteral("\u6f22\u5b57") << 6;
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << 4;
    QTest::newRow("line break") << "a\nb" << 3;
    QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << 4;
}

// Also checks that InputText returns exactly what was set, so the count is taken from unchanged
// text.
void TestMainWindow::lengthCountsUtf8Bytes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    Ui(mWindow).txtInput->setPlainText(text);
    QCOMPARE(Ui(mWindow).lblLength->text(), QStringLiteral("Length of Text: %1 bytes").arg(bytes));
    // A line break is a single byte, so the text must come back with "\n" and not "\r\n".
    QCOMPARE(mWindow->InputText(), text);
}

// The length is kept up to date edit by edit; after any mix of edits it is the text's UTF-8 size.
void TestMainWindow::lengthFollowsEveryEdit()
{
    Show();
    frmMain& w = *mWindow;
    // Works out the expected count again from InputText at each step, so the check holds for any
    // edit. The step name goes into the failure message.
    auto verify = [&](const char* step) {
        const auto bytes = w.InputText().toUtf8().size();
        QVERIFY2(Ui(w).lblLength->text() == QStringLiteral("Length of Text: %1 bytes").arg(bytes),
            qPrintable(QStringLiteral("%1: %2 for %3 bytes").arg(step, Ui(w).lblLength->text()).arg(bytes)));
    };
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("hello"));
    verify("typed");
    Ui(w).txtInput->insertPlainText(QStringLiteral("\u00e9"));
    verify("accent");
    Ui(w).txtInput->insertPlainText(QStringLiteral("\nline \u6f22\n\U0001F600 end\n"));
    verify("pasted lines");
    // Ctrl+Return adds a line break without starting a run; ctrlEnterInsertsLineBreak checks the
    // text itself.
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Return, Qt::ControlModifier);
    verify("line break");
    // Selects from the start across the first line break and one more character, so Delete removes
    // text that spans lines.
    Ui(w).txtInput->moveCursor(QTextCursor::Start);
    Ui(w).txtInput->moveCursor(QTextCursor::Down, QTextCursor::KeepAnchor);
    Ui(w).txtInput->moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Delete);
    verify("deleted across lines");
    // The cursor is now at the start of the text, so Backspace removes nothing; the length must
    // stay correct for an edit that does nothing.
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Backspace);
    verify("backspace at the start");
    // Undo and redo change the document without typing. The count must follow them as well.
    Ui(w).txtInput->undo();
    verify("undo");
    Ui(w).txtInput->undo();
    verify("undo again");
    Ui(w).txtInput->redo();
    verify("redo");
    Ui(w).txtInput->setPlainText(QStringLiteral("a\n\nb"));
    verify("replaced");
    Ui(w).txtInput->selectAll();
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Delete);
    verify("emptied");
    QCOMPARE(Ui(w).lblLength->text(), QStringLiteral("Length of Text: 0 bytes"));
}

// Return runs Generate! only while Generate! is available; otherwise it types a line break as
// usual.
void TestMainWindow::enterInsertsLineBreakWhenGenerateUnavailable()
{
    Show();
    frmMain& w = *mWindow;
    // 300 is past the offset limit of 254, so Generate! is off before any text is typed.
    Ui(w).txtOffset->setText(QStringLiteral("300"));
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("ab"));
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Return);
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("c"));
    QCOMPARE(w.InputText(), QStringLiteral("ab\nc"));
    // No preview shows that the refused Return did not start a run.
    QVERIFY(!w.HasPreview());
}

// Ctrl+Return types a line break even while Generate! is available.
void TestMainWindow::ctrlEnterInsertsLineBreak()
{
    Show();
    frmMain& w = *mWindow;
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("ab"));
    QVERIFY(Ui(w).cmdGenerate->isEnabled());
    QTest::keyClick(Ui(w).txtInput, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(Ui(w).txtInput, QStringLiteral("c"));
    QCOMPARE(w.InputText(), QStringLiteral("ab\nc"));
    QVERIFY(!w.HasPreview()); // nothing was generated
}

// Each row names, by object name, the widget that has focus when Return is pressed.
void TestMainWindow::enterPressesGenerate_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("input box") << "txtInput";
    QTest::newRow("resolution box") << "txtResolution";
    QTest::newRow("offset box") << "txtOffset";
    QTest::newRow("focused Generate! button") << "cmdGenerate";
}

// findChild looks the widget up by its object name, so renaming a control in the form breaks this
// test.
void TestMainWindow::enterPressesGenerate()
{
    QFETCH(QString, box);
    Show();
    frmMain& w = *mWindow;
    Ui(w).txtInput->setPlainText(QStringLiteral("abc"));
    QWidget* target = w.findChild<QWidget*>(box);
    QVERIFY(target);
    target->setFocus();
    // RunFinished is counted right after keyClick returns, with no waiting. The run started by
    // Return must therefore finish before the key event returns.
    QSignalSpy finished(&w, &frmMain::RunFinished);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    // The Return that started the run must not also reach the text as a line break.
    QCOMPARE(w.InputText(), QStringLiteral("abc")); // no line break typed
    QVERIFY(w.HasPreview());
    QVERIFY(Ui(w).cmdSave->isEnabled());
}

// Escape with no run going must leave the stop flag clear.
void TestMainWindow::escapeWhileIdleDoesNothing()
{
    Show();
    frmMain& w = *mWindow;
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.StopRequested()); // idle: nothing to stop (tst_runs presses it during runs)
}

// Walks the Tab chain from the input box back round to it, then checks the Alt access keys of the
// two labels.
void TestMainWindow::tabOrderAndAccessKeys()
{
    Show();
    frmMain& w = *mWindow;
    Ui(w).txtInput->setPlainText(QStringLiteral("abc"));
    // Save! is enabled by hand because a disabled button takes no focus and would drop out of the
    // Tab chain.
    Ui(w).cmdSave->setEnabled(true);
    Ui(w).txtInput->setFocus();
    const QList<QWidget*> order
        = { Ui(w).txtResolution, Ui(w).txtOffset, Ui(w).cmdGenerate, Ui(w).cmdSave, Ui(w).cmdLoad, Ui(w).txtInput };
    for (QWidget* next : order) {
        // Tab goes to whichever widget has focus now, so each step starts from where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next->objectName());
    }
    // Alt+R and Alt+O come from the "&" in the labels' text and move focus to the box each label
    // is tied to, since Label1 itself takes no focus.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Ui(w).txtResolution));
    QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Ui(w).txtOffset));
}

// Works without Show(): clicking Stop sets the stop flag even when no run is going, and each timer
// tick adds to Seconds.
void TestMainWindow::stopAndTimerKeepTheirFlags()
{
    frmMain& w = *mWindow;
    Ui(w).cmdStop->show();
    Ui(w).cmdStop->click();
    QVERIFY(w.StopRequested());
    const int before = w.Seconds();
    // A 1 ms interval makes the ticks come almost at once. The interval set in the form is 1000,
    // as startsIdle checks.
    Ui(w).tmrAddTime->start(1); // the tick, without waiting whole seconds
    // QTRY_VERIFY keeps polling, running the event loop, until at least two ticks have been
    // counted or its timeout runs out.
    QTRY_VERIFY(w.Seconds() >= before + 2);
    Ui(w).tmrAddTime->stop();
}

// Clicking Generate! opens a preview and enables Save!; closing the preview must disable Save!
// again.
void TestMainWindow::previewClosingDisablesSave()
{
    frmMain& w = *mWindow;
    Ui(w).txtInput->setPlainText(QStringLiteral("abc"));
    Ui(w).cmdGenerate->click();
    QVERIFY(Ui(w).cmdSave->isEnabled());
    QVERIFY(w.Preview()->isVisible());
    // Closing the preview by hand stands in for the user closing its window.
    w.Preview()->close();
    // Save! must be off as soon as close returns.
    QVERIFY(!Ui(w).cmdSave->isEnabled());
    // HasPreview is polled rather than checked once, because it need not turn false at the same
    // moment the preview closes.
    QTRY_VERIFY(!w.HasPreview());
}

// A pair of quotes is removed only when the path both starts and ends with one. Blanks are kept,
// and a lone opening quote stays part of the path.
void TestMainWindow::commandLinePath_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "/tmp/a.bmp" << "/tmp/a.bmp";
    QTest::newRow("quoted") << "\"/tmp/my picture.bmp\"" << "/tmp/my picture.bmp";
    QTest::newRow("blanks, unquoted") << "/tmp/my picture.bmp" << "/tmp/my picture.bmp";
    QTest::newRow("one quote only") << "\"/tmp/a.bmp" << "\"/tmp/a.bmp";
}

// PathFromCommandLine is static, so it is tested on plain strings with no window.
void TestMainWindow::commandLinePath()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, path);
    QCOMPARE(frmMain::PathFromCommandLine(commandLine), path);
}

// Each row gives the arguments after Qt's own options, then the action expected and the command
// line built from them.
void TestMainWindow::startupArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartupArguments::Action>("action");
    QTest::addColumn<QString>("commandLine");
    using Action = StartupArguments::Action;
    QTest::newRow("none") << QStringList {} << Action::Open << "";
    QTest::newRow("a picture") << QStringList { "a.png" } << Action::Open << "a.png";
    // Pieces that were split at blanks are joined again with one blank between them, giving back
    // the name.
    QTest::newRow("blanks, unquoted") << QStringList { "my", "picture.bmp" } << Action::Open
                                      << "my picture.bmp";
    // A single "-" is not taken as an option; it is kept as the command line.
    QTest::newRow("standard input") << QStringList { "-" } << Action::Open << "-";
    QTest::newRow("--help") << QStringList { "--help" } << Action::Help << "";
    QTest::newRow("-h") << QStringList { "-h" } << Action::Help << "";
    QTest::newRow("--version") << QStringList { "--version" } << Action::Version << "";
    QTest::newRow("-- before a name starting with -")
        << QStringList { "--", "-odd-name.png" } << Action::Open << "-odd-name.png";
    // After "--" nothing counts as an option, so "--help" is opened as a name.
    QTest::newRow("-- before --help") << QStringList { "--", "--help" } << Action::Open << "--help";
    // An unknown piece starting with "-" in first place is refused, and the command line is left
    // empty.
    QTest::newRow("unknown option") << QStringList { "-odd-name.png" } << Action::Refuse << "";
    // Only the first piece is checked for a leading "-"; a later one is simply joined onto the
    // name.
    QTest::newRow("a later piece starting with -")
        << QStringList { "my", "-picture.bmp" } << Action::Open << "my -picture.bmp";
}

// The command line after Qt's own options: a picture, --help, --version, or -- before a picture
// whose name starts with "-".
void TestMainWindow::startupArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartupArguments::Action, action);
    QFETCH(QString, commandLine);
    const StartupArguments parsed = StartupArguments::Parse(arguments);
    QCOMPARE(parsed.action, action);
    QCOMPARE(parsed.commandLine, commandLine);
    // There is a problem text exactly when the arguments are refused.
    const bool refused = action == StartupArguments::Action::Refuse;
    QCOMPARE(!parsed.problem.isEmpty(), refused);
    // When refused, the problem text must quote the offending first argument.
    QVERIFY(!refused || parsed.problem.contains(arguments.first()));
}

// Bytes that form valid UTF-8 are read as UTF-8. Any invalid sequence makes the whole input fall
// back to Windows-1252, one character per byte.
void TestMainWindow::textCodec_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("abc") << "abc";
    QTest::newRow("utf-8 accent") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("utf-8 emoji") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
    // A lone 0xE9 is not valid UTF-8, so the fallback reads it as é.
    QTest::newRow("windows-1252 accent") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
    QTest::newRow("windows-1252 euro") << QByteArray("\x80") << QStringLiteral("\u20ac");
    // A lead byte with nothing after it is a cut sequence and is read through the fallback.
    QTest::newRow("cut utf-8 sequence") << QByteArray("\xc3") << QStringLiteral("\u00c3");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af");
    // Encoded surrogate halves are refused as UTF-8. All three bytes then map one by one, and 0x80
    // becomes the euro sign.
    QTest::newRow("surrogate half") << QByteArray("\xed\xa0\x80")
                                    << QStringLiteral("\u00ed\u00a0\u20ac");
    // The NUL stays in the middle of the text. The QByteArray is built with an explicit size of 3,
    // so the array is not cut at the zero byte.
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + "b");
}

void TestMainWindow::textCodec()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(TextCodec::FromBytes(std::string_view(bytes.constData(), bytes.size())), text);
    // Utf8Length must give the same count as converting the text to UTF-8, which is what the
    // length label relies on.
    QCOMPARE(TextCodec::Utf8Length(text), text.toUtf8().size());
}

// The caption is the percent done, floored, then the time left as minutes:seconds. The time left
// is seconds * (length - position) / position, with half rounded to even.
void TestMainWindow::encodeCaption_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("caption");
    // One of three bytes: 100 / 3 floors to 33%. Zero seconds spent gives 0:00 left.
    QTest::newRow("start") << qint64(1) << qint64(3) << qint64(0) << "33%  0:00";
    QTest::newRow("58 of 100") << qint64(58) << qint64(100) << qint64(0) << "58%  0:00";
    // 1 / 4 * (6 - 4) = 0.5 seconds, which rounds to 0.
    QTest::newRow("left 0.5 reads 0:00") << qint64(4) << qint64(6) << qint64(1) << "66%  0:00";
    // 5 / 4 * 2 = 2.5 seconds, which rounds to 2, not 3.
    QTest::newRow("left 2.5 reads 0:02") << qint64(4) << qint64(6) << qint64(5) << "66%  0:02";
    // 119 / 4 * 2 = 59.5 seconds, which rounds to 60, shown as 1:00.
    QTest::newRow("left 59.5 reads 1:00") << qint64(4) << qint64(6) << qint64(119) << "66%  1:00";
    // 58 bytes left at 135 / 42 seconds a byte: 186.4 seconds.
    QTest::newRow("3:06 left") << qint64(42) << qint64(100) << qint64(135) << "42%  3:06";
    // Minutes are not wrapped into hours: 400 / 10 * 990 = 39600 seconds, which is 660 minutes.
    QTest::newRow("an hour and more") << qint64(10) << qint64(1000) << qint64(400) << "1%  660:00";
}

// EncodeCaption is static, so no window or run is needed.
void TestMainWindow::encodeCaption()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);
    QFETCH(qint64, seconds);
    QFETCH(QString, caption);
    QCOMPARE(Progress::EncodeCaption(position, length, seconds), caption);
}

// Each row gives a font stretch, a text length and a resolution, then the size label expected.
void TestMainWindow::labelsNeverCut_data()
{
    QTest::addColumn<int>("stretch"); // the font's width, in percent
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("size");
    // 49149 bytes at resolution 128: the largest picture.
    const QString largest = QStringLiteral("16384 x 16384 pixels (268435456 total)");
    // 49149 bytes: 16383 + 1 = 16384, sqrt 16384 = 128, and 128 * 128 = 16384, the largest side.
    QTest::newRow("system font, largest picture") << 100 << 49149 << "128" << largest;
    QTest::newRow("wide font, largest picture") << 200 << 49149 << "128" << largest;
    QTest::newRow("wide font, a picture beyond the largest")
        << 200 << 100000 << "510"
        << "93330 x 93330 pixels (8710488900 total)";
    // A side of 6000000000 and a total past the 32-bit range must be printed correctly. The total
    // is shown in exponent form.
    QTest::newRow("wide font, a resolution far beyond")
        << 200 << 10 << "2000000000"
        << "6000000000 x 6000000000 pixels (3.6e+19 total)";
    QTest::newRow("wide font, small picture") << 200 << 10 << "1"
                                              << "3 x 3 pixels (9 total)";
}

// The labels are never cut: where the font needs it, the window and its full-width controls
// widen, and every control keeps its place and height in twips.
void TestMainWindow::labelsNeverCut()
{
    QFETCH(int, stretch);
    QFETCH(int, bytes);
    QFETCH(QString, resolution);
    QFETCH(QString, size);
    const QFont systemFont = QApplication::font();
    QFont font = systemFont;
    font.setStretch(stretch);
    // The application font is changed only while the window is built, so the window takes the
    // stretched font. It is set back right away so the other tests keep the system font.
    QApplication::setFont(font);
    frmMain w;
    QApplication::setFont(systemFont);
    w.Form_Load();
    // 3744 twips is the width from the form layout, before any widening for the font.
    const int laidOut = Twips::ToPixelsX(3744, &w);
    // Measured right after Form_Load, before any text is set, so it is the width the window opens
    // with.
    const int widestLargest = w.width(); // as it opens: fit for the largest picture

    Ui(w).txtInput->setPlainText(QString(bytes, QLatin1Char('x')));
    Ui(w).txtResolution->setText(resolution);
    QCOMPARE(Ui(w).lblSize->text(), QStringLiteral("Size of Picture: ") + size);

    // The window only ever grows past its laid-out width to fit a label; it never shrinks below
    // it.
    QVERIFY(w.width() >= laidOut);
    QCOMPARE(w.minimumWidth(), w.maximumWidth()); // still not resizable by the user
    for (QLabel* label : { Ui(w).Label1, Ui(w).Label2, Ui(w).lblSize, Ui(w).lblLength }) {
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        QVERIFY2(label->geometry().right() < w.width(), qPrintable(label->objectName()));
    }
    // Every full-width control is expected to grow by this same number of pixels.
    const int extra = w.width() - laidOut;
    // On a screen lower than the window (the offscreen screen at scale 2), the input box gives
    // up height and the controls below it move up by as much; elsewhere nothing moves.
    const int givenUp = Twips::ToPixelsY(2652, &w) - Ui(w).txtInput->height();
    QVERIFY(givenUp >= 0);
    // On a screen that holds the window's laid-out height plus 60 pixels, the input box gives up
    // nothing.
    if (w.screen()->availableGeometry().height() >= Twips::ToPixelsY(6504, &w) + 60)
        QCOMPARE(givenUp, 0);
    struct Place {
        QWidget* control;
        // Values from the form layout, in twips, converted below for this window's screen.
        int top, width, height; // twips
    };
    const Place places[] = {
        { Ui(w).txtInput, 0, 3732, 2652 },
        { Ui(w).txtResolution, 3000, 3732, 288 },
        { Ui(w).txtOffset, 3720, 3732, 288 },
        { Ui(w).cmdGenerate, 4800, 3732, 492 },
        { Ui(w).cmdStop, 4800, 3732, 492 },
        { Ui(w).cmdSave, 5400, 3732, 492 },
        { Ui(w).cmdLoad, 6000, 3732, 492 },
    };
    for (const Place& p : places) {
        const bool box = p.control == Ui(w).txtInput;
        // The input box keeps its top and loses height; every control below it keeps its height
        // and moves up by the same amount.
        const QRect expected(Twips::ToPixels(QPointF(0, p.top), &w) - QPoint(0, box ? 0 : givenUp),
            QSize(Twips::ToPixelsX(p.width, &w) + extra,
                Twips::ToPixelsY(p.height, &w) - (box ? givenUp : 0)));
        QCOMPARE(p.control->geometry(), expected);
    }
    for (QLabel* label : { Ui(w).Label1, Ui(w).Label2, Ui(w).lblSize, Ui(w).lblLength })
        QCOMPARE(label->x(), 0);
    QCOMPARE(w.height(), Twips::ToPixelsY(6504, &w) - givenUp);

    // The window is at least as wide as the largest picture's label needs, always.
    QVERIFY(w.width() >= widestLargest);
    // For labels no longer than the largest picture's, the width it opened with already fits them,
    // so the window must not widen at all.
    if (size.size() <= QStringLiteral("16384 x 16384 pixels (268435456 total)").size())
        QCOMPARE(w.width(), widestLargest);
}

// Each row gives the text length, the two boxes, then the Generate! state, the start of the reason
// and which boxes are wrong.
void TestMainWindow::settingsCheck_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("why"); // the start of the reason
    QTest::addColumn<bool>("resolutionWrong");
    QTest::addColumn<bool>("offsetWrong");
    const QString resolution = QStringLiteral("The resolution must be");
    const QString offset = QStringLiteral("The offset must be");
    const QString largest = QStringLiteral("The picture would be");
    QTest::newRow("one byte") << qint64(1) << "1" << "0" << true << "" << false << false;
    QTest::newRow("no text") << qint64(0) << "1" << "0" << false << "Type or paste" << false
                             << false;
    // The reasons come in a fixed order: the resolution first, then the offset, then missing text,
    // then a picture too large. Every wrong box is flagged, even when its reason is not the one
    // shown.
    QTest::newRow("no text, both wrong: the resolution first")
        << qint64(0) << "0" << "255" << false << resolution << true << true;
    QTest::newRow("offset wrong before no text")
        << qint64(0) << "1" << "-1" << false << offset << false << true;
    // 805306365 bytes: 268435455 + 1 = 268435456, which is 16384 squared, so it just fits at
    // resolution 1.
    QTest::newRow("largest text at resolution 1")
        << qint64(805306365) << "1" << "0" << true << "" << false << false;
    // One more byte needs 268435457 pixels, a side of 16385. The reason is the size, and the fault
    // is put on the resolution box.
    QTest::newRow("one byte more") << qint64(805306366) << "1" << "0" << false << largest << true
                                   << false;
    // Too large and a bad offset: the offset reason comes first, but the resolution box is flagged
    // as well.
    QTest::newRow("too large, offset wrong too")
        << qint64(805306366) << "1" << "300" << false << offset << true << true;
    // Blanks around the numbers are accepted, and "1e1" counts as the whole number 10.
    QTest::newRow("blanks around numbers") << qint64(3) << " 2 " << " 7" << true << "" << false
                                           << false;
    QTest::newRow("exponent") << qint64(3) << "1e1" << "0" << true << "" << false << false;
}

// The checks that offer Generate! as a pure function: the first reason that holds, and every box
// that is wrong.
void TestMainWindow::settingsCheck()
{
    QFETCH(qint64, length);
    QFETCH(QString, resolution);
    QFETCH(QString, offset);
    QFETCH(bool, enabled);
    QFETCH(QString, why);
    QFETCH(bool, resolutionWrong);
    QFETCH(bool, offsetWrong);
    // CheckSettingsOf takes the length as a qint64, so a length past the int range can be checked
    // without building that much text.
    const SettingsCheck check = CheckSettingsOf(length, resolution, offset);
    QCOMPARE(check.enabled, enabled);
    QVERIFY2(why.isEmpty() ? check.why.isEmpty() : check.why.startsWith(why),
        qPrintable(check.why));
    QCOMPARE(check.resolutionWrong, resolutionWrong);
    QCOMPARE(check.offsetWrong, offsetWrong);
}

// Each row names a control, phrases its tool tip must contain, and phrases it must not contain.
void TestMainWindow::toolTipsSayWhatIsTrue_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("never");
    const QStringList resolution { "whole number from 1 to 510", "pixels" };
    const QStringList offset { "whole number from 0 to 254", "no encryption",
        "Protect with Passphrase" };
    QTest::newRow("text box") << "txtInput"
                              << QStringList { "16384 x 16384 pixels", "805,306,365 bytes",
                                     "Ctrl-Enter" }
                              << QStringList { "free memory" };
    QTest::newRow("resolution label") << "Label1" << resolution << QStringList { "255" };
    QTest::newRow("resolution box") << "txtResolution" << resolution << QStringList { "255" };
    QTest::newRow("offset label") << "Label2" << offset << QStringList { "Encryption," };
    QTest::newRow("offset box") << "txtOffset" << offset << QStringList { "Encryption," };
}

// The tips say what is true: the ranges the checks take, that the offset is a shift and no
// encryption (and where the protection is), the largest picture and text.
void TestMainWindow::toolTipsSayWhatIsTrue()
{
    QFETCH(QString, control);
    QFETCH(QStringList, says);
    QFETCH(QStringList, never);
    // A window without Form_Load is enough: the tool tips are already set when the window is
    // built.
    frmMain w;
    auto* widget = w.findChild<QWidget*>(control);
    QVERIFY(widget);
    const QString tip = widget->toolTip();
    for (const QString& phrase : says)
        QVERIFY2(tip.contains(phrase), qPrintable(tip));
    for (const QString& phrase : never)
        QVERIFY2(!tip.contains(phrase), qPrintable(tip));
}

// Each row gives the screen's free area, the window's number and the top left expected, for a 300
// x 500 frame and steps of 30 x 30.
void TestMainWindow::cascadePosition_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("number");
    QTest::addColumn<QPoint>("position");
    const QRect screen(0, 0, 1280, 800);
    // A 300 x 500 frame, steps of 30: centred at (489, 149), room for five steps down.
    QTest::newRow("first: centred") << screen << 0 << QPoint(489, 149);
    QTest::newRow("second: a step down and right") << screen << 1 << QPoint(519, 179);
    QTest::newRow("fourth") << screen << 3 << QPoint(579, 239);
    // Number 5: 149 + 5 * 30 = 299, and 299 + 500 = 799, the last row on an 800-high screen.
    QTest::newRow("the last that fits") << screen << 5 << QPoint(639, 299);
    // Number 6 would reach 829, past the bottom, so the count wraps round (6 becomes 0) and the
    // window goes back to the centre.
    QTest::newRow("starts over at the centre") << screen << 6 << QPoint(489, 149);
    QTest::newRow("and goes on") << screen << 7 << QPoint(519, 179);
    // Free areas that do not start at 0 work the same way: x 1919 - 150 + 30 = 1799.
    QTest::newRow("a screen to the right") << QRect(1280, 0, 1280, 800) << 1 << QPoint(1799, 179);
    // When the frame is larger than the screen, the top left is held at the area's own top left
    // for any number.
    QTest::newRow("a screen smaller than the window: its top left stays on it")
        << QRect(0, 0, 200, 300) << 2 << QPoint(0, 0);
}

// Position is static, so the arithmetic is tested with no real screen.
void TestMainWindow::cascadePosition()
{
    QFETCH(QRect, available);
    QFETCH(int, number);
    QFETCH(QPoint, position);
    QCOMPARE(WindowCascade::Position(available, QSize(300, 500), number, QPoint(30, 30)), position);
}

// A second window opens a step down and right of the first, not over it; the place of a window
// that closed is taken again by the next one.
void TestMainWindow::secondWindowOpensOffset()
{
    // The process id in the prefix keeps the window places taken by this run apart from those of
    // any other run or of the user.
    const QString prefix = QStringLiteral("tintscribe-test-%1-").arg(QCoreApplication::applicationPid());
    // The fixture's window took a place under the user's prefix, so it is removed before windows
    // take places under the test prefix.
    delete mWindow; // the test's own, opened with the user's places
    mWindow = nullptr;
    auto first = std::make_unique<frmMain>();
    // UseCascade comes before Form_Load because the place is chosen when the window loads.
    first->UseCascade(prefix);
    first->Form_Load();
    frmMain second;
    second.UseCascade(prefix);
    second.Form_Load();
    const QPoint step = second.pos() - first->pos();
    // The windows step down and right from the centre of the screen; a screen with no room for
    // a step (the offscreen screen at scale 2 is hardly larger than the window) keeps each
    // window's top left on it.
    const QRect available = first->screen()->availableGeometry();
    const QSize frame = first->frameGeometry().size();
    // 360 twips is the smallest step taken; there is room for steps only if two of them fit on
    // each side of the centred frame.
    const int leastStep = Twips::ToPixelsY(360, first.get());
    const bool roomForSteps = (available.width() - frame.width()) / 2 >= 2 * leastStep
        && (available.height() - frame.height()) / 2 >= 2 * leastStep;
    if (roomForSteps) {
        QVERIFY2(step.x() > 0 && step.x() == step.y(),
            qPrintable(QStringLiteral("%1, %2").arg(step.x()).arg(step.y())));
    } else {
        QVERIFY(available.contains(first->pos()));
        QVERIFY(available.contains(second.pos()));
    }
    const QPoint firstPlace = first->pos();
    // Deleting the first window gives up its place before the third one loads.
    first.reset();
    frmMain third;
    third.UseCascade(prefix);
    third.Form_Load();
    // The third window takes place 0, which the first one held.
    QCOMPARE(third.pos(), firstPlace);
    // Held by a name the system frees with the program: no file is left behind.
    WindowCascade taken(prefix);
    // Places 0 and 1 are held by the third and second windows, so the next claim gets number 2.
    QCOMPARE(taken.Number(), 2);
}

// QTEST_MAIN provides main, which builds the QApplication that every widget here needs, then runs
// each private slot in order of declaration.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
