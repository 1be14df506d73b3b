// SPDX-License-Identifier: MIT
// The window's runs against tintscribe-cli doing the same work, the input box's own time to take
// a text, Esc during a run, and the largest text the input box handles well. Run it with
// QT_QPA_PLATFORM=offscreen (or on a real display); it prints figures and asserts nothing but
// that the round trips come back.
//
//   gui_bench runs [MB ...]      Generate! and decoding in the window, default 10 and 100 MB
//   gui_bench escape [MB]        Esc -> "Confirm Stop", during both runs, default 30 MB
//   gui_bench box [MB ...]       the input box alone, default 1 2 5 10 20 50 MB

#include "main_window/frmmain.h"
#include "main_window/main_controls.h"
#include "display/frmpreview.h"
#include "main_window/inputbox.h"
#include "main_window/text_codec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>

namespace {

// Text as people write it: lines of 56 bytes, or one line without a break.
QByteArray SampleText(qsizetype bytes, bool oneLine = false)
{
    const QByteArray line = oneLine
        ? QByteArray("The quick brown fox jumps over the lazy dog 0123456789. ")
        : QByteArray("The quick brown fox jumps over the lazy dog 0123456789.\n");
    QByteArray text = line.repeated(bytes / line.size() + 1);
    text.truncate(bytes);
    return text;
}

double Seconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e9; }

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// The quickest of `times` runs of the tool.
double TimeCli(const QStringList& arguments, int times = 3)
{
    double best = 1e9;
    for (int i = 0; i < times; ++i) {
        QProcess cli;
        QElapsedTimer timer;
        timer.start();
        cli.start(QStringLiteral(TINTSCRIBE_CLI), arguments);
        cli.waitForFinished(-1);
        best = std::min(best, Seconds(timer));
        if (cli.exitCode() != 0)
            std::printf("tintscribe-cli FAILED: %s\n", cli.readAllStandardError().constData());
    }
    return best;
}

// The input box takes a text: set, laid out and painted once.
double TakeText(frmMain& window, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    Ui(window).txtInput->setPlainText(text);
    Ui(window).txtInput->repaint();
    QCoreApplication::processEvents();
    return Seconds(timer);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A decoded text larger than the input box shows well is offered for saving instead. This
// answers the offer as a user would, at once: saves the text to `path` (through the real save
// dialog), or with an empty path lets it go.
class LargeTextAnswer : public QObject {
public:
    explicit LargeTextAnswer(QString path)
        : mPath(std::move(path))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // The note that names the file the text went to is read and closed.
            if (box->text().startsWith(QLatin1String("The decoded text"))) {
                QTimer::singleShot(0, box, [box] { box->accept(); });
                return false;
            }
            if (!box->text().startsWith(QLatin1String("The picture holds a text of")))
                return false;
            QTimer::singleShot(0, box, [this, box] {
                for (QAbstractButton* button : box->buttons()) {
                    const bool save = button->text().contains(QLatin1String("Save"));
                    if (save != mPath.isEmpty()) {
                        button->click();
                        return;
                    }
                }
            });
        } else if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(mPath);
                static_cast<QDialog*>(dialog)->accept();
            });
        }
        return false;
    }

