// SPDX-License-Identifier: MIT
// The main window on a real display server, with a real window manager where there is one: every
// run ends with the main window shown normally and in front, with the focus, whatever order the
// window manager carries out the requests in; the preview stands 100 twips right of it; Save! and
// Load! work. Run by run_under_x11.sh (X11, TINTSCRIBE_WM names the window manager) and by
// tests/wayland/check_wayland.sh (Wayland, which places no windows and reports no minimizing).

#include "dialogs/dialogdriver.h"
#include "main_window/window_driver.h"
#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/windowplacement.h"
#include "display/twips.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void screenAsExpected();
    void runsEndShownNormallyInFront_data();
    void runsEndShownNormallyInFront();
    void minimizedDuringTheRun();
    void keptShownOnWayland();
    void saveAndLoad();
    void mainWindowWithinTheScreen();
    void previewWithinTheScreen_data();
    void previewWithinTheScreen();

private:
    bool IsX11() const { return QGuiApplication::platformName() == QLatin1String("xcb"); }
    bool HasWindowManager() const { return IsX11() && qgetenv("TINTSCRIBE_WM") != "none"; }
    // The window manager's word for a window's state ("Normal", "Iconic"), from the X server.
    static QString WmState(const QWidget* window);
    QString WritePicture(const QByteArray& text, const QString& name);
    // The window is back: normal, in front with the focus, the preview beside it.
    void VerifyInFront(frmMain& w);
    // A new main window, loaded (decoding the picture `commandLine` names, if any) and shown;
    // false when it is not exposed. `framePerBlock`: events run between any two blocks.
    bool OpenWindow(const QString& commandLine = {}, bool framePerBlock = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The time the window's minimize rule reads: it moves only when a test moves it.
    std::chrono::steady_clock::time_point mNow;
    // The main window was minimized (by the window manager) since the test last looked.
    bool mSawMinimized = false;

    std::unique_ptr<frmMain> mWindow;
    QTemporaryDir mDir;
};

void TestDesktop::initTestCase()
{
    qInfo("platform %s, window manager %s, %g dots per inch, scale %g",
        qPrintable(QGuiApplication::platformName()), qgetenv("TINTSCRIBE_WM").constData(),
        QGuiApplication::primaryScreen()->logicalDotsPerInch(),
        QGuiApplication::primaryScreen()->devicePixelRatio());
}

void TestDesktop::cleanup()
{
    DialogDriver::CancelWatches();
    mWindow.reset();
}

QString TestDesktop::WmState(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("WM_STATE") });
    if (!xprop.waitForFinished(5000))
        return QStringLiteral("(xprop did not answer)");
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("window state: "));
    return at < 0 ? out.trimmed() : out.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString TestDesktop::WritePicture(const QByteArray& text, const QString& name)
{
    const QString path = mDir.filePath(name);
    return MakePicture(text, 2, 3).save(path, "BMP") ? path : QString();
}

bool TestDesktop::OpenWindow(const QString& commandLine, bool framePerBlock)
{
    mWindow = std::make_unique<frmMain>();
    if (framePerBlock)
        mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
    mWindow->SetTimeSource([this] { return mNow; });
    mSawMinimized = false;
    mWindow->installEventFilter(this);
    mWindow->Form_Load(commandLine);
    mWindow->show();
    return QTest::qWaitForWindowExposed(mWindow.get());
}

bool TestDesktop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mWindow.get() && event->type() == QEvent::WindowStateChange
        && mWindow->isMinimized())
        mSawMinimized = true;
    return QObject::eventFilter(watched, event);
}

void TestDesktop::VerifyInFront(frmMain& w)
{
    // A minimize the run asked for is carried out by the window manager, during the run or
    // after it (late_wm: 300 ms late); the window is back once it has been.
    const auto* placement = w.findChild<WindowPlacement*>();
    if (HasWindowManager() && placement && placement->MinimizeAsked())
        QTRY_VERIFY_WITH_TIMEOUT(mSawMinimized, 10000);
    QTRY_VERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
    QTRY_VERIFY(w.windowHandle()->isExposed());
    QVERIFY(w.Preview()->isVisible());
    // Wayland gives the focus as the compositor sees fit, and places windows itself.
    if (!IsX11())
        return;
    QTRY_VERIFY(w.isActiveWindow());
    QVERIFY(w.isAncestorOf(QApplication::focusWidget()));
    if (HasWindowManager())
        QCOMPARE(WmState(&w), QStringLiteral("Normal"));
    // The preview's frame: its top at the main window's, 100 twips right of its right edge, once
    // the window manager has framed and placed both.
    const auto beside = [&w] {
        const QRect main = w.frameGeometry();
        const QRect preview = w.Preview()->frameGeometry();
        return preview.top() == main.top()
            && preview.left() == main.left() + main.width() + Twips::ToPixelsX(100, &w);
    };
    QTRY_VERIFY2(beside(),
        qPrintable(QStringLiteral("preview at %1,%2, main window at %3,%4 %5 wide")
                       .arg(w.Preview()->frameGeometry().left())
                       .arg(w.Preview()->frameGeometry().top())
                       .arg(w.frameGeometry().left())
                       .arg(w.frameGeometry().top())
                       .arg(w.frameGeometry().width())));
}

