// SPDX-License-Identifier: MIT
#include "frmpreview.h"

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
    void fitsItsCanvas();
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

void TestPreview::fitsItsCanvas()
{
    frmPreview preview;
    preview.canvas().SetOuterSize(40 * 12, 30 * 12);
    QCOMPARE(preview.size(), QSize(40, 30));
    QCOMPARE(preview.Picture1->size(), QSize(40, 30));
    QImage picture(7, 9, QImage::Format_RGB32);
    picture.fill(Qt::red);
    preview.canvas().SetPicture(picture);
    QCOMPARE(preview.size(), QSize(7, 9));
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
            (QStringList { QStringLiteral("Copy Picture"), QStringLiteral("Drag Picture Out") }));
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
    const Qt::KeyboardModifiers none;
    QTest::newRow("Ctrl, past the drag distance")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << true << false;
    QTest::newRow("Ctrl, short of the drag distance")
        << "" << Qt::KeyboardModifiers(Qt::ControlModifier) << -2 << false << false;
    QTest::newRow("plain drag moves the window") << "" << none << 2 << false << true;
    QTest::newRow("after Drag Picture Out") << "menu" << none << 2 << true << false;
    QTest::newRow("Drag Picture Out, then Esc") << "menu, then Esc" << none << 2 << false << true;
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
    frmPreview preview;
    const QImage picture = Gradient(120, 90);
    preview.canvas().SetPicture(picture);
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
        QCOMPARE(Pixels(png), picture);
        QCOMPARE(urls.size(), 1);
        const QString file = urls.constFirst().toLocalFile();
        QVERIFY2(file.endsWith(QLatin1String(".png")), qPrintable(file));
        QCOMPARE(Pixels(QImage(file, "PNG")), picture);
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
