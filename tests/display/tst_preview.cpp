// SPDX-License-Identifier: MIT
#include "display/frmpreview.h"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

namespace {

// A picture whose every pixel differs from its neighbours.
QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 6 % 256, y * 8 % 256, (x * y + 17) % 256));
    return image;
}

QImage Pixels(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Once the next popup menu is up: notes its items in `seen`, closes it and triggers the item
// named `name` (none for an empty name).
void WhenMenuShown(const QString& name, QStringList* seen = nullptr)
{
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, name, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (seen)
                *seen << action->text().remove(u'&');
            if (!name.isEmpty() && action->objectName() == name)
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    timer->start(10);
}

// Asks for the context menu over `widget`, as a right click does.
void OpenContextMenu(QWidget* widget, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void looksAsItShould();
    void fitsItsCanvas_data();
    void fitsItsCanvas();
    void fitsWithinTheArea();
    void shownAsThePicture_data();
    void shownAsThePicture();
    void dragByThePicture_data();
    void dragByThePicture();
    void copyPicture_data();
    void copyPicture();
    void dragPictureOut_data();
    void dragPictureOut();
    void contextMenuEndsTheMove();
    void closingAnnouncesUnload();
    void discardingAnnouncesUnload();
};

void TestPreview::looksAsItShould()
{
    frmPreview preview;
    QCOMPARE(preview.windowTitle(), QStringLiteral("Encoded Image Preview"));
    QVERIFY(preview.windowFlags().testFlag(Qt::Tool));
    QVERIFY(!preview.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!preview.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(preview.Picture1->toolTip(),
        QStringLiteral("Shows a preview of the encoded picture.  If you close this, you can't save!"));
    QCOMPARE(preview.Picture1->pos(), QPoint(0, 0));
    QVERIFY(!preview.isVisible());
}

void TestPreview::fitsItsCanvas_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("largest"); // the inside the screen leaves; empty: no bound
    QTest::addColumn<QSize>("shown");
    const QSize screen(1200, 700);
    QTest::newRow("as it is") << QSize(300, 300) << screen << QSize(300, 300);
    QTest::newRow("96 a side, as it is") << QSize(96, 96) << screen << QSize(96, 96);
    QTest::newRow("one block of 2 pixels: 48 times") << QSize(2, 2) << screen << QSize(96, 96);
    QTest::newRow("one pixel: 96 times") << QSize(1, 1) << screen << QSize(96, 96);
    QTest::newRow("24 pixels: 4 times") << QSize(24, 24) << screen << QSize(96, 96);
    QTest::newRow("50 pixels: twice") << QSize(50, 50) << screen << QSize(100, 100);
    QTest::newRow("95 pixels: twice") << QSize(95, 95) << screen << QSize(190, 190);
    QTest::newRow("not square, the short side counts") << QSize(7, 9) << screen << QSize(98, 126);
    QTest::newRow("enlarged only as far as the screen allows")
        << QSize(30, 30) << QSize(80, 200) << QSize(60, 60);
    QTest::newRow("just fits") << QSize(700, 700) << screen << QSize(700, 700);
    QTest::newRow("too tall: scaled down whole") << QSize(1000, 1000) << screen << QSize(700, 700);
    QTest::newRow("largest picture") << QSize(16384, 16384) << screen << QSize(700, 700);
    QTest::newRow("wide: scaled to the width")
        << QSize(4000, 1000) << screen << QSize(1200, 300);
    QTest::newRow("no bound") << QSize(4000, 4000) << QSize() << QSize(4000, 4000);
}

// The window takes the size its picture is shown at: never more than the screen leaves, never
// less than 96 pixels a side where the screen has room.
void TestPreview::fitsItsCanvas()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, largest);
    QFETCH(QSize, shown);
    QCOMPARE(PictureBox::ShownSize(picture, largest), shown);
    if (std::int64_t { picture.width() } * picture.height() > 4'000'000)
        return; // the rule alone: the window would only repeat it, slowly
    frmPreview preview;
    preview.Picture1->SetLargestSize(largest);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    preview.canvas().SetPicture(image);
    QCOMPARE(preview.Picture1->size(), shown);
    QCOMPARE(preview.size(), shown);
    QCOMPARE(preview.canvas().Image().size(), picture); // the picture itself is kept
}

// A window made for a picture keeps within the area given, its frame included.
void TestPreview::fitsWithinTheArea()
{
    frmPreview preview;
    preview.canvas().SetPicture(Gradient(3000, 3000));
    preview.FitWithin(QRect(0, 0, 1280, 770), QMargins(2, 25, 2, 2));
    QCOMPARE(preview.size(), QSize(743, 743));
    preview.canvas().SetPicture(Gradient(3, 3));
    QCOMPARE(preview.size(), QSize(96, 96));
}