private:
    QString mPath;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BenchRuns(const QList<double>& sizes)
{
    QTemporaryDir dir;
    std::printf("%-8s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "MB", "cli enc", "Generate!",
        "Gen!exact", "cli dec", "decode", "dec-box", "box@dec", "box take", "box read");
    for (const double mb : sizes) {
        const QByteArray bytes = SampleText(static_cast<qsizetype>(mb * 1e6));
        const QString text = QString::fromUtf8(bytes);
        const QString textFile = dir.filePath(QStringLiteral("text.txt"));
        const QString cliPicture = dir.filePath(QStringLiteral("cli.bmp"));
        const QString cliText = dir.filePath(QStringLiteral("cli.txt"));
        WriteFile(textFile, bytes);
        const double cliEncode
            = TimeCli({ QStringLiteral("encode"), QStringLiteral("-o"), cliPicture, textFile });
        const double cliDecode
            = TimeCli({ QStringLiteral("decode"), QStringLiteral("-o"), cliText, cliPicture });

        frmMain window;
        window.Form_Load();
        window.show();
        const QString savedText = dir.filePath(QStringLiteral("saved.txt"));
        QFile::remove(savedText);
        LargeTextAnswer answer(savedText);
        const double boxTake = TakeText(window, text);
        QElapsedTimer timer;
        timer.start();
        const QByteArray read = window.InputBytes();
        const double boxRead = Seconds(timer);

        // Generate! of a typed or pasted text: the text read out of the box, then the run.
        timer.restart();
        Ui(window).cmdGenerate->click();
        const double generate = Seconds(timer);
        const bool sameAsCli = window.Preview()->canvas().Image() == QImage(cliPicture);

        // Decoding, with the box taking the text at its end: the run's last pass of events
        // comes right before the decoded bytes go to the window, which turns them into text
        // (timed here on its own) and puts that into the box. Then Generate! of the decoded
        // bytes themselves.
        Ui(window).txtInput->clear();
        double lastPass = 0;
        QTimer passes;
        QObject::connect(&passes, &QTimer::timeout, [&] {
            if (window.IsBusy())
                lastPass = Seconds(timer);
        });
        passes.start(0);
        timer.restart();
        window.DecodePicture(cliPicture);
        const double decode = Seconds(timer);
        passes.stop();
        // A text beyond what the box shows well went to a file instead.
        const bool shown = !QFile::exists(savedText);
        const bool roundTrip = (shown ? window.InputBytes() : ReadFile(savedText)) == bytes;
        timer.restart();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        const QString asText = TextCodec::FromBytes(view);
        TextCodec::LineBreakStyle(view);
        const double toText = shown ? Seconds(timer) : 0;
        const double decodeWithoutBox = lastPass + toText;
        const double boxDecoded = decode - decodeWithoutBox;
        double generateExact = 0;
        if (shown) {
            timer.restart();
            Ui(window).cmdGenerate->click();
            generateExact = Seconds(timer);
        }

        std::printf("%-8g %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f  %s\n", mb,
            cliEncode, generate, generateExact, cliDecode, decode, decodeWithoutBox, boxDecoded,
            boxTake, boxRead,
            sameAsCli && roundTrip && read == bytes && asText == text
                ? (shown ? "same picture, same bytes" : "same picture, same bytes saved")
                : "DIFFERENT");
        std::fflush(stdout);
    }
    std::printf("seconds; Generate!: of a typed or pasted text, the box's read-out (box read) "
                "included; dec-box: decoding "
                "without the box taking the text;\nbox@dec: the box taking the decoded text; box "
                "take: the box taking the text "
                "typed or pasted; Gen!exact: Generate! of the decoded bytes\n"
                "A decoded text beyond what the box shows well is saved to a file instead: "
                "box@dec is then that save, and Gen!exact is not run.\n");
}

// Presses Esc from outside the run at random moments, as a person would, and times it until the
// "Confirm Stop" box is shown; each question is answered No, so the run goes on. Presses before
// the run's blocks begin (while the picture is read or cleared) are reported apart.
class EscapePresser : public QObject {
public:
    // `blocksOnly`: presses only once the run has begun its blocks.
    EscapePresser(frmMain& window, bool blocksOnly)
        : mWindow(window)
    {
        mClock.start();
        qApp->installEventFilter(this);
        // The blocks have begun once the run shows its progress in the caption.
        connect(&mPasses, &QTimer::timeout, this, [this, idle = window.windowTitle()] {
            if (mWindow.IsBusy() && mWindow.windowTitle() != idle && mFirstPass < 0)
                mFirstPass = mClock.nsecsElapsed();
        });
        mPasses.start(0);
        mThread = QThread::create([this, blocksOnly] {
            std::mt19937 random(12);
            std::uniform_int_distribution<int> pause(blocksOnly ? 1 : 3, blocksOnly ? 25 : 40);
            while (!mStop) {
                if (blocksOnly && mFirstPass < 0) {
                    QThread::usleep(200);
                    continue;
                }
                QThread::msleep(static_cast<unsigned long>(pause(random)));
                if (mWindow.IsBusy() && !mAsking) {
                    // A minimized window takes keys once it is back in front and active, as a
                    // person brings it back before pressing Esc. The press is timed from the
                    // moment it is posted, so the time it waits for the run's next pass of
                    // events counts.
                    if (!mFront) {
                        QMetaObject::invokeMethod(qApp, [this] {
                            mWindow.showNormal();
                            mWindow.activateWindow();
                            mFront = QTest::qWaitForWindowActive(&mWindow, 1000);
                        });
                        while (!mFront && !mStop && mWindow.IsBusy())
                            QThread::usleep(200);
                        continue;
                    }
                    mAsking = true;
                    mPressedAt = mClock.nsecsElapsed();
                    QMetaObject::invokeMethod(qApp, [this] {
                        if (!mWindow.isActiveWindow()) {
                            mFront = false;
                            mAsking = false;
                            return;
                        }
                        QTest::keyClick(Ui(mWindow).txtInput, Qt::Key_Escape);
                    });
                }
            }
        });
        mThread->start();
    }
    ~EscapePresser() override
    {
        mStop = true;
        mThread->wait();
        delete mThread;
    }
    // Milliseconds from the press to the box, for presses during the blocks and before them.
    QList<double> duringBlocks, beforeFirstPass;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* box = qobject_cast<QMessageBox*>(watched);
            if (box && box->windowTitle() == QLatin1String("Confirm Stop")) {
                const qint64 pressed = mPressedAt;
                const double latency = (mClock.nsecsElapsed() - pressed) / 1e6;
                (mFirstPass >= 0 && pressed >= mFirstPass ? duringBlocks : beforeFirstPass)
                    << latency;
                QTimer::singleShot(0, box, [this, box] {
                    box->button(QMessageBox::No)->click();
                    mAsking = false;
                });
            }
        }
        return false;
    }

