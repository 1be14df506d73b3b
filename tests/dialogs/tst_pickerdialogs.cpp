// SPDX-License-Identifier: MIT
// CommonDialog's colour, font, print and print set-up dialogs, driving the real dialogs.

#include "dialogs/commondialog.h"
#include "dialogs/dialogdriver.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTest>

using namespace DialogDriver;
using SystemDialogs::MemoryBlock;

namespace {

// The family every font test needs. initTestCase checks that it is installed with a Bold style,
// and REQUIRE_FONT skips the font tests otherwise.
const QString kFamily = QStringLiteral("DejaVu Sans");

// Packs red into the low byte and blue into the high byte. For example, ColorValue(0x12, 0x34,
// 0x56) = 0x12 + 0x3400 + 0x560000 = 0x563412. Channels of 0 to 255 give 0 to 0xFFFFFF.
qint32 ColorValue(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

} // namespace

// Drives CommonDialog's colour, font and print dialogs for real. After every test, cleanup checks
// that no MemoryBlock stayed allocated.
class TstPickerDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void colourChosen_data();
    void colourChosen();
    void colourCancelled();
    void customColoursStartBlackEveryTime();
    void fontChosen_data();
    void fontChosen();
    void fontCancelled();
    void fontSizeRoundsHalvesToEven_data();
    void fontSizeRoundsHalvesToEven();
    void longFaceNameIsCut_data();
    void longFaceNameIsCut();
    void longDefaultFontNameStillShowsTheDialog();
    void printDialogs_data();
    void printDialogs();

private:
    // Set once in initTestCase and read by REQUIRE_FONT.
    bool mHaveFont = false;
};

// QSKIP ends the current test function, so the macro must come before any fetch or check.
#define REQUIRE_FONT()                                                                             \
    if (!mHaveFont)                                                                                \
    QSKIP("needs the DejaVu Sans font with a bold style (fonts-dejavu-core)")

void TstPickerDialogs::initTestCase()
{
    mHaveFont = QFontDatabase::hasFamily(kFamily)
        && QFontDatabase::styles(kFamily).contains(QStringLiteral("Bold"));
}

// Runs after each test function. Every MemoryBlock taken while a dialog was shown must have been
// released by then.
void TstPickerDialogs::cleanup()
{
    CancelWatches();
    QCOMPARE(MemoryBlock::LiveBlocks(), 0);
}

void TstPickerDialogs::colourChosen_data()
{
    QTest::addColumn<qint32>("initial");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<QColor>("picked");
    QTest::addColumn<qint32>("expected");

    // picked is an invalid QColor here, so the handler leaves the colour alone and the initial
    // value comes back unchanged.
    QTest::newRow("initial colour kept") << ColorValue(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56)
                                         << QColor() << ColorValue(0x12, 0x34, 0x56);
    QTest::newRow("another colour picked")
        << 0 << QColor(Qt::black) << QColor(10, 20, 30) << ColorValue(10, 20, 30);
    QTest::newRow("white") << 0xFFFFFF << QColor(Qt::white) << QColor() << 0xFFFFFF;
    // -1 is what ShowColor returns on cancel, as colourCancelled checks. Passed back in as the
    // initial colour, it opens the dialog on black.
    QTest::newRow("a cancelled result as initial starts from black")
        << -1 << QColor(Qt::black) << QColor(255, 0, 0) << ColorValue(255, 0, 0);
}

void TstPickerDialogs::colourChosen()
{
    QFETCH(qint32, initial);
    QFETCH(QColor, shown);
    QFETCH(QColor, picked);
    QFETCH(qint32, expected);

    QColor sawColour;
    // The -1 sentinel makes the check below fail if the handler never ran.
    int blocksWhileShown = -1;
    WhenShown<QColorDialog>([&](QColorDialog* dlg) {
        sawColour = dlg->currentColor();
        blocksWhileShown = MemoryBlock::LiveBlocks();
        if (picked.isValid())
            dlg->setCurrentColor(picked);
        dlg->accept();
    });
    CommonDialog dialog;
    dialog.SetCPFullOpen(true);
    QCOMPARE(dialog.ShowColor(nullptr, initial), expected);
    QCOMPARE(sawColour, shown);
    // Exactly one block is live while the dialog is up, and none remain once ShowColor has
    // returned.
    QCOMPARE(blocksWhileShown, 1);
    QCOMPARE(MemoryBlock::LiveBlocks(), 0);
}

