// SPDX-License-Identifier: MIT
// Where the preview goes, on made-up screens and windows.

#include "main_window/windowplacement.h"

#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void previewPosition_data();
    void previewPosition();
};

void TestWindowPlacement::previewPosition_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 770); // 1280 x 800 with a 30-pixel panel below
    const QRect main(100, 50, 260, 460);
    QTest::newRow("beside on the right") << screen << main << QSize(400, 300) << QPoint(367, 50);
    QTest::newRow("just fits on the right")
        << screen << main << QSize(1280 - 367, 300) << QPoint(367, 50);
    QTest::newRow("main at the right edge: on the left")
        << screen << QRect(1000, 50, 260, 460) << QSize(400, 300) << QPoint(593, 50);
    QTest::newRow("main past the right edge: on the left")
        << screen << QRect(1270, 50, 260, 460) << QSize(400, 300) << QPoint(863, 50);
    QTest::newRow("too tall to start at the main window's top: moved up")
        << screen << QRect(100, 500, 260, 260) << QSize(400, 400) << QPoint(367, 370);
    QTest::newRow("main above the screen: its top inside")
        << screen << QRect(100, -200, 260, 460) << QSize(400, 300) << QPoint(367, 0);
    // Fits on neither side: inside the screen, over as little of the main window as can be.
    QTest::newRow("as wide as the screen: below the main window")
        << screen << main << QSize(1280, 200) << QPoint(0, 570);
    QTest::newRow("too wide for either side: at the far edge")
        << screen << QRect(500, 50, 260, 460) << QSize(700, 770) << QPoint(580, 0);
    QTest::newRow("main in the middle, preview wide: the side it covers least")
        << screen << QRect(400, 50, 260, 460) << QSize(800, 770) << QPoint(480, 0);
    QTest::newRow("whole screen: its top left")
        << screen << main << QSize(1280, 770) << QPoint(0, 0);
    // A second screen to the right of the first, and one with its area not at the origin.
    const QRect second(1280, 0, 1600, 1000);
    QTest::newRow("second screen, on the right")
        << second << QRect(1300, 100, 260, 460) << QSize(400, 300) << QPoint(1567, 100);
    QTest::newRow("second screen, on the left")
        << second << QRect(2600, 100, 260, 460) << QSize(400, 300) << QPoint(2193, 100);
    QTest::newRow("panel on the left and top")
        << QRect(48, 30, 1232, 770) << QRect(60, 40, 260, 460) << QSize(1000, 300)
        << QPoint(280, 500);
}

void TestWindowPlacement::previewPosition()
{
    QFETCH(QRect, available);
    QFETCH(QRect, main);
    QFETCH(QSize, preview);
    QFETCH(QPoint, expected);
    const QPoint at = WindowPlacement::PreviewPosition(available, main, preview, 7);
    QCOMPARE(at, expected);
    // Never outside the screen's area where it fits in it at all.
    if (preview.width() <= available.width() && preview.height() <= available.height())
        QVERIFY(available.contains(QRect(at, preview)));
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