private:
    frmMain& mWindow;
    QThread* mThread = nullptr;
    QElapsedTimer mClock;
    QTimer mPasses;
    std::atomic<qint64> mFirstPass { -1 };
    std::atomic<qint64> mPressedAt { 0 };
    std::atomic<bool> mStop { false };
    std::atomic<bool> mAsking { false };
    std::atomic<bool> mFront { false };
};

void BenchEscape(double mb)
{
    QTemporaryDir dir;
    const QByteArray bytes = SampleText(static_cast<qsizetype>(mb * 1e6));
    frmMain window;
    window.Form_Load();
    window.show();
    Ui(window).txtInput->setPlainText(QString::fromUtf8(bytes));
    const QString path = dir.filePath(QStringLiteral("escape.bmp"));
    LargeTextAnswer letGo { QString() };
    QList<double> encoding, preparing, decoding, loading;
    for (int i = 0; i < 16; ++i) {
        // Every other run, presses only once the blocks have begun, where they are short.
        const bool blocksOnly = i % 2 == 1;
        QTest::qWait(200);
        {
            EscapePresser presser(window, blocksOnly);
            Ui(window).cmdGenerate->click();
            encoding << presser.duringBlocks;
            preparing << presser.beforeFirstPass;
        }
        window.Preview()->canvas().SaveImage(path);
        // The window at rest, painted, as it is when a person starts the next run.
        QTest::qWait(200);
        {
            EscapePresser presser(window, blocksOnly);
            window.DecodePicture(path);
            decoding << presser.duringBlocks;
            loading << presser.beforeFirstPass;
        }
        Ui(window).txtInput->setPlainText(QString::fromUtf8(bytes)); // typed, for the next Generate!
    }
    for (const auto& [name, values] : { std::pair { "Generate!, its blocks", encoding },
             std::pair { "Generate!, clearing the picture", preparing },
             std::pair { "decoding, its blocks", decoding },
             std::pair { "decoding, reading the picture", loading } }) {
        std::printf("Esc -> Confirm Stop during %s (%.0f MB): %lld presses, median %.2f ms, "
                    "max %.2f ms\n",
            name, mb, static_cast<long long>(values.size()), Median(values),
            values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end()));
    }
}

// How the input box copes with a text: taking it, a keystroke at its start and at its end, and a
// page down.
void BenchBox(const QList<double>& sizes)
{
    std::printf("%-8s %-10s %9s %9s %9s %9s\n", "MB", "lines", "take s", "key@start", "key@end",
        "page down");
    for (const bool oneLine : { false, true }) {
        for (const double mb : sizes) {
            if (oneLine && mb > 10)
                continue;
            const QString text
                = QString::fromUtf8(SampleText(static_cast<qsizetype>(mb * 1e6), oneLine));
            frmMain window;
            window.Form_Load();
            window.show();
            const double take = TakeText(window, text);
            auto keys = [&](QTextCursor::MoveOperation where) {
                Ui(window).txtInput->moveCursor(where);
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < 10; ++i) {
                    QTest::keyClick(Ui(window).txtInput, Qt::Key_A);
                    Ui(window).txtInput->repaint();
                }
                return Seconds(timer) / 10 * 1e3;
            };
            const double atStart = keys(QTextCursor::Start);
            const double atEnd = keys(QTextCursor::End);
            Ui(window).txtInput->moveCursor(QTextCursor::Start);
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 10; ++i) {
                QTest::keyClick(Ui(window).txtInput, Qt::Key_PageDown);
                Ui(window).txtInput->repaint();
            }
            const double pageDown = Seconds(timer) / 10 * 1e3;
            std::printf("%-8g %-10s %9.3f %9.2f %9.2f %9.2f   (ms per key)\n", mb,
                oneLine ? "one line" : "56 bytes", take, atStart, atEnd, pageDown);
            std::fflush(stdout);
        }
    }
}

QList<double> Sizes(int argc, char* argv[], QList<double> fallback)
{
    QList<double> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toDouble();
    return sizes.isEmpty() ? fallback : sizes;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("runs");
    if (what == QLatin1String("runs"))
        BenchRuns(Sizes(argc, argv, { 10, 100 }));
    else if (what == QLatin1String("escape"))
        BenchEscape(Sizes(argc, argv, { 30 }).constFirst());
    else if (what == QLatin1String("box"))
        BenchBox(Sizes(argc, argv, { 1, 2, 5, 10, 20, 50 }));
    else {
        std::fprintf(stderr, "usage: gui_bench runs|escape|box [MB ...]\n");
        return 2;
    }
    return 0;
}