void TstPickerDialogs::colourCancelled()
{
    WhenShown<QColorDialog>([](QColorDialog* dlg) {
        dlg->setCurrentColor(Qt::green);
        dlg->reject();
    });
    CommonDialog dialog;
    // Cancelling returns -1 whatever colour the dialog held at that moment.
    QCOMPARE(dialog.ShowColor(nullptr, 0x00FF00), -1);
    QCOMPARE(MemoryBlock::LiveBlocks(), 0);
}

void TstPickerDialogs::customColoursStartBlackEveryTime()
{
    CommonDialog dialog;
    // The user defines a custom colour in one dialog ...
    WhenShown<QColorDialog>([](QColorDialog* dlg) {
        // Sets the first and the last custom slot; the colour chosen in this dialog is ignored.
        QColorDialog::setCustomColor(0, Qt::red);
        QColorDialog::setCustomColor(15, Qt::blue);
        dlg->accept();
    });
    dialog.ShowColor(nullptr, 0);

    // ... and the next one starts again with sixteen black ones.
    QList<QColor> custom;
    WhenShown<QColorDialog>([&](QColorDialog* dlg) {
        for (int i = 0; i < SystemDialogs::CustomColorCount; ++i)
            custom << QColorDialog::customColor(i);
        dlg->reject();
    });
    dialog.ShowColor(nullptr, 0);
    // Every slot is black again in the second dialog, including the two set in the first.
    QCOMPARE(custom, QList<QColor>(SystemDialogs::CustomColorCount, QColor(Qt::black)));
}

void TstPickerDialogs::fontChosen_data()
{
    QTest::addColumn<qint16>("size");
    // The four flags are in this order, and the same order is used for expected.
    QTest::addColumn<QList<bool>>("given"); // bold, italic, underline, strikethru
    // userTicks is the label of a check box to click in the dialog; an empty string means no
    // click.
    QTest::addColumn<QString>("userTicks");
    QTest::addColumn<QList<bool>>("expected");

    using Flags = QList<bool>;
    QTest::newRow("regular") << qint16(12) << Flags { false, false, false, false } << ""
                             << Flags { false, false, false, false };
    QTest::newRow("bold") << qint16(12) << Flags { true, false, false, false } << ""
                          << Flags { true, false, false, false };
    QTest::newRow("italic") << qint16(12) << Flags { false, true, false, false } << ""
                            << Flags { false, true, false, false };
    QTest::newRow("underline") << qint16(12) << Flags { false, false, true, false } << ""
                               << Flags { false, false, true, false };
    QTest::newRow("strikethru") << qint16(12) << Flags { false, false, false, true } << ""
                                << Flags { false, false, false, true };
    QTest::newRow("bold italic, 20 points") << qint16(20) << Flags { true, true, false, false }
                                            << "" << Flags { true, true, false, false };
    QTest::newRow("user ticks underline") << qint16(12) << Flags { false, false, false, false }
                                          << "Underline" << Flags { false, false, true, false };
    // Clicking Strikeout on a font that already has it clears the flag.
    QTest::newRow("user clears strikeout") << qint16(12) << Flags { false, false, false, true }
                                           << "Strikeout" << Flags { false, false, false, false };
    // The dialog opens at 400, but FontSize caps the result at 255, which matches the qMin in the
    // check below.
    QTest::newRow("size above the limit comes back as 255") << qint16(
        400) << Flags { false, false, false, false } << "" << Flags { false, false, false, false };
}

