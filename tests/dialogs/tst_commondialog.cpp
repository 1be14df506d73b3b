// SPDX-License-Identifier: MIT
// CommonDialog's open and save side, driving the real file dialogs.

#include "dialogs/commondialog.h"
#include "dialogs/dialogdriver.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QTest>

using namespace DialogDriver;

namespace {

// The filter name most dialogs here show, paired with the pattern *.bmp.
const QString kBitmapName = QStringLiteral("Tintscribe Bitmap Pictures (*.bmp)");

// Builds a BoundedArray whose first index is lBound, so tests can pass filter arrays that start at
// 0 or at 1, and arrays whose bounds differ.
BoundedArray<QString> Strings(int lBound, std::initializer_list<QString> values)
{
    return BoundedArray<QString>(lBound, values);
}

// One NUL character: the expected filter text ends each name and each pattern with one.
QString Nul()
{
    return QString(QChar::Null);
}

} // namespace

// Each test queues a WhenShown act before it calls ShowOpen or ShowSave; the act runs inside the
// dialog's own event loop and stores what it saw in the test's locals, which are compared after
// the call returns.
class TstFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void filterText_data();
    void filterText();
    void mismatchedFilterBoundsRaise1000_data();
    void mismatchedFilterBoundsRaise1000();
    void chosenFileIsSplitIntoParts_data();
    void chosenFileIsSplitIntoParts();
    void newFileHasNoShortForm();
    void defaultExtensionIsAppended();
    void chosenFilterGivesItsExtension_data();
    void chosenFilterGivesItsExtension();
    void cancelGivesErrorEverywhere_data();
    void cancelGivesErrorEverywhere();
    void multipleSelection_data();
    void multipleSelection();
    void optionChangesOnlyItsOwnBit_data();
    void optionChangesOnlyItsOwnBit();
    void optionsAddUpAcrossDialogs();
    void readOnlyBox_data();
    void readOnlyBox();
    void promptIfExists_data();
    void promptIfExists();
    void pathMustExistRefusesMissingFolder();
    void openTypedNameWithoutExtension_data();
    void openTypedNameWithoutExtension();
    void tooLongSelectionIsRefusedWithAMessage();
    void pathLongerThanTheShortFormBuffer();

private:
    QString Path(const QString& name) const { return mDir.filePath(name); }
    // Shows the open dialog on mDir with the bitmap filter at index 1 and .bmp as default
    // extension; multi asks for multiple selection. Returns what ShowOpen returns.
    bool Open(CommonDialog& dialog, bool multi = false);

    // Holds the files made in initTestCase for the whole run.
    QTemporaryDir mDir;
};