void TestPreview::shownAsThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("largest");
    QTest::newRow("tiny, enlarged") << QSize(6, 6) << QSize(800, 800);
    QTest::newRow("as it is") << QSize(120, 90) << QSize(800, 800);
    QTest::newRow("large, scaled down") << QSize(1600, 1600) << QSize(400, 400);
}

// What the window shows: a tiny picture's pixels as crisp squares, a large one whole; and what
// goes out of it (Copy Picture) is the picture itself, pixel for pixel.
void TestPreview::shownAsThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, largest);
    QGuiApplication::clipboard()->clear();
    frmPreview preview;
    preview.Picture1->SetLargestSize(largest);
    const QImage image = Gradient(picture.width(), picture.height());
    preview.canvas().SetPicture(image);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QImage shown = Pixels(preview.Picture1->grab().toImage());
    const QSize size = PictureBox::ShownSize(picture, largest);
    QCOMPARE(shown.size(), size * preview.devicePixelRatio());
    if (size.width() >= picture.width()) {
        const double factor = double(shown.width()) / picture.width();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                QCOMPARE(shown.pixel(x, y),
                    image.pixel(int(x / factor), int(y / factor)));
    } else {
        // Scaled down smoothly: the corners keep their colours roughly, nothing is left white.
        QVERIFY(shown.pixel(shown.width() / 2, shown.height() / 2) != qRgb(255, 255, 255));
    }
    preview.CopyPicture();
    QCOMPARE(Pixels(QGuiApplication::clipboard()->image()), image);
}

void TestPreview::dragByThePicture_data()
{
    QTest::addColumn<bool>("onCanvas");
    QTest::newRow("by the canvas") << true;
    QTest::newRow("by the window") << false;
}

// The grabbed point stays under the pointer.
void TestPreview::dragByThePicture()
{
    QFETCH(bool, onCanvas);
    frmPreview preview;
    preview.canvas().SetOuterSize(100 * 12, 80 * 12);
    if (!onCanvas)
        preview.Picture1->hide(); // let the window itself receive the mouse
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.move(200, 150);
    QWidget* target = onCanvas ? static_cast<QWidget*>(preview.Picture1) : &preview;
    const QPoint grab(30, 20);
    const QPoint start = preview.pos();
    QTest::mousePress(target, Qt::LeftButton, {}, grab);
    QVERIFY(preview.mDragging);
    QTest::mouseMove(target, grab + QPoint(25, -10));
    QCOMPARE(preview.pos(), start + QPoint(25, -10));
    QTest::mouseMove(target, grab + QPoint(-5, 40));
    QCOMPARE(preview.pos(), start + QPoint(20, 30));
    QTest::mouseRelease(target, Qt::LeftButton, {}, grab + QPoint(-5, 40));
    QVERIFY(!preview.mDragging);
    QTest::mouseMove(target, grab + QPoint(50, 50));
    QCOMPARE(preview.pos(), start + QPoint(20, 30));
}

void TestPreview::copyPicture_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("Ctrl+C") << false;
    QTest::newRow("Copy Picture in the context menu") << true;
}

// The exact picture goes on the clipboard as PNG and as a bitmap, and in no lossy flavour.
void TestPreview::copyPicture()
{
    QFETCH(bool, fromMenu);
    QGuiApplication::clipboard()->clear();
    frmPreview preview;
    const QImage picture = Gradient(37, 23);
    preview.canvas().SetPicture(picture);
    preview.show();
    preview.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    if (fromMenu) {
        QStringList items;
        WhenMenuShown(QStringLiteral("mnuCopyPicture"), &items);
        OpenContextMenu(preview.Picture1, QPoint(5, 5));
        QCOMPARE(items,
            (QStringList { QStringLiteral("Copy Picture"), QStringLiteral("Drag Picture Out"),
                QString(), QStringLiteral("Print\u2026") }));
    } else {
        QTest::keyClick(&preview, Qt::Key_C, Qt::ControlModifier);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->formats(),
        (QStringList { QStringLiteral("image/png"), QStringLiteral("image/bmp") }));
    QCOMPARE(Pixels(QImage::fromData(data->data(QStringLiteral("image/png")), "PNG")), picture);
    QCOMPARE(Pixels(QImage::fromData(data->data(QStringLiteral("image/bmp")), "BMP")), picture);
    QCOMPARE(Pixels(QGuiApplication::clipboard()->image()), picture);
    QVERIFY(!preview.mDragging);
}