void TstPickerDialogs::fontChosen()
{
    REQUIRE_FONT();
    QFETCH(qint16, size);
    QFETCH(QList<bool>, given);
    QFETCH(QString, userTicks);
    QFETCH(QList<bool>, expected);

    QFont shown;
    int blocksWhileShown = -1;
    WhenShown<QFontDialog>([&](QFontDialog* dlg) {
        shown = dlg->currentFont();
        blocksWhileShown = MemoryBlock::LiveBlocks();
        if (!userTicks.isEmpty()) {
            // If no check box has that label, nothing is clicked, and the expected flags then fail
            // the comparison.
            if (auto* box = CheckBoxNamed(dlg, userTicks))
                box->click();
        }
        dlg->accept();
    });
    CommonDialog dialog;
    const bool chosen
        = dialog.ShowFont(nullptr, kFamily, size, given[0], given[1], given[2], given[3]);

    QVERIFY(chosen);
    QCOMPARE(blocksWhileShown, 1);
    // The dialog opened on the given font ...
    QCOMPARE(shown.family(), kFamily);
    QCOMPARE(shown.bold(), given[0]);
    QCOMPARE(shown.italic(), given[1]);
    QCOMPARE(shown.underline(), given[2]);
    QCOMPARE(shown.strikeOut(), given[3]);
    // ... and what was chosen came back.
    QCOMPARE(dialog.FontName(), kFamily);
    // For example, qMin(400, 255) gives 255, while 12 and 20 come back as they are.
    QCOMPARE(dialog.FontSize(), qint16(qMin<int>(size, 255)));
    QCOMPARE(dialog.FontBold(), expected[0]);
    QCOMPARE(dialog.FontItalic(), expected[1]);
    QCOMPARE(dialog.FontUnderline(), expected[2]);
    QCOMPARE(dialog.FontStrikeThru(), expected[3]);
}

// The first, accepted call fills every field, all flags set. The cancel that follows must reset
// them to name "Error", size 0 and all flags false, not leave the last result.
void TstPickerDialogs::fontCancelled()
{
    REQUIRE_FONT();
    CommonDialog dialog;
    WhenShown<QFontDialog>([](QFontDialog* dlg) { dlg->accept(); });
    QVERIFY(dialog.ShowFont(nullptr, kFamily, 12, true, true, true, true));

    WhenShown<QFontDialog>(Reject);
    QCOMPARE(dialog.ShowFont(nullptr, kFamily, 12, true, true, true, true), false);
    QCOMPARE(dialog.FontName(), QStringLiteral("Error"));
    QCOMPARE(dialog.FontSize(), qint16(0));
    QCOMPARE(dialog.FontBold(), false);
    QCOMPARE(dialog.FontItalic(), false);
    QCOMPARE(dialog.FontUnderline(), false);
    QCOMPARE(dialog.FontStrikeThru(), false);
    QCOMPARE(MemoryBlock::LiveBlocks(), 0);
}

// Tenths become points with halves rounded to even: 105 → 10.5 → 10, 115 → 11.5 → 12, 125 → 12.5 →
// 12. 2555 gives 256, so TenthsToPoints itself does not cap at 255.
void TstPickerDialogs::fontSizeRoundsHalvesToEven_data()
{
    QTest::addColumn<qint32>("tenths");
    QTest::addColumn<qint16>("points");

    QTest::newRow("100") << 100 << qint16(10);
    QTest::newRow("104 down") << 104 << qint16(10);
    QTest::newRow("105 half to even 10") << 105 << qint16(10);
    QTest::newRow("106 up") << 106 << qint16(11);
    QTest::newRow("115 half to even 12") << 115 << qint16(12);
    QTest::newRow("125 half to even 12") << 125 << qint16(12);
    QTest::newRow("135 half to even 14") << 135 << qint16(14);
    QTest::newRow("5 half to even 0") << 5 << qint16(0);
    QTest::newRow("15 half to even 2") << 15 << qint16(2);
    QTest::newRow("2555 half to even 256") << 2555 << qint16(256);
}

void TstPickerDialogs::fontSizeRoundsHalvesToEven()
{
    QFETCH(qint32, tenths);
    QFETCH(qint16, points);
    QCOMPARE(CommonDialog::TenthsToPoints(tenths), points);
}

