// SPDX-License-Identifier: MIT
// The preview's "Print..." and the input box's "Font...", through the dialog wrapper: a picture
// printed to a PDF comes back from the page (rendered by pdftoppm) as a picture that decodes,
// and the box's font is remembered with the folders.

#include "dialogs/dialogdriver.h"
#include "display/frmpreview.h"
#include "main_window/frmmain.h"
#include "main_window/inputbox.h"
#include "main_window/pictureprint.h"
#include "main_window/window_driver.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace DialogDriver;

Q_DECLARE_METATYPE(PicturePrint::Layout)

namespace {

// What a menu item showed.
struct MenuItemSeen {
    bool found = false;
    QString text;
    QKeySequence shortcut;
};

// Right-clicks `widget` and chooses the item named `name` in the menu that opens, as a user
// does (the menu may run its own event loop).
MenuItemSeen ChooseFromMenu(QWidget* widget, const QString& name)
{
    MenuItemSeen seen;
    bool done = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        watch.stop();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name)
                chosen = action;
        }
        menu->close();
        if (chosen) {
            seen = { true, chosen->text(), chosen->shortcut() };
            chosen->trigger();
        }
        done = true;
    });
    watch.start(0);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    QTest::qWaitFor([&] { return done; });
    return seen;
}

// The picture on a page rendered at `scale` pixels a picture pixel: its top left is the first
// pixel that is not white (the header block is never white), each pixel read at its middle.
QImage PictureOnPage(const QImage& page, int side, int scale)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            if (x + side * scale > rgb.width() || y + side * scale > rgb.height())
                return {};
            QImage picture(side, side, QImage::Format_RGB32);
            for (int j = 0; j < side; ++j) {
                for (int i = 0; i < side; ++i)
                    picture.setPixel(i, j, rgb.pixel(x + i * scale + scale / 2, y + j * scale + scale / 2));
            }
            return picture;
        }
    }
    return {};
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void printedPageDecodes_data();
    void printedPageDecodes();
    void fontForTheBox_data();
    void fontForTheBox();

private:
    std::unique_ptr<TemporaryUserSettings> mSettings;
    frmMain* mWindow = nullptr;
    QTemporaryDir mDir;
};

void TestPrinting::init()
{
    mSettings = std::make_unique<TemporaryUserSettings>();
    mWindow = new frmMain();
    mWindow->SetFramePeriod(std::chrono::nanoseconds(0));
    mWindow->Form_Load();
    mWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mWindow));
}

void TestPrinting::cleanup()
{
    CancelWatches();
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        menu->close();
    delete mWindow;
    mWindow = nullptr;
    mSettings.reset();
}

void TestPrinting::layout_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("printable");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<PicturePrint::Layout>("expected");
    // A4 at 1200 dots per inch, 10 mm margins: 9921 x 14031 dots, printable from 472, 472.
    const QRect a4(472, 472, 8977, 13087);
    QTest::newRow("small picture: 12 dots a pixel, centred on whole pixels")
        << QSize(30, 30) << a4 << 1200
        << PicturePrint::Layout { 12, QRect(4776, 6828, 360, 360) };
    QTest::newRow("600 dpi: 6 dots a pixel")
        << QSize(30, 30) << QRect(236, 236, 4488, 6543) << 600
        << PicturePrint::Layout { 6, QRect(2388, 3414, 180, 180) };
    QTest::newRow("large picture: fewer dots, still whole")
        << QSize(2000, 2000) << a4 << 1200
        << PicturePrint::Layout { 4, QRect(960, 3012, 8000, 8000) };
    QTest::newRow("one dot a pixel") << QSize(8977, 8977) << a4 << 1200
                                     << PicturePrint::Layout { 1, QRect(472, 2527, 8977, 8977) };
    QTest::newRow("too large for the page")
        << QSize(8978, 10) << a4 << 1200 << PicturePrint::Layout {};
    QTest::newRow("a 72-dpi device: one dot a pixel")
        << QSize(30, 30) << QRect(0, 0, 595, 842) << 72
        << PicturePrint::Layout { 1, QRect(282, 406, 30, 30) };
}

// Each pixel a square of whole dots, as many as a 96-dpi screen shows it at where the page has
// room; centred, and on whole pixels from the paper's corner.
void TestPrinting::layout()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, printable);
    QFETCH(int, dpi);
    QFETCH(PicturePrint::Layout, expected);
    const PicturePrint::Layout got = PicturePrint::LayOut(picture, printable, dpi);
    QCOMPARE(got.dotsPerPixel, expected.dotsPerPixel);
    QCOMPARE(got.target, expected.target);
    if (got.dotsPerPixel > 0) {
        QVERIFY(printable.contains(got.target));
        QCOMPARE(got.target.left() % got.dotsPerPixel, 0);
        QCOMPARE(got.target.top() % got.dotsPerPixel, 0);
    }
}

void TestPrinting::printedPageDecodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("byKey"); // Ctrl+P, else the menu
    QTest::newRow("resolution 1, from the menu")
        << QByteArray("Printed, then read back from the page: caf\xc3\xa9.") << 1 << false;
    QTest::newRow("resolution 3, Ctrl+P") << QByteArray("Three pixels a block\nand a line.") << 3
                                          << true;
}

