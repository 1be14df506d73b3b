// SPDX-License-Identifier: MIT
// The folder browser (mMain), driving the real folder chooser.

#include "dialogs/dialogdriver.h"
#include "dialogs/mmain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace DialogDriver;

// Runs mMain::BrowseForFolder against the real QFileDialog. Each test reads the dialog's state
// from inside a WhenShown handler, closes the dialog from there, and then compares what
// BrowseForFolder returned.
class TstFolderBrowser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void returnsTheChosenFolder_data();
    void returnsTheChosenFolder();
    void cancelReturnsEmpty();
    void nothingPreselectedWithoutAFolder_data();
    void nothingPreselectedWithoutAFolder();

private:
    // Gives the absolute path of an entry inside the temporary folder; QTemporaryDir::filePath
    // joins the two with a '/'.
    QString Path(const QString& name) const { return mDir.filePath(name); }

    // One temporary folder serves the whole run and holds the three subfolders made in
    // initTestCase; QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir mDir;
};

// Runs once before the first test. The "with blank" folder checks that a path with a space comes
// back whole.
void TstFolderBrowser::initTestCase()
{
    QVERIFY2(mDir.isValid(), qPrintable(mDir.errorString()));
    QDir dir(mDir.path());
    QVERIFY(dir.mkdir(QStringLiteral("start")));
    QVERIFY(dir.mkdir(QStringLiteral("other")));
    QVERIFY(dir.mkdir(QStringLiteral("with blank")));
}

// QTest calls cleanup after each test function. Any watch still pending from WhenShown is dropped
// here, so it cannot act on the next test's dialog.
void TstFolderBrowser::cleanup()
{
    CancelWatches();
}

void TstFolderBrowser::returnsTheChosenFolder_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed"); // what the user types, "" to keep the preselection
    QTest::addColumn<QString>("expected");

    QTest::newRow("preselected folder kept") << Path("start") << "" << Path("start");
    // A trailing '/' on the initial folder must not reach the result: "…/start/" still comes back
    // as "…/start".
    QTest::newRow("trailing separator on the initial folder")
        << Path("start") + u'/' << "" << Path("start");
    // The typed name is relative. It resolves in the folder that holds the preselection, so typing
    // "other" yields the sibling of "start".
    QTest::newRow("another folder chosen") << Path("start") << "other" << Path("other");
    QTest::newRow("folder with a blank") << Path("with blank") << "" << Path("with blank");
}

void TstFolderBrowser::returnsTheChosenFolder()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QStringList preselected;
    QString caption;
    // The selection and the title are recorded before the dialog is closed, because both are only
    // readable while it is shown.
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        preselected = dlg->selectedFiles();
        caption = dlg->windowTitle();
        if (typed.isEmpty())
            Accept(dlg);
        else
            TypeAndAccept(dlg, typed);
    });
    const QString chosen
        = mMain::BrowseForFolder(initial, nullptr, QStringLiteral("Pick a folder"));

    // In the row that types "other", the dialog still opened on "start". In every other row the
    // preselection is the expected result, so the trailing-separator row must also show the folder
    // without its '/'.
    QCOMPARE(
        preselected, QStringList { expected.startsWith(Path("other")) ? Path("start") : expected });
    QCOMPARE(caption, QStringLiteral("Pick a folder"));
    QCOMPARE(chosen, expected);
    // mInitialFolder keeps the argument exactly as passed, trailing separator included.
    QCOMPARE(mMain::mInitialFolder, initial);
}

void TstFolderBrowser::cancelReturnsEmpty()
{
    WhenShown<QFileDialog>(Reject);
    QCOMPARE(mMain::BrowseForFolder(Path("start"), nullptr, QString()), QString());
}

void TstFolderBrowser::nothingPreselectedWithoutAFolder_data()
{
    QTest::addColumn<QString>("initial");
    // Each of these rows leaves nothing to preselect.
    QTest::newRow("empty initial folder") << QString();
    QTest::newRow("initial folder that does not exist") << Path("missing");
    QTest::newRow("initial folder that is a file") << QString::fromLatin1(__FILE__);
}

void TstFolderBrowser::nothingPreselectedWithoutAFolder()
{
    QFETCH(QString, initial);

    // The "unset" sentinel only survives if FileNameEdit finds no edit. In that case the
    // comparison below fails, so the test also requires the name edit to exist.
    QString typedName = QStringLiteral("unset");
    QString shownFolder;
    WhenShown<QFileDialog>([&](QFileDialog* dlg) {
        if (auto* edit = FileNameEdit(dlg))
            typedName = edit->text();
        shownFolder = dlg->directory().absolutePath();
        Accept(dlg);
    });
    const QString chosen = mMain::BrowseForFolder(initial, nullptr, QString());

    QCOMPARE(typedName, QString());
    // With nothing picked, OK takes the folder the browser starts in.
    QCOMPARE(shownFolder, QDir::homePath());
    QCOMPARE(chosen, QDir::homePath());
}

// Called from main; returns qExec's count of failed tests.
int RunFolderBrowserTests(int argc, char** argv)
{
    TstFolderBrowser tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_folderbrowser.moc"