void TstFileDialogs::initTestCase()
{
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    // The names cover the extension rules: none (README), two dots, a dot at the end, a leading
    // dot, and a blank for the quoting in multiple selection.
    const QStringList files { "picture.bmp", "other.bmp", "with blank.bmp", "README",
        "archive.tar.gz", "name.", ".hidden" };
    for (const QString& name : files) {
        QFile file(Path(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        // One byte each, so every file exists on disk for the FileMustExist checks.
        file.write("x");
    }
    QVERIFY(QDir(mDir.path()).mkdir(QStringLiteral("sub")));
}

void TstFileDialogs::cleanup()
{
    // Deletes watches whose dialog never came, so a leftover act cannot fire on the next test's
    // dialog.
    CancelWatches();
}

bool TstFileDialogs::Open(CommonDialog& dialog, bool multi)
{
    // Both filter arrays are bounded from 1, so filter index 1 is the bitmap filter.
    return dialog.ShowOpen(nullptr, QString(), mDir.path(), Strings(1, { kBitmapName }),
        Strings(1, { QStringLiteral("*.bmp") }), 1, QStringLiteral(".bmp"),
        QStringLiteral("Open an Encoded Picture"), multi);
}

void TstFileDialogs::filterText_data()
{
    QTest::addColumn<BoundedArray<QString>>("names");
    QTest::addColumn<BoundedArray<QString>>("types");
    QTest::addColumn<qint16>("filterIndex");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QStringList>("shownNames");
    QTest::addColumn<QString>("shownFirst");

    // The filter text lists each name and its pattern in array order, each followed by NUL: name,
    // NUL, *.bmp, NUL.
    QTest::newRow("bounds 1 to 1")
        << Strings(1, { kBitmapName }) << Strings(1, { "*.bmp" }) << qint16(1)
        << kBitmapName + Nul() + "*.bmp" + Nul() << QStringList { kBitmapName } << kBitmapName;
    // Index 2 within bounds 1 to 2 shows the second filter first.
    QTest::newRow("bounds 1 to 2, second shown first")
        << Strings(1, { "Bitmaps", "All Pictures" }) << Strings(1, { "*.bmp", "*.bmp;*.png" })
        << qint16(2)
        << "Bitmaps" + Nul() + "*.bmp" + Nul() + "All Pictures" + Nul() + "*.bmp;*.png" + Nul()
        << QStringList { "Bitmaps", "All Pictures" } << QStringLiteral("All Pictures");
    // 7 lies outside bounds 0 to 1, so the first filter is shown; the text still lists both.
    QTest::newRow("bounds 0 to 1, index out of range shows the first")
        << Strings(0, { "Text", "Bitmaps" }) << Strings(0, { "*.txt", "*.bmp" }) << qint16(7)
        << "Text" + Nul() + "*.txt" + Nul() + "Bitmaps" + Nul() + "*.bmp" + Nul()
        << QStringList { "Text", "Bitmaps" } << QStringLiteral("Text");
}

void TstFileDialogs::filterText()
{
    QFETCH(BoundedArray<QString>, names);
    QFETCH(BoundedArray<QString>, types);
    QFETCH(qint16, filterIndex);
    QFETCH(QString, expectedText);
    QFETCH(QStringList, shownNames);
    QFETCH(QString, shownFirst);

    QStringList shown;
    QString current;
    // Reads the type list and the current type, then cancels; the record is checked after the
    // cancel.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // If no child has this object name, shown and current stay empty and the comparisons below
        // fail.
        if (auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                shown << combo->itemText(i);
            current = combo->currentText();
        }
        dlg->reject();
    });
    CommonDialog dialog;
    // One option is set, so comparing the record's flags with FileFlags checks that a single-file
    // open hands the options over unchanged.
    dialog.SetOSPHideReadOnly(true);
    dialog.ShowOpen(nullptr, QString(), mDir.path(), names, types, filterIndex, ".bmp", "Open");

    // The record holds the filter text even though the dialog was cancelled.
    QCOMPARE(dialog.FileRecord().filter, expectedText);
    QCOMPARE(dialog.FileRecord().flags, dialog.FileFlags());
    QCOMPARE(shown, shownNames);
    QCOMPARE(current, shownFirst);
}

void TstFileDialogs::mismatchedFilterBoundsRaise1000_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<BoundedArray<QString>>("names");
    QTest::addColumn<BoundedArray<QString>>("types");

    // Bounds 1 to 1 against 1 to 2.
    QTest::newRow("open, upper bounds differ")
        << false << Strings(1, { "A" }) << Strings(1, { "*.a", "*.b" });
    // Both arrays hold two entries, but bounds 0 to 1 and 1 to 2 differ: equal sizes are not
    // enough.
    QTest::newRow("open, lower bounds differ, same size")
        << false << Strings(0, { "A", "B" }) << Strings(1, { "*.a", "*.b" });
    // Save keeps the same rule and names ShowSave as the source.
    QTest::newRow("save, upper bounds differ")
        << true << Strings(1, { "A", "B" }) << Strings(1, { "*.a" });
}