// Print... in the preview's menu (or Ctrl+P there) through the wrapper's print dialog, "Print
// to File (PDF)": pdftoppm renders the page, and the picture on it is the preview's, pixel for
// pixel, and decodes to the text.
void TestPrinting::printedPageDecodes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, resolution);
    QFETCH(bool, byKey);
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils) is not installed; ./dev test installs it");

    Ui(mWindow).txtInput->setPlainText(QString::fromUtf8(text));
    Ui(mWindow).txtResolution->setText(QString::number(resolution));
    QSignalSpy finished(mWindow, &frmMain::RunFinished);
    Ui(mWindow).cmdGenerate->click();
    QCOMPARE(finished.count(), 1);
    frmPreview* preview = mWindow->Preview();
    const QImage picture = preview->canvas().Image();

    const QString pdf = mDir.filePath(QStringLiteral("printed%1.pdf").arg(resolution));
    QStringList printers;
    WhenShown<QPrintDialog>([&](QPrintDialog* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!combo || !file) {
            dialog->reject();
            return;
        }
        for (int i = 0; i < combo->count(); ++i)
            printers << combo->itemText(i);
        combo->setCurrentIndex(combo->findText(QStringLiteral("PDF"), Qt::MatchContains));
        file->setText(pdf);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    MessageBoxAnswerer unexpected;
    if (byKey) {
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
    } else {
        const MenuItemSeen print = ChooseFromMenu(preview->Picture1, QStringLiteral("mnuPrint"));
        QVERIFY(print.found);
        QCOMPARE(print.text, QStringLiteral("&Print\u2026"));
        QCOMPARE(print.shortcut, QKeySequence(QKeySequence::Print));
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 20000);
    QVERIFY2(printers.filter(QStringLiteral("Print to File (PDF)")).size() == 1,
        qPrintable(printers.join(QStringLiteral(", "))));
    QVERIFY2(unexpected.texts.isEmpty(), qPrintable(unexpected.texts.join(" | ")));

    // A PDF prints at 1200 dots per inch, 12 a pixel: at 400 dpi a pixel is 4 x 4 (poppler
    // smooths images enlarged less than 4 times, and copies the pixels of those enlarged more).
    QProcess render;
    const QString page = mDir.filePath(QStringLiteral("page%1").arg(resolution));
    render.start(pdftoppm, { QStringLiteral("-r"), QStringLiteral("400"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), pdf, page });
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    const QImage rendered(page + QStringLiteral(".png"));
    const QImage found = PictureOnPage(rendered, picture.width(), 4);
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    QString differs;
    for (int y = 0; y < expected.height() && differs.isEmpty(); ++y) {
        for (int x = 0; x < expected.width() && differs.isEmpty(); ++x) {
            if (found.isNull() || found.pixel(x, y) != expected.pixel(x, y))
                differs = QStringLiteral("page %1 x %2, picture %3 x %4: pixel %5, %6 is %7, not %8")
                              .arg(rendered.width())
                              .arg(rendered.height())
                              .arg(expected.width())
                              .arg(expected.height())
                              .arg(x)
                              .arg(y)
                              .arg(found.isNull() ? 0u : found.pixel(x, y), 0, 16)
                              .arg(expected.pixel(x, y), 0, 16);
        }
    }
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    // And the window reads it back.
    const QString cropped = mDir.filePath(QStringLiteral("found%1.png").arg(resolution));
    QVERIFY(found.save(cropped, "PNG"));
    Ui(mWindow).txtInput->setPlainText(QStringLiteral("something else"));
    mWindow->DecodePicture(cropped);
    QCOMPARE(mWindow->InputBytes(), text);
    QCOMPARE(Ui(mWindow).txtResolution->text(), QString::number(resolution));
}

void TestPrinting::fontForTheBox_data()
{
    QTest::addColumn<bool>("choose"); // else cancel
    QTest::newRow("chosen") << true;
    QTest::newRow("cancelled") << false;
}

// Font... in the input box's menu shows the wrapper's font dialog for the box's font; the font
// chosen is the box's, and the next window opens with it.
void TestPrinting::fontForTheBox()
{
    QFETCH(bool, choose);
    const QFont before = Ui(mWindow).txtInput->font();
    QFont shown;
    QFont chosen;
    WhenShown<QFontDialog>([&](QFontDialog* dialog) {
        shown = dialog->currentFont();
        if (!choose) {
            dialog->reject();
            return;
        }
        chosen = dialog->currentFont();
        chosen.setPointSize(15);
        chosen.setItalic(true);
        dialog->setCurrentFont(chosen);
        chosen = dialog->currentFont();
        dialog->accept();
    });
    const MenuItemSeen font
        = ChooseFromMenu(Ui(mWindow).txtInput->viewport(), QStringLiteral("input-font"));
    QVERIFY(font.found);
    QCOMPARE(font.text, QStringLiteral("&Font\u2026"));
    QTRY_VERIFY(shown != QFont());
    QCOMPARE(shown.family(), before.family());
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const QFont now = Ui(mWindow).txtInput->font();
    if (choose) {
        QCOMPARE(now.family(), chosen.family());
        QCOMPARE(now.pointSize(), 15);
        QVERIFY(now.italic());
    } else {
        QCOMPARE(now, before);
    }
    frmMain next;
    next.Form_Load();
    QCOMPARE(Ui(next).txtInput->font(), now);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
