#include "frmpreview.h"

#include <QtTest>

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void looksAsItShould();
    void fitsItsCanvas();
    void dragByThePicture_data();
    void dragByThePicture();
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