void TstFileDialogs::mismatchedFilterBoundsRaise1000()
{
    QFETCH(bool, save);
    QFETCH(BoundedArray<QString>, names);
    QFETCH(BoundedArray<QString>, types);

    CommonDialog dialog;
    bool raised = false;
    // No watch is queued, so the error must come before any modal dialog opens; otherwise this
    // call would wait for a user.
    try {
        if (save)
            dialog.ShowSave(nullptr, {}, mDir.path(), names, types, 1, ".bmp", "Save");
        else
            dialog.ShowOpen(nullptr, {}, mDir.path(), names, types, 1, ".bmp", "Open", false);
    } catch (const DialogError& error) {
        raised = true;
        // 1000 is the number this rule raises, and the source is the method that was called.
        QCOMPARE(error.Number(), 1000);
        QCOMPARE(error.Source(), save ? QStringLiteral("ShowSave") : QStringLiteral("ShowOpen"));
        QCOMPARE(error.Description(),
            QStringLiteral("The boundaries and sizes of the Filter arrays must be the same."));
    }
    QVERIFY2(raised, "no DialogError for filter arrays with different bounds");
    // Nothing else happened: no record handed over, the results as they were.
    QCOMPARE(dialog.FileRecord().structSize, 0u);
    QCOMPARE(dialog.OSRPathFile(), QString());
    QCOMPARE(dialog.OSRFile(), QString());
}

void TstFileDialogs::openTypedNameWithoutExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    // README exists without an extension, so it is opened as typed.
    QTest::newRow("a file without an extension") << "README"
                                                 << "README";
    // Only picture.bmp exists, not picture, so the default extension is added.
    QTest::newRow("no such file: the default extension") << "picture"
                                                         << "picture.bmp";
    QTest::newRow("a typed extension stays") << "other.bmp"
                                             << "other.bmp";
}

// Load!'s dialog: a name typed without an extension opens the file of that name when there is
// one, and takes the default extension only when there is none.
void TstFileDialogs::openTypedNameWithoutExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    // Types the full path, replacing any file picked in the lists, and accepts.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, Path(typed)); });
    CommonDialog dialog;
    dialog.SetOSPFileMustExist(true);
    dialog.SetOSPHideReadOnly(true);
    dialog.SetOSPPathMustExist(true);
    dialog.ShowOpen(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }), Strings(1, { "*.bmp" }),
        1, ".bmp", "Open an Encoded Picture");
    QCOMPARE(dialog.OSRPathFile(), Path(chosen));
}

void TstFileDialogs::chosenFileIsSplitIntoParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");

    QTest::newRow("bitmap") << "picture.bmp"
                            << "bmp";
    QTest::newRow("no extension") << "README"
                                  << "";
    QTest::newRow("two dots: the last one counts") << "archive.tar.gz"
                                                   << "gz";
    QTest::newRow("dot at the end") << "name."
                                    << "";
    QTest::newRow("name starting with a dot") << ".hidden"
                                              << "hidden";
}

void TstFileDialogs::chosenFileIsSplitIntoParts()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);

    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, Path(name)); });
    CommonDialog dialog;
    dialog.SetOSPFileMustExist(true);
    dialog.SetOSPHideReadOnly(true);
    dialog.SetOSPPathMustExist(true);
    // "All Files" with pattern * and no default extension, so a name without one, such as README,
    // stays as typed.
    dialog.ShowOpen(
        nullptr, {}, mDir.path(), Strings(1, { "All Files" }), Strings(1, { "*" }), 1, {}, "Open");

    QCOMPARE(dialog.OSRPathFile(), Path(name));
    // OSRPath keeps its trailing slash, so OSRPath followed by OSRFile gives OSRPathFile.
    QCOMPARE(dialog.OSRPath(), mDir.path() + u'/');
    QCOMPARE(dialog.OSRFile(), name);
    // The extension is what follows the last dot: archive.tar.gz gives gz, name. gives an empty
    // one, and .hidden gives hidden.
    QCOMPARE(dialog.OSRExtension(), extension);
    // No 8.3 names here: the short form is the path itself, and it names the same file.
    QCOMPARE(dialog.OSR83PathFile(), Path(name));
    QVERIFY2(QFileInfo::exists(dialog.OSR83PathFile()), qPrintable(dialog.OSR83PathFile()));
    QCOMPARE(dialog.OSR83File(), name);
    // OSPCheckReadOnly is not set, so the read-only result is false.
    QCOMPARE(dialog.OSRReadOnly(), false);
}