// The screen the test was started for. Qt lays windows out in device-independent pixels at 96
// to the inch and scales them to the screen: on a 144-dpi screen 1.5 device pixels to one, so a
// twip is still 1/1440 inch there (10 twips to the device pixel).
void TestDesktop::screenAsExpected()
{
    const QByteArray dpi = qgetenv("TINTSCRIBE_EXPECT_DPI");
    if (dpi.isEmpty())
        QSKIP("no screen resolution asked for");
    const QScreen* screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->logicalDotsPerInch() * screen->devicePixelRatio(), dpi.toDouble());
    frmMain w;
    QCOMPARE(Twips::PerPixelX(&w) / w.devicePixelRatio(), 1440 / dpi.toDouble());
}

void TestDesktop::runsEndShownNormallyInFront_data()
{
    QTest::addColumn<QString>("run");
    QTest::newRow("Generate!") << "generate";
    QTest::newRow("decoding a picture") << "decode";
    QTest::newRow("decoding at start-up") << "start-up";
}

// Short runs (the window's clock stands still: no minimize is asked) end with the window shown
// normally and in front; several times over.
void TestDesktop::runsEndShownNormallyInFront()
{
    QFETCH(QString, run);
    const QString path = WritePicture("tiny", QStringLiteral("tiny.bmp"));
    QVERIFY(!path.isEmpty());
    for (int i = 0; i < 4; ++i) {
        MessageBoxAnswerer unexpected;
        mSawMinimized = false;
        if (run == QLatin1String("start-up") || !mWindow) {
            QVERIFY(OpenWindow(run == QLatin1String("start-up") ? path : QString()));
        }
        frmMain& w = *mWindow;
        if (run == QLatin1String("generate")) {
            Ui(w).txtInput->setPlainText(QStringLiteral("abc %1").arg(i));
            Ui(w).cmdGenerate->click();
        } else if (run == QLatin1String("decode")) {
            w.DecodePicture(path);
        }
        QCOMPARE(w.InputText(),
            run == QLatin1String("generate") ? QStringLiteral("abc %1").arg(i)
                                             : QStringLiteral("tiny"));
        VerifyInFront(w);
        QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    }
}

// While a run works past its first moment, the window manager has the main window minimized;
// afterwards it is back.
void TestDesktop::minimizedDuringTheRun()
{
    if (!HasWindowManager())
        QSKIP("only a window manager minimizes windows and says so");
    QVERIFY(OpenWindow({}, true));
    frmMain& w = *mWindow;
    QString during;
    bool lasted = false;
    MessageBoxAnswerer watcher;
    watcher.onPoll = [&] {
        if (!during.isEmpty() || !w.IsBusy())
            return;
        if (!lasted) {
            lasted = true;
            mNow += WindowPlacement::kMinimizeAfter; // the run has lasted long enough
            return;
        }
        // Held in the first pass until the window manager has carried the minimize out.
        QDeadlineTimer deadline(5000);
        do {
            during = WmState(&w);
            if (during == QLatin1String("Iconic"))
                break;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
    };
    Ui(w).txtInput->setPlainText(QString(3000, QLatin1Char('m')));
    Ui(w).cmdGenerate->click();
    QCOMPARE(during, QStringLiteral("Iconic"));
    VerifyInFront(w);
}

// Wayland lets no program restore its own window: there a run leaves the window as it is.
void TestDesktop::keptShownOnWayland()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QSKIP("only on Wayland");
    QVERIFY(OpenWindow({}, true));
    frmMain& w = *mWindow;
    int busyPasses = 0, minimized = 0;
    MessageBoxAnswerer watcher;
    watcher.onPoll = [&] {
        if (!w.IsBusy())
            return;
        ++busyPasses;
        if (w.isMinimized())
            ++minimized;
    };
    Ui(w).txtInput->setPlainText(QString(300, QLatin1Char('w')));
    Ui(w).cmdGenerate->click();
    QVERIFY(busyPasses > 10);
    QCOMPARE(minimized, 0);
    VerifyInFront(w);
}