void TstPickerDialogs::longFaceNameIsCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");

    // 31 characters is the longest name kept whole.
    const QString a31(31, u'A');
    QTest::newRow("31 characters fit") << a31 << a31;
    QTest::newRow("32 characters cut to 31") << QString(32, u'B') << QString(31, u'B');
    QTest::newRow("40 characters cut to 31") << QString(40, u'C') << QString(31, u'C');
    // The four UTF-8 bytes make one character that QString holds as two UTF-16 units, 32 units in
    // all. Cutting at 31 would split the pair, so both units go and the 30 'D's remain.
    QTest::newRow("never half a surrogate pair")
        << QString(30, u'D') + QString::fromUtf8("\xF0\x9F\x98\x80") << QString(30, u'D');
    QTest::newRow("empty") << QString() << QString();
}

void TstPickerDialogs::longFaceNameIsCut()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);

    SystemDialogs::LogFont font;
    // The third argument is the character that fills the field after the name.
    SystemDialogs::SetFaceName(font, name, u' ');
    QCOMPARE(SystemDialogs::FaceName(font), kept);
    // The NUL comes right after the kept characters; for the empty name it sits at index 0.
    QCOMPARE(font.faceName[kept.size()], u'\0');
    // Every unit from just past the NUL up to FaceSize must be the fill character.
    for (qsizetype i = kept.size() + 1; i < SystemDialogs::LogFont::FaceSize; ++i)
        QVERIFY2(font.faceName[i] == u' ', "the field after the NUL is padded with blanks");
}

void TstPickerDialogs::longDefaultFontNameStillShowsTheDialog()
{
    bool shown = false;
    WhenShown<QFontDialog>([&](QFontDialog* dlg) {
        shown = true;
        dlg->accept();
    });
    CommonDialog dialog;
    // A 40-character default name is longer than the 31 the face field keeps, yet the dialog must
    // still open. The name that comes back must be non-empty and at most 31 characters.
    const bool chosen = dialog.ShowFont(nullptr, QString(40, u'X'), 10, false, false, false, false);
    QVERIFY(shown);
    QVERIFY(chosen);
    QVERIFY2(!dialog.FontName().isEmpty() && dialog.FontName().size() <= 31,
        qPrintable(dialog.FontName()));
    QCOMPARE(dialog.FontSize(), qint16(10));
}

void TstPickerDialogs::printDialogs_data()
{
    QTest::addColumn<bool>("setup");
    QTest::newRow("print") << false;
    QTest::newRow("print setup") << true;
}

void TstPickerDialogs::printDialogs()
{
    QFETCH(bool, setup);

    // Without any printer, a QMessageBox with a warning comes up instead of the print dialog, so
    // the handler is chosen by what this machine has.
    const bool noPrinter = QPrinterInfo::availablePrinters().isEmpty();
    QString warning;
    bool dialogShown = false;
    if (noPrinter) {
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            box->accept();
        });
    } else {
        // WhenShown<QDialog> catches whatever dialog comes up, so qobject_cast checks that it is
        // the page set-up dialog or the print dialog as asked.
        WhenShown<QDialog>([&](QDialog* dlg) {
            dialogShown = setup ? qobject_cast<QPageSetupDialog*>(dlg) != nullptr
                                : qobject_cast<QPrintDialog*>(dlg) != nullptr;
            dlg->reject();
        });
    }
    CommonDialog dialog;
    const bool accepted = setup ? dialog.ShowPrintSetup(nullptr) : dialog.ShowPrint(nullptr);

    // Both paths close what was shown without accepting it, so the call returns false either way.
    QCOMPARE(accepted, false);
    if (noPrinter)
        QVERIFY2(warning.contains(QStringLiteral("No printer")), qPrintable(warning));
    else
        QVERIFY2(dialogShown, "the cancelled dialog was not the expected one");
}

// Called from main; returns qExec's count of failed tests.
int RunPickerDialogTests(int argc, char** argv)
{
    TstPickerDialogs tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_pickerdialogs.moc"