void TstFileDialogs::newFileHasNoShortForm()
{
    // fresh.bmp is not among the files made in initTestCase.
    const QString path = Path(QStringLiteral("fresh.bmp"));
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, path); });
    CommonDialog dialog;
    dialog.SetOSPHideReadOnly(true);
    dialog.SetOSPPathMustExist(true);
    dialog.SetOSPPromptIfExists(true);
    const bool chosen = dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }),
        Strings(1, { "*.bmp" }), 1, ".bmp", "Save Encoded Picture");

    QVERIFY(chosen);
    QVERIFY2(!QFileInfo::exists(path), "the dialog itself must not create the file");
    QCOMPARE(dialog.OSRPathFile(), path);
    QCOMPARE(dialog.OSRPath(), mDir.path() + u'/');
    QCOMPARE(dialog.OSRFile(), QStringLiteral("fresh.bmp"));
    QCOMPARE(dialog.OSRExtension(), QStringLiteral("bmp"));
    // With no file on disk there is no short form, so both short results are empty, not copies of
    // the long ones.
    QCOMPARE(dialog.OSR83PathFile(), QString());
    QCOMPARE(dialog.OSR83File(), QString());
}

void TstFileDialogs::defaultExtensionIsAppended()
{
    // drawing has no extension; save adds the default .bmp, giving drawing.bmp.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, Path("drawing")); });
    CommonDialog dialog;
    QVERIFY(dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }),
        Strings(1, { "*.bmp" }), 1, ".bmp", "Save Encoded Picture"));
    QCOMPARE(dialog.OSRPathFile(), Path("drawing.bmp"));
    QCOMPARE(dialog.OSRExtension(), QStringLiteral("bmp"));
}

void TstFileDialogs::chosenFilterGivesItsExtension_data()
{
    QTest::addColumn<int>("filter"); // 0-based: bitmap, PNG, both
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("PNG filter") << 1 << "drawing"
                                << "drawing.png";
    QTest::newRow("bitmap filter") << 0 << "drawing"
                                   << "drawing.bmp";
    // "All Pictures" covers *.bmp;*.png, two types, so the default .bmp is used.
    QTest::newRow("a filter of two types: the default") << 2 << "drawing"
                                                        << "drawing.bmp";
    // The existing picture.bmp does not pull the name to bitmap: the PNG filter still gives
    // picture.png.
    QTest::newRow("PNG filter beside picture.bmp") << 1 << "picture"
                                                   << "picture.png";
    QTest::newRow("a typed extension stays") << 1 << "notes.txt"
                                             << "notes.txt";
}

// A name typed without an extension takes the extension of the filter chosen for it, when that
// filter stands for one type.
void TstFileDialogs::chosenFilterGivesItsExtension()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // Picks by the dialog's own filter list at the 0-based row, so 1 selects "PNG Pictures".
        dlg->selectNameFilter(dlg->nameFilters().at(filter));
        TypeAndAccept(dlg, Path(typed));
    });
    CommonDialog dialog;
    QVERIFY(dialog.ShowSave(nullptr, {}, mDir.path(),
        Strings(1, { kBitmapName, "PNG Pictures", "All Pictures" }), // the types only below
        Strings(1, { "*.bmp", "*.png", "*.bmp;*.png" }), 1, ".bmp", "Save Encoded Picture"));
    QCOMPARE(dialog.OSRPathFile(), Path(chosen));
    // The record counts filters from 1: the PNG filter, row 1 here, is index 2.
    QCOMPARE(dialog.FileRecord().filterIndex, quint32(filter + 1));
}