void TestPreview::dragPictureOut_data()
{
    QTest::addColumn<QString>("arming"); // "", "menu" or "menu, then Esc"
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("distance"); // past the drag distance by this many pixels
    QTest::addColumn<bool>("dragged"); // the picture went out
    QTest::addColumn<bool>("moved"); // the window moved
    QTest::addColumn<QSize>("picture");
    const Qt::KeyboardModifiers none;
    const QSize shownAsItIs(120, 90);
    QTest::newRow("Ctrl, past the drag distance")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << true << false << shownAsItIs;
    QTest::newRow("Ctrl, a tiny picture shown enlarged")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << true << false << QSize(5, 5);
    QTest::newRow("Ctrl, a large picture shown scaled down")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << true << false
        << QSize(1500, 1200);
    QTest::newRow("Ctrl, short of the drag distance")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << -2 << false << false
        << shownAsItIs;
    QTest::newRow("plain drag moves the window")
        << "" << none << 2 << false << true << shownAsItIs;
    QTest::newRow("after Drag Picture Out") << "menu" << none << 2 << true << false << shownAsItIs;
    QTest::newRow("Drag Picture Out, then Esc")
        << "menu, then Esc" << none << 2 << false << true << shownAsItIs;
}

// A drag with Ctrl, or the next one after "Drag Picture Out", carries the picture out as image
// data and a PNG file once it passes the drag distance; a plain drag moves the window.
void TestPreview::dragPictureOut()
{
    QFETCH(QString, arming);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, distance);
    QFETCH(bool, dragged);
    QFETCH(bool, moved);
    QFETCH(QSize, picture);
    frmPreview preview;
    preview.Picture1->SetLargestSize(QSize(600, 600));
    const QImage image = Gradient(picture.width(), picture.height());
    preview.canvas().SetPicture(image);
    preview.show();
    preview.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    preview.move(200, 150);
    const QPoint start = preview.pos();

    if (!arming.isEmpty()) {
        WhenMenuShown(QStringLiteral("mnuDragPictureOut"));
        OpenContextMenu(preview.Picture1, QPoint(5, 5));
        QVERIFY(preview.IsPictureDragArmed());
        QCOMPARE(preview.Picture1->cursor().shape(), Qt::OpenHandCursor);
        if (arming.endsWith(QLatin1String("Esc"))) {
            QTest::keyClick(&preview, Qt::Key_Escape);
            QVERIFY(!preview.IsPictureDragArmed());
        }
    }

    QStringList formats;
    QImage png;
    QList<QUrl> urls;
    connect(&preview, &frmPreview::PictureDragStarting, this, [&](const QMimeData* data) {
        formats = data->formats();
        png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        urls = data->urls();
    });
    const QPoint grab(30, 20);
    const QPoint to = grab + QPoint(QApplication::startDragDistance() + distance, 0);
    QTest::mousePress(preview.Picture1, Qt::LeftButton, modifiers, grab);
    QTest::mouseMove(preview.Picture1, to);
    QTest::mouseRelease(preview.Picture1, Qt::LeftButton, modifiers, to);

    QCOMPARE(!formats.isEmpty(), dragged);
    QCOMPARE(preview.pos() != start, moved);
    QVERIFY(!preview.IsPictureDragArmed());
    QCOMPARE(preview.Picture1->cursor().shape(), Qt::ArrowCursor);
    if (dragged) {
        QVERIFY2(!formats.contains(QStringLiteral("image/jpeg")), qPrintable(formats.join(' ')));
        QCOMPARE(Pixels(png), image);
        QCOMPARE(urls.size(), 1);
        const QString file = urls.constFirst().toLocalFile();
        QVERIFY2(file.endsWith(QLatin1String(".png")), qPrintable(file));
        QCOMPARE(Pixels(QImage(file, "PNG")), image);
    }
}

// The menu takes the mouse: the right button that opened it is let go over the menu, and the
// window must not follow the pointer afterwards.
void TestPreview::contextMenuEndsTheMove()
{
    frmPreview preview;
    preview.canvas().SetPicture(Gradient(100, 80));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.move(200, 150);
    const QPoint start = preview.pos();
    QStringList items;
    WhenMenuShown(QString(), &items);
    QTest::mousePress(preview.Picture1, Qt::RightButton, {}, QPoint(30, 20));
    QVERIFY(preview.mDragging); // any button moves the window
    if (items.isEmpty()) // the platform has not asked for the menu on the press
        OpenContextMenu(preview.Picture1, QPoint(30, 20));
    QVERIFY(!items.isEmpty());
    QVERIFY(!preview.mDragging);
    QTest::mouseMove(preview.Picture1, QPoint(60, 50));
    QCOMPARE(preview.pos(), start);
}

void TestPreview::closingAnnouncesUnload()
{
    auto* preview = new frmPreview();
    QPointer<frmPreview> guard(preview);
    QSignalSpy unloaded(preview, &frmPreview::Unloaded);
    preview->show();
    preview->close();
    QCOMPARE(unloaded.count(), 1);
    QTRY_VERIFY(guard.isNull()); // closing throws the window and its picture away
    QCOMPARE(unloaded.count(), 1);
}

void TestPreview::discardingAnnouncesUnload()
{
    auto* preview = new frmPreview();
    QSignalSpy unloaded(preview, &frmPreview::Unloaded);
    delete preview;
    QCOMPARE(unloaded.count(), 1);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