// Generate!, Save! and Load! through the real dialogs.
void TestDesktop::saveAndLoad()
{
    QVERIFY(OpenWindow());
    frmMain& w = *mWindow;
    const QString text = QStringLiteral("Saved and loaded on a real desktop: \u00e9\u6f22\n2nd");
    Ui(w).txtInput->setPlainText(text);
    Ui(w).txtResolution->setText(QStringLiteral("4"));
    Ui(w).cmdGenerate->click();
    QVERIFY(Ui(w).cmdSave->isEnabled());

    const QString path = mDir.filePath(QStringLiteral("desktop.bmp"));
    DialogDriver::WhenShown<QFileDialog>(
        [path](QFileDialog* d) { DialogDriver::TypeAndAccept(d, path); });
    Ui(w).cmdSave->click();
    QVERIFY(QFile::exists(path));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), MakePicture(text.toUtf8(), 4, 0));

    Ui(w).txtInput->setPlainText(QStringLiteral("something else"));
    DialogDriver::WhenShown<QFileDialog>(
        [path](QFileDialog* d) { DialogDriver::TypeAndAccept(d, path); });
    Ui(w).cmdLoad->click();
    QCOMPARE(w.InputText(), text);
    QCOMPARE(Ui(w).txtResolution->text(), QStringLiteral("4"));
    VerifyInFront(w);
}

// The window opens within the screen's available area with every button on it, also on a screen
// lower than the window as laid out (the input box gives up height then).
void TestDesktop::mainWindowWithinTheScreen()
{
    QVERIFY(OpenWindow());
    frmMain& w = *mWindow;
    const QRect area = w.screen()->availableGeometry();
    // Placed by the window manager (framed or not, as it chooses).
    if (HasWindowManager())
        QTRY_VERIFY(area.contains(w.frameGeometry()));
    const QRect frame = w.frameGeometry();
    const QString where = QStringLiteral("window %1,%2 %3x%4 in %5x%6")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(area.width())
                              .arg(area.height());
    const QRect load(Ui(w).cmdLoad->mapToGlobal(QPoint(0, 0)), Ui(w).cmdLoad->size());
    QVERIFY2(area.contains(load), qPrintable(where));
    if (HasWindowManager())
        QVERIFY2(area.contains(frame), qPrintable(where));
    QVERIFY(Ui(w).txtInput->height() >= 3 * Ui(w).txtInput->fontMetrics().lineSpacing());
}

void TestDesktop::previewWithinTheScreen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("atTheRightEdge"); // the main window
    QTest::newRow("one block") << "Hi" << 1 << false;
    QTest::newRow("larger than the screen") << QString(3000, QLatin1Char('L')) << 60 << false;
    QTest::newRow("main window at the right edge") << "edge" << 20 << true;
}

// On a real desktop, the framed preview stays within the screen's available area and is at
// least 96 pixels a side inside, whatever the picture and wherever the main window stands.
void TestDesktop::previewWithinTheScreen()
{
    QFETCH(QString, text);
    QFETCH(int, resolution);
    QFETCH(bool, atTheRightEdge);
    QVERIFY(OpenWindow());
    frmMain& w = *mWindow;
    const QRect area = w.screen()->availableGeometry();
    if (atTheRightEdge) {
        const QPoint edge(area.right() - w.frameGeometry().width() + 1, area.top() + 40);
        w.move(edge);
        QTRY_COMPARE(w.frameGeometry().topLeft(), edge);
    }
    MessageBoxAnswerer unexpected;
    Ui(w).txtInput->setPlainText(text);
    Ui(w).txtResolution->setText(QString::number(resolution));
    Ui(w).cmdGenerate->click();
    QVERIFY(w.Preview()->isVisible());
    // Framed and placed.
    QTRY_VERIFY(area.contains(w.Preview()->frameGeometry())
        && (!HasWindowManager() || !atTheRightEdge
            || w.Preview()->frameGeometry().right() < w.frameGeometry().left()));
    const QRect preview = w.Preview()->frameGeometry();
    QVERIFY2(area.contains(preview),
        qPrintable(QStringLiteral("preview %1,%2 %3x%4 in %5x%6")
                       .arg(preview.x())
                       .arg(preview.y())
                       .arg(preview.width())
                       .arg(preview.height())
                       .arg(area.width())
                       .arg(area.height())));
    QVERIFY(w.Preview()->width() >= 96 && w.Preview()->height() >= 96);
    if (HasWindowManager() && atTheRightEdge)
        QVERIFY(preview.right() < w.frameGeometry().left());
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