void TstFileDialogs::cancelGivesErrorEverywhere_data()
{
    QTest::addColumn<int>("kind");
    // Row values: 0 single open, 1 open with multiple selection, 2 save.
    QTest::newRow("open") << 0;
    QTest::newRow("open with multiple selection") << 1;
    QTest::newRow("save") << 2;
}

void TstFileDialogs::cancelGivesErrorEverywhere()
{
    QFETCH(int, kind);

    CommonDialog dialog;
    // A file chosen first, so the cancel has earlier results to replace.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, Path("picture.bmp")); });
    // picture.bmp exists, so this first open succeeds and fills every result.
    QVERIFY(Open(dialog));
    // The read-only box is ticked from now on, so a cancel that kept it would show here as true.
    dialog.SetOSPCheckReadOnly(true);

    // With Reject as the act, the next dialog is cancelled as soon as it is up.
    WhenShown<QFileDialog>(Reject);
    bool chosen = true;
    if (kind == 2)
        chosen = dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }),
            Strings(1, { "*.bmp" }), 1, ".bmp", "Save Encoded Picture");
    else
        chosen = Open(dialog, kind == 1);

    QCOMPARE(chosen, false);
    // A cancel sets each string result to the word Error, not to an empty string, replacing the
    // picture.bmp results.
    const QString error = QStringLiteral("Error");
    QCOMPARE(dialog.OSRPathFile(), error);
    QCOMPARE(dialog.OSRPath(), error);
    QCOMPARE(dialog.OSRFile(), error);
    QCOMPARE(dialog.OSRExtension(), error);
    QCOMPARE(dialog.OSR83File(), error);
    QCOMPARE(dialog.OSR83PathFile(), error);
    QCOMPARE(dialog.OSRReadOnly(), false);
}

void TstFileDialogs::multipleSelection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("files");

    // Two files: OSRPath is the folder without a trailing slash, and OSRFile the names separated
    // by blanks.
    QTest::newRow("two files: the folder, then the names")
        << R"("picture.bmp" "other.bmp")" << mDir.path() << "picture.bmp other.bmp";
    // The name with a blank keeps its quotes in OSRFile; the plain name does not.
    QTest::newRow("a name with a blank is quoted")
        << R"("with blank.bmp" "other.bmp")" << mDir.path() << R"("with blank.bmp" other.bmp)";
    // One file: the folder with its trailing slash and the bare name, as for a single open.
    QTest::newRow("one file: the single form")
        << R"("other.bmp")" << mDir.path() + u'/' << "other.bmp";
}

void TstFileDialogs::multipleSelection()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QFETCH(QString, files);

    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // The quoted names are relative, so the dialog is moved to mDir first.
        dlg->setDirectory(mDir.path());
        TypeAndAccept(dlg, typed);
    });
    CommonDialog dialog;
    dialog.SetOSPFileMustExist(true);
    QVERIFY(Open(dialog, true));

    QCOMPARE(dialog.FileRecord().flags & SystemDialogs::Ofn::AllowMultiSelect,
        SystemDialogs::Ofn::AllowMultiSelect);
    QVERIFY2(!(dialog.FileFlags() & SystemDialogs::Ofn::AllowMultiSelect),
        "the multiple-selection bit belongs to the call, not to the options");
    QCOMPARE(dialog.OSRPath(), path);
    QCOMPARE(dialog.OSRFile(), files);
    // In this mode the extension and both short forms stay empty, even for the row with one file.
    QCOMPARE(dialog.OSRExtension(), QString());
    QCOMPARE(dialog.OSR83PathFile(), QString());
    QCOMPARE(dialog.OSR83File(), QString());
    QCOMPARE(dialog.OSRReadOnly(), false);
}

