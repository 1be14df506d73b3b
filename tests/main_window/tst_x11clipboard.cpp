// SPDX-License-Identifier: MIT
// The clipboard between programs, under a real X server: an Xvfb of the test's own on a free
// display, and xclip as the other program. A picture copied in the preview is read by xclip and
// decodes with tintscribe-cli; a picture that xclip holds is pasted into the main window.
// Without Xvfb or xclip (packages xvfb and xclip) the test says so and is skipped.

#include "main_window/frmmain.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "fixtures/picture_files.h"
#include "main_window/window_driver.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// CTest reads this exit status as "skipped".
constexpr int kSkipped = 77;

const QString kText = QStringLiteral("Between programs: caf\u00e9, \u6f22\u5b57, \U0001F600\n");

// Waits for a process while this program's events run: it may be the clipboard's owner that the
// process is asking.
bool Finished(QProcess& process, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(10);
    return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

class TestX11Clipboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copiedPictureReadByAnotherProgram_data();
    void copiedPictureReadByAnotherProgram();
    void pictureOfAnotherProgramPasted();
    void pasteKeysWithAnEmptyClipboard_data();
    void pasteKeysWithAnEmptyClipboard();

private:
    QByteArray Xclip(const QStringList& arguments);

    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
};

void TestX11Clipboard::init()
{
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    mWindow = new frmMain();
    mWindow->Form_Load();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow));
}

void TestX11Clipboard::cleanup()
{
    delete mWindow;
    mWindow = nullptr;
}

// What xclip writes to its standard output (null when it fails).
QByteArray TestX11Clipboard::Xclip(const QStringList& arguments)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), arguments);
    if (!Finished(xclip)) {
        qWarning("xclip %s: %s", qPrintable(arguments.join(' ')),
            xclip.readAllStandardError().constData());
        return {};
    }
    const QByteArray out = xclip.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

void TestX11Clipboard::copiedPictureReadByAnotherProgram_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::newRow("PNG") << QStringLiteral("image/png");
    QTest::newRow("bitmap") << QStringLiteral("image/bmp");
}

void TestX11Clipboard::copiedPictureReadByAnotherProgram()
{
    QFETCH(QString, flavour);
    Ui(mWindow).txtInput->setPlainText(kText);
    Ui(mWindow).txtResolution->setText(QStringLiteral("2"));
    Ui(mWindow).txtOffset->setText(QStringLiteral("11"));
    Ui(mWindow).cmdGenerate->click();
    frmPreview* preview = mWindow->Preview();
    QVERIFY(preview->isVisible());
    const QImage picture = preview->canvas().Image().convertToFormat(QImage::Format_RGB32);

    preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);

    const QByteArray targets
        = Xclip({ QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("TARGETS"), QStringLiteral("-o") });
    QVERIFY2(targets.contains("image/png") && targets.contains("image/bmp"), targets.constData());
    QVERIFY2(!targets.contains("image/jpeg"), targets.constData());

    const QByteArray bytes
        = Xclip({ QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            flavour, QStringLiteral("-o") });
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), picture);
    const QString file = mDir.filePath(QStringLiteral("from the clipboard.") + flavour.mid(6));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();

    QProcess cli;
    cli.start(QStringLiteral(TINTSCRIBE_CLI), { QStringLiteral("decode"), file });
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QCOMPARE(cli.readAllStandardOutput(), kText.toUtf8());
}

void TestX11Clipboard::pictureOfAnotherProgramPasted()
{
    const QString file = mDir.filePath(QStringLiteral("other program.png"));
    QFile png(file);
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.write(PictureFiles::Png(MakePicture(kText.toUtf8(), 3, 200)));
    png.close();

    // xclip holds the picture in the foreground until another program takes the clipboard.
    QGuiApplication::clipboard()->clear();
    QProcess xclip;
    const auto stop = qScopeGuard([&xclip] {
        xclip.terminate();
        xclip.waitForFinished(10000);
    });
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
            QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), file });
    QVERIFY(xclip.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->formats().contains(
                                 QStringLiteral("image/png")),
        20000);

    Ui(mWindow).txtInput->setPlainText(QStringLiteral("keep me"));
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
    Ui(mWindow).txtInput->setFocus();
    MessageBoxAnswerer unexpected;
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(finished.count(), 1);
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));
    QCOMPARE(mWindow->InputText(), kText);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QStringLiteral("3"));
    QCOMPARE(Ui(mWindow).txtOffset->text(), QStringLiteral("200"));
}

namespace {

// An Xvfb on a display it picks itself (-displayfd), started before the application connects.
struct XServer {
    pid_t pid = -1;
    QByteArray display;
};

XServer StartXvfb(const QString& program)
{
    int ready[2];
    if (pipe(ready) != 0)
        return {};
    const QByteArray path = QFile::encodeName(program);
    const std::string fd = std::to_string(ready[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        execl(path.constData(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
            "0", "1280x1024x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    XServer server;
    server.pid = pid;
    // It writes the display's number and a line break once it takes connections.
    QByteArray number;
    pollfd wait { ready[0], POLLIN, 0 };
    while (!number.endsWith('\n') && poll(&wait, 1, 20000) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.endsWith('\n')) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return {};
    }
    server.display = ':' + number.trimmed();
    return server;
}

} // namespace

void TestX11Clipboard::pasteKeysWithAnEmptyClipboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
}

// An X clipboard that nobody owns offers data of no format at all; Qt's own text box ended the
// program on it. The paste keys do nothing there, and the text stays.
void TestX11Clipboard::pasteKeysWithAnEmptyClipboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QGuiApplication::clipboard()->clear();
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()
        && QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("typed"));
    Ui(mWindow).txtInput->moveCursor(QTextCursor::End);
    Ui(mWindow).txtInput->setFocus();
    QTest::keyClick(Ui(mWindow).txtInput, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(Ui(mWindow).txtInput, QStringLiteral("!"));
    QCOMPARE(mWindow->InputText(), QStringLiteral("typed!"));
    QVERIFY(!mWindow->HasPreview());
}

int main(int argc, char* argv[])
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xvfb.isEmpty() || xclip.isEmpty()) {
        std::printf("Xvfb or xclip is not installed (packages xvfb, xclip): skipped\n");
        return kSkipped;
    }
    const XServer server = StartXvfb(xvfb);
    if (server.pid < 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", server.display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 1;
    {
        QApplication app(argc, argv);
        TemporaryUserSettings settings;
        TestX11Clipboard test;
        status = QTest::qExec(&test, argc, argv);
    }
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    return status;
}

#include "tst_x11clipboard.moc"