void TstFileDialogs::optionChangesOnlyItsOwnBit_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<quint32>("bit");
    QTest::addColumn<bool>("colour");

    // Each file option's property name and the bit it owns in FileFlags.
    const QList<std::pair<const char*, quint32>> fileOptions { { "OSPCheckReadOnly", 0x1 },
        { "OSPPromptIfExists", 0x2 }, { "OSPHideReadOnly", 0x4 },
        { "OSPPreserveCurrentDirectory", 0x8 }, { "OSPNoValidate", 0x100 },
        { "OSPPathMustExist", 0x800 }, { "OSPFileMustExist", 0x1000 },
        { "OSPPromptCreateIfNotExists", 0x2000 }, { "OSPIgnoreSharing", 0x4000 },
        { "OSPNoTestFile", 0x10000 }, { "OSPHideNetworkButton", 0x20000 },
        { "OSPReturnShortcutFile", 0x100000 } };
    for (const auto& [name, bit] : fileOptions)
        QTest::newRow(name) << QString::fromLatin1(name) << bit << false;
    // Colour options own bits of ColorFlags; 0x2 is also a file bit, but in the other word, so
    // each row checks only its own word.
    const QList<std::pair<const char*, quint32>> colourOptions { { "CPFullOpen", 0x2 },
        { "CPDisableFullOpen", 0x4 }, { "CPSolidColorsOnly", 0x80 }, { "CPAnyColor", 0x100 } };
    for (const auto& [name, bit] : colourOptions)
        QTest::newRow(name) << QString::fromLatin1(name) << bit << true;
}

void TstFileDialogs::optionChangesOnlyItsOwnBit()
{
    QFETCH(QString, property);
    QFETCH(quint32, bit);
    QFETCH(bool, colour);

    const QByteArray name = property.toLatin1();
    // Description must return text for every option listed here.
    QVERIFY2(!CommonDialog::Description(property).isEmpty(), "option without a description");
    CommonDialog dialog;
    // The word the option lives in: ColorFlags for colour rows, FileFlags otherwise.
    const auto word = [&] { return colour ? dialog.ColorFlags() : dialog.FileFlags(); };
    // setProperty returns true only for a declared property, so a misspelt name fails here instead
    // of adding a dynamic property.
    const auto set
        = [&](bool value) { QVERIFY2(dialog.setProperty(name, value), name.constData()); };

    // Alone: true sets exactly its bit; false on a clear bit changes nothing.
    set(false);
    // A new dialog starts with every option off, so false leaves 0.
    QCOMPARE(word(), 0u);
    set(true);
    // Exactly the option's own bit; for example, OSPFileMustExist gives 0x1000.
    QCOMPARE(word(), bit);
    QCOMPARE(dialog.property(name).toBool(), true);

    // Among every other option of its kind: true then false leaves the others as they were.
    const QMetaObject* meta = dialog.metaObject();
    // Starting at propertyOffset skips QObject's own properties and walks only this class's.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty other = meta->property(i);
        const QByteArray otherName(other.name());
        // Turns on every writable option of the same word, chosen by its CP or OSP prefix.
        if (other.isWritable() && otherName.startsWith(colour ? "CP" : "OSP"))
            other.write(&dialog, true);
    }
    // all is whatever those options add up to; the test takes it as found.
    const quint32 all = word();
    set(false);
    // Clearing one option removes only its bit from that union.
    QCOMPARE(word(), all & ~bit);
    QCOMPARE(dialog.property(name).toBool(), false);
    set(false);
    // A second false changes nothing more.
    QCOMPARE(word(), all & ~bit);
    set(true);
    // Setting it again restores the full word.
    QCOMPARE(word(), all);
}

void TstFileDialogs::optionsAddUpAcrossDialogs()
{
    // As Load! then Save! use one object: the open dialog's options stay for the save dialog.
    CommonDialog dialog;
    dialog.SetOSPFileMustExist(true);
    dialog.SetOSPHideReadOnly(true);
    dialog.SetOSPPathMustExist(true);
    WhenShown<QFileDialog>(Reject);
    // Cancelled at once; only the options matter here, and they stay on the object after the call.
    Open(dialog);
    dialog.SetOSPPromptIfExists(true);
    WhenShown<QFileDialog>(Reject);
    dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }), Strings(1, { "*.bmp" }),
        1, ".bmp", "Save Encoded Picture");
    // FileMustExist 0x1000, HideReadOnly 0x4 and PathMustExist 0x800 from before the open, plus
    // PromptIfExists 0x2 set between the two calls.
    QCOMPARE(dialog.FileRecord().flags, 0x1000u | 0x4u | 0x800u | 0x2u);
}

void TstFileDialogs::readOnlyBox_data()
{
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("userClicks");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<bool>("readOnly");

    QTest::newRow("shown, left clear") << false << false << false << true << false;
    // A click toggles the box: clear, then a click, gives read-only.
    QTest::newRow("shown, user ticks it") << false << false << true << true << true;
    QTest::newRow("shown ticked, left so") << false << true << false << true << true;
    // Ticked through CheckReadOnly, then cleared by the click.
    QTest::newRow("shown ticked, user clears it") << false << true << true << true << false;
    // HideReadOnly hides the box, and the result stays false.
    QTest::newRow("hidden") << true << false << false << false << false;
}

void TstFileDialogs::readOnlyBox()
{
    QFETCH(bool, hide);
    QFETCH(bool, check);
    QFETCH(bool, userClicks);
    QFETCH(bool, boxShown);
    QFETCH(bool, readOnly);

    bool sawBox = false;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // The box is looked up by object name and counts as seen only while visible.
        auto* box = dlg->findChild<QCheckBox*>(QStringLiteral("readOnlyBox"));
        sawBox = box && box->isVisible();
        // The click comes before the name is typed and accepted.
        if (box && userClicks)
            box->click();
        TypeAndAccept(dlg, Path("picture.bmp"));
    });
    CommonDialog dialog;
    dialog.SetOSPHideReadOnly(hide);
    dialog.SetOSPCheckReadOnly(check);
    QVERIFY(Open(dialog));
    QCOMPARE(sawBox, boxShown);
    QCOMPARE(dialog.OSRReadOnly(), readOnly);
}

void TstFileDialogs::promptIfExists_data()
{
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("no prompt without the option") << false << false << false << true;
    QTest::newRow("prompt, replace") << true << true << true << true;
    // Answering No keeps the file dialog open; the act then cancels it, so the save returns false.
    QTest::newRow("prompt, keep the old file, then cancel") << true << false << true << false;
}

void TstFileDialogs::promptIfExists()
{
    QFETCH(bool, prompt);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    QFETCH(bool, chosen);

    bool sawQuestion = false;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        // Tracks the file dialog, which may be gone by the time the question's act runs.
        QPointer<QFileDialog> fileDialog(dlg);
        // Queued before TypeAndAccept, since the question appears while the accept is handled;
        // fileDialog is copied in because the outer act returns first, while sawQuestion and
        // answerYes live in the test function, still inside ShowSave.
        WhenShown<QMessageBox>([&, fileDialog](QMessageBox* box) {
            sawQuestion = true;
            box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
            // singleShot with 0 posts the reject, so it runs from the event loop after the click
            // on the question has been handled.
            if (!answerYes && fileDialog)
                QTimer::singleShot(0, fileDialog, &QDialog::reject);
        });
        TypeAndAccept(dlg, Path("other.bmp"));
    });
    CommonDialog dialog;
    dialog.SetOSPPromptIfExists(prompt);
    const bool result = dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }),
        Strings(1, { "*.bmp" }), 1, ".bmp", "Save Encoded Picture");
    QCOMPARE(sawQuestion, asked);
    QCOMPARE(result, chosen);
    // A save refused this way leaves the same Error results as a cancel.
    QCOMPARE(dialog.OSRPathFile(), chosen ? Path("other.bmp") : QStringLiteral("Error"));
}

void TstFileDialogs::pathMustExistRefusesMissingFolder()
{
    QString warning;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        QPointer<QFileDialog> fileDialog(dlg);
        WhenShown<QMessageBox>([&, fileDialog](QMessageBox* box) {
            warning = box->text();
            box->accept();
            // The dialog stayed open after the warning: the user gives up.
            if (fileDialog)
                QTimer::singleShot(0, fileDialog, &QDialog::reject);
        });
        // No folder named missing exists under mDir.
        TypeAndAccept(dlg, Path("missing/picture.bmp"));
    });
    CommonDialog dialog;
    // PathMustExist turns the missing folder into a warning instead of a result.
    dialog.SetOSPPathMustExist(true);
    const bool chosen = dialog.ShowSave(nullptr, {}, mDir.path(), Strings(1, { kBitmapName }),
        Strings(1, { "*.bmp" }), 1, ".bmp", "Save Encoded Picture");
    QVERIFY2(warning.contains(QStringLiteral("does not exist")), qPrintable(warning));
    QCOMPARE(chosen, false);
    QCOMPARE(dialog.OSRPathFile(), QStringLiteral("Error"));
}

void TstFileDialogs::tooLongSelectionIsRefusedWithAMessage()
{
    // Thirty names of 40 characters do not fit the 1024 characters the caller hands over.
    QDir dir(mDir.path());
    QVERIFY(dir.mkpath(QStringLiteral("many")));
    QStringList quoted;
    for (int i = 0; i < 30; ++i) {
        // Two-digit zero padding (7 gives 07) keeps each name 38 characters, or 40 with quotes;
        // the typed line is 30 × 40 plus 29 blanks, 1229 characters.
        const QString name = QStringLiteral("picture-with-a-rather-long-name-%1.bmp")
                                 .arg(i, 2, 10, QLatin1Char('0'));
        QFile file(dir.filePath(QStringLiteral("many/") + name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        quoted << u'"' + name + u'"';
    }
    QString warning;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        QPointer<QFileDialog> fileDialog(dlg);
        WhenShown<QMessageBox>([&, fileDialog](QMessageBox* box) {
            warning = box->text();
            box->accept();
            if (fileDialog)
                QTimer::singleShot(0, fileDialog, &QDialog::reject);
        });
        // The names are relative, so the dialog moves to the folder that holds them.
        dlg->setDirectory(dir.filePath(QStringLiteral("many")));
        TypeAndAccept(dlg, quoted.join(u' '));
    });
    CommonDialog dialog;
    // Too long to hand over: the warning shows, the dialog is cancelled, and the results read
    // Error.
    QCOMPARE(Open(dialog, true), false);
    QVERIFY2(warning.contains(QStringLiteral("too long")), qPrintable(warning));
    QCOMPARE(dialog.OSRFile(), QStringLiteral("Error"));
}

void TstFileDialogs::pathLongerThanTheShortFormBuffer()
{
    // The short form of a path of more than 128 characters is still handed back whole.
    const QString folder = Path(QString(70, u'a') + u'/' + QString(70, u'b'));
    QVERIFY(QDir().mkpath(folder));
    // The folder adds 142 characters to mDir and /picture.bmp adds 12 more, so the path passes 128
    // whatever mDir is.
    const QString path = folder + QStringLiteral("/picture.bmp");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();
    QVERIFY(path.size() > 128);

    WhenShown<QFileDialog>([&](QFileDialog* dlg) { TypeAndAccept(dlg, path); });
    CommonDialog dialog;
    QVERIFY(Open(dialog));
    QCOMPARE(dialog.OSRPathFile(), path);
    // No 8.3 names here, so the short form is the whole path, not cut at 128 characters.
    QCOMPARE(dialog.OSR83PathFile(), path);
    QCOMPARE(dialog.OSR83File(), QStringLiteral("picture.bmp"));
}

// Runs these tests with the given command line and returns qExec's result, which is 0 when every
// test passed.
int RunFileDialogTests(int argc, char** argv)
{
    TstFileDialogs tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_commondialog.moc"
